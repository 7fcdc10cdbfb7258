// The table in a PostgreSQL database, so that several servers behind one
// address share it. Every statement is prepared once per connection and run
// with its values bound as parameters.
#include "server/ConnectionPool.h"
#include "server/ScoreStore.h"

#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Connections one server keeps to the database at most; a PostgreSQL server
// gives 100 by default, to be shared by every score server behind one address.
constexpr size_t kMaxConnections = 16;

// Two servers starting at once must not both create the table: the first
// takes this lock for the length of its transaction.
const char* const kSchema =
    "BEGIN;"
    "SELECT pg_advisory_xact_lock(7236178815376879445);"
    "CREATE TABLE IF NOT EXISTS scores ("
    " id BIGSERIAL PRIMARY KEY,"
    " stamp INTEGER NOT NULL,"
    " score INTEGER NOT NULL,"
    " round INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " ranked BOOLEAN NOT NULL,"
    " created BIGINT NOT NULL);"
    // Tables made before held one row per stamp and score, ranked or not.
    "ALTER TABLE scores DROP CONSTRAINT IF EXISTS scores_stamp_score_key;"
    "CREATE UNIQUE INDEX IF NOT EXISTS scores_game ON scores (stamp, score, ranked);"
    "CREATE INDEX IF NOT EXISTS scores_ranking ON scores (score DESC, created, id) WHERE ranked;"
    "COMMIT;";

struct Statement {
    const char* name;
    const char* sql;
    int parameters;
    // Preparing a write takes the table's write lock, as running it does: a
    // connection opened while another server writes would wait for that
    // write before it could serve a page. Writes are sent whole instead.
    bool writes = false;
};

const Statement kAdd = {"add",
                        "INSERT INTO scores (stamp, score, round, name, ranked, created)"
                        " VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT (stamp, score, ranked) DO NOTHING RETURNING id",
                        6, true};
const Statement kTop = {"top",
                        "SELECT id, name, score, round, stamp, created FROM scores WHERE ranked"
                        " ORDER BY score DESC, created, id LIMIT $1",
                        1};
const Statement kFind = {"find",
                         "SELECT id, name, score, round, stamp, created FROM scores"
                         " WHERE stamp = $1 AND score = $2 AND ranked = $3",
                         3};
// Walks the ranking index from the top and stops at the cap.
const Statement kBetter = {"better",
                           "SELECT count(*) FROM (SELECT 1 FROM scores WHERE ranked AND score > $1"
                           " ORDER BY score DESC LIMIT $2) AS better",
                           2};
const Statement kAll = {"all", "SELECT count(*) FROM scores", 0};

void IgnoreNotice(void*, const char*) {}

struct PostgresConnection {
    PGconn* conn = nullptr;
    ~PostgresConnection() { PQfinish(conn); }
};

// A query result that is cleared when it goes out of scope.
class Result {
public:
    explicit Result(PGresult* result) : result_(result) {}
    ~Result() { PQclear(result_); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    PGresult* get() const { return result_; }
    bool Is(ExecStatusType status) const { return PQresultStatus(result_) == status; }

private:
    PGresult* result_;
};

bool Report(PGconn* conn, const char* what)
{
    std::fprintf(stderr, "lilyfling-scores: PostgreSQL, %s: %s", what, conn ? PQerrorMessage(conn) : "out of memory\n");
    return false;
}

std::unique_ptr<PostgresConnection> OpenConnection(const std::string& address, bool first)
{
    auto connection = std::make_unique<PostgresConnection>();
    connection->conn = PQconnectdb(address.c_str());
    if (!connection->conn || PQstatus(connection->conn) != CONNECTION_OK) {
        Report(connection->conn, "connecting");
        return nullptr;
    }
    PQsetNoticeProcessor(connection->conn, IgnoreNotice, nullptr);
    if (PQsetClientEncoding(connection->conn, "UTF8") != 0) {
        Report(connection->conn, "client encoding");
        return nullptr;
    }
    if (first) {
        Result schema(PQexec(connection->conn, kSchema));
        if (!schema.Is(PGRES_COMMAND_OK)) {
            Report(connection->conn, "schema");
            return nullptr;
        }
    }
    for (const Statement* s : {&kFind, &kTop, &kBetter, &kAll}) {
        Result prepared(PQprepare(connection->conn, s->name, s->sql, s->parameters, nullptr));
        if (!prepared.Is(PGRES_COMMAND_OK)) {
            Report(connection->conn, "prepare");
            return nullptr;
        }
    }
    return connection;
}

int64_t Integer(PGresult* result, int row, int column)
{
    return std::strtoll(PQgetvalue(result, row, column), nullptr, 10);
}

// A row of id, name, score, round, stamp, created.
ScoreEntry ReadEntry(PGresult* result, int row)
{
    ScoreEntry entry;
    entry.id = Integer(result, row, 0);
    entry.name.assign(PQgetvalue(result, row, 1), static_cast<size_t>(PQgetlength(result, row, 1)));
    entry.score = static_cast<int32_t>(Integer(result, row, 2));
    entry.round = static_cast<int32_t>(Integer(result, row, 3));
    entry.stamp = static_cast<int32_t>(Integer(result, row, 4));
    entry.created = Integer(result, row, 5);
    return entry;
}

class PostgresStore final : public ScoreStore {
public:
    PostgresStore(const std::string& address, std::unique_ptr<PostgresConnection> first)
        : pool_([address] { return OpenConnection(address, false); }, kMaxConnections)
    {
        pool_.Keep(std::move(first));
    }

