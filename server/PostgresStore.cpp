// The table in a PostgreSQL database, so that several servers behind one
// address share it. Every statement is prepared once per connection and run
// with its values bound as parameters.
#include "server/ConnectionPool.h"
#include "server/Log.h"
#include "server/ScoreStore.h"

#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Connections one server keeps to the database at most; a PostgreSQL server
// gives 100 by default, to be shared by every score server behind one address.
constexpr size_t kMaxConnections = 16;

// Every wait for the database ends well inside a request's deadline (10 s):
// the pool's wait for a connection (2 s), connecting (2 s, libpq's least),
// then a statement (4 s, of which 2 s at most waiting for a lock). A link
// that goes silent is found out by TCP keepalives within about 25 s, and a
// write that is not acknowledged fails after 8 s, for the connections idle
// in the pool.
const char* const kConnectTimeout = "2";
const char* const kSessionLimits =
    "SET statement_timeout = 4000; SET lock_timeout = 2000; SET idle_in_transaction_session_timeout = 10000";

// The version of the table's layout, kept in the table lilyfling_schema: a
// database at this version is used as it is, with no statement that takes
// a lock stronger than a read's. None: made before versions were kept.
constexpr int kSchemaVersion = 1;
const char* const kSchemaVersionQuery = "SELECT coalesce(max(version), 0) FROM lilyfling_schema";

// Two servers starting at once must not both change the table: the first
// takes this lock for the length of its transaction, and the second finds
// the version written when it has it. A table that a reader (a backup)
// holds makes the change fail after lock_timeout instead of waiting, with
// every later reader queued behind it. Making indexes on a large table may
// take long: the statements of the change have no time limit.
const char* const kSchemaLock =
    "BEGIN; SET LOCAL lock_timeout = 2000; SET LOCAL statement_timeout = 0;"
    " SELECT pg_advisory_xact_lock(7236178815376879445)";
const char* const kSchema =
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
    "CREATE TABLE IF NOT EXISTS lilyfling_schema (version INTEGER NOT NULL);"
    "DELETE FROM lilyfling_schema;"
    "INSERT INTO lilyfling_schema (version) VALUES (1);"
    "COMMIT;";

// Every statement is prepared when a connection opens. (Preparing the insert
// takes the lock an insert takes, which another server's insert under way
// does not hold against it: only a whole-table lock would keep it waiting.)
struct Statement {
    const char* name;
    const char* sql;
    int parameters;
};

const Statement kAdd = {"add",
                        "INSERT INTO scores (stamp, score, round, name, ranked, created)"
                        " VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT (stamp, score, ranked) DO NOTHING RETURNING id",
                        6};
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
    PGcancel* cancel = nullptr;  // to cancel what runs on it from another thread
    ~PostgresConnection()
    {
        PQfreeCancel(cancel);
        PQfinish(conn);
    }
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
    std::string message = conn ? PQerrorMessage(conn) : "out of memory";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    TheLog().Refusal("the table", what, std::string("PostgreSQL, ") + what + ": " + message);
    return false;
}

// The version the database's table is at: 0 when it keeps none.
bool SchemaVersion(PGconn* conn, int* version)
{
    Result exists(PQexec(conn, "SELECT to_regclass('lilyfling_schema') IS NOT NULL"));
    if (!exists.Is(PGRES_TUPLES_OK) || PQntuples(exists.get()) != 1) return Report(conn, "schema version");
    *version = 0;
    if (std::string(PQgetvalue(exists.get(), 0, 0)) != "t") return true;
    Result stored(PQexec(conn, kSchemaVersionQuery));
    if (!stored.Is(PGRES_TUPLES_OK) || PQntuples(stored.get()) != 1) return Report(conn, "schema version");
    *version = std::atoi(PQgetvalue(stored.get(), 0, 0));
    return true;
}

// Brings the table to kSchemaVersion when the database is older.
bool UpdateSchema(PGconn* conn)
{
    int version = 0;
    if (!SchemaVersion(conn, &version)) return false;
    if (version == kSchemaVersion) return true;
    Result locked(PQexec(conn, kSchemaLock));
    if (!locked.Is(PGRES_TUPLES_OK)) {
        Report(conn, "schema");
        Result rollback(PQexec(conn, "ROLLBACK"));
        return false;
    }
    // Another server may have changed it while this one waited for the lock.
    if (!SchemaVersion(conn, &version)) {
        Result rollback(PQexec(conn, "ROLLBACK"));
        return false;
    }
    Result changed(PQexec(conn, version == kSchemaVersion ? "COMMIT" : kSchema));
    if (changed.Is(PGRES_COMMAND_OK)) return true;
    Report(conn, "schema");
    Result rollback(PQexec(conn, "ROLLBACK"));
    return false;
}

std::unique_ptr<PostgresConnection> OpenConnection(const std::string& address, bool first)
{
    auto connection = std::make_unique<PostgresConnection>();
    // The address first; the bounds after it take the place of any it gives.
    const char* keywords[] = {"dbname", "connect_timeout", "keepalives", "keepalives_idle", "keepalives_interval",
                              "keepalives_count", "tcp_user_timeout", nullptr};
    const char* values[] = {address.c_str(), kConnectTimeout, "1", "10", "5", "3", "8000", nullptr};
    connection->conn = PQconnectdbParams(keywords, values, 1);
    if (!connection->conn || PQstatus(connection->conn) != CONNECTION_OK) {
        Report(connection->conn, "connecting");
        return nullptr;
    }
    PQsetNoticeProcessor(connection->conn, IgnoreNotice, nullptr);
    if (PQsetClientEncoding(connection->conn, "UTF8") != 0) {
        Report(connection->conn, "client encoding");
        return nullptr;
    }
    Result limits(PQexec(connection->conn, kSessionLimits));
    if (!limits.Is(PGRES_COMMAND_OK)) {
        Report(connection->conn, "session limits");
        return nullptr;
    }
    if (first && !UpdateSchema(connection->conn)) return nullptr;
    connection->cancel = PQgetCancel(connection->conn);
    for (const Statement* s : {&kAdd, &kFind, &kTop, &kBetter, &kAll}) {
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

    void Stop() override
    {
        pool_.Stop();
        pool_.ForEachLent([](PostgresConnection& connection) {
            char error[256];
            if (connection.cancel) PQcancel(connection.cancel, error, sizeof error);
        });
    }

private:
    using Connection = BorrowedConnection<PostgresConnection>;

    static PGresult* Run(Connection& connection, const Statement& statement, const char* const* values)
    {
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