    StoreResult Add(ScoreEntry* entry) override
    {
        std::string stamp = std::to_string(entry->stamp), score = std::to_string(entry->score),
                    round = std::to_string(entry->round), created = std::to_string(entry->created);
        const char* values[] = {stamp.c_str(),       score.c_str(), round.c_str(), entry->name.c_str(),
                                entry->ranked ? "true" : "false", created.c_str()};
        Connection connection(pool_);
        if (!connection) return StoreResult::Failed;
        Result result(Run(connection, kAdd, values));
        if (!result.Is(PGRES_TUPLES_OK)) {
            Fail(connection, "add");
            return StoreResult::Failed;
        }
        if (PQntuples(result.get()) == 0) return StoreResult::Duplicate;
        entry->id = Integer(result.get(), 0, 0);
        return StoreResult::Added;
    }

    bool Top(int limit, std::vector<ScoreEntry>* out) override
    {
        out->clear();
        std::string count = std::to_string(limit);
        const char* values[] = {count.c_str()};
        Connection connection(pool_);
        if (!connection) return false;
        Result result(Run(connection, kTop, values));
        if (!result.Is(PGRES_TUPLES_OK)) return Fail(connection, "top");
        for (int row = 0; row < PQntuples(result.get()); ++row) out->push_back(ReadEntry(result.get(), row));
        return true;
    }

    bool Find(int32_t stamp, int32_t score, bool ranked, ScoreEntry* out, bool* found) override
    {
        std::string stampText = std::to_string(stamp), scoreText = std::to_string(score);
        const char* values[] = {stampText.c_str(), scoreText.c_str(), ranked ? "true" : "false"};
        Connection connection(pool_);
        if (!connection) return false;
        Result result(Run(connection, kFind, values));
        if (!result.Is(PGRES_TUPLES_OK)) return Fail(connection, "find");
        *found = PQntuples(result.get()) > 0;
        if (*found) {
            *out = ReadEntry(result.get(), 0);
            out->ranked = ranked;
        }
        return true;
    }

    bool CountBetter(int32_t score, int64_t* count) override
    {
        std::string value = std::to_string(score), cap = std::to_string(kRankCountCap);
        const char* values[] = {value.c_str(), cap.c_str()};
        return Count(kBetter, values, count);
    }

    bool CountAll(int64_t* count) override { return Count(kAll, nullptr, count); }

private:
    using Connection = BorrowedConnection<PostgresConnection>;

    static PGresult* Run(Connection& connection, const Statement& statement, const char* const* values)
    {
        if (statement.writes)
            return PQexecParams(connection->conn, statement.sql, statement.parameters, nullptr, values, nullptr, nullptr, 0);
        return PQexecPrepared(connection->conn, statement.name, statement.parameters, values, nullptr, nullptr, 0);
    }

    // Reports a failed statement; a connection that was lost is not reused.
    static bool Fail(Connection& connection, const char* what)
    {
        if (PQstatus(connection->conn) != CONNECTION_OK) connection.MarkBroken();
        return Report(connection->conn, what);
    }

    bool Count(const Statement& statement, const char* const* values, int64_t* count)
    {
        Connection connection(pool_);
        if (!connection) return false;
        Result result(Run(connection, statement, values));
        if (!result.Is(PGRES_TUPLES_OK) || PQntuples(result.get()) != 1) return Fail(connection, "count");
        *count = Integer(result.get(), 0, 0);
        return true;
    }

    ConnectionPool<PostgresConnection> pool_;
};

}  // namespace

std::unique_ptr<ScoreStore> OpenPostgresStore(const std::string& address)
{
    std::unique_ptr<PostgresConnection> first = OpenConnection(address, true);
    if (!first) return nullptr;
    return std::make_unique<PostgresStore>(address, std::move(first));
}
