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
// 1 kept the table alone; 2 adds the proofs and whether each score is proved.
constexpr int kSchemaVersion = 2;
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
    // Version 2: each score says whether its game's recording proved it, the
    // ranking counts proved scores alone, and the proofs wait in one queue
    // for every server on the database. Scores kept before are not proved.
    "ALTER TABLE scores ADD COLUMN IF NOT EXISTS proof TEXT,"
    " ADD COLUMN IF NOT EXISTS proof_state SMALLINT NOT NULL DEFAULT 0;"
    "DROP INDEX IF EXISTS scores_ranking;"
    "CREATE INDEX IF NOT EXISTS scores_proved ON scores (score DESC, created, id) WHERE ranked AND proof_state = 2;"
    "CREATE INDEX IF NOT EXISTS scores_unproved ON scores (score DESC, created, id)"
    " WHERE ranked AND proof_state <> 2;"
    "CREATE INDEX IF NOT EXISTS scores_proof ON scores (proof) WHERE proof IS NOT NULL;"
    "CREATE TABLE IF NOT EXISTS proofs (id TEXT PRIMARY KEY, body BYTEA NOT NULL, client TEXT NOT NULL,"
    " turn INTEGER NOT NULL, status SMALLINT NOT NULL, taken BIGINT NOT NULL DEFAULT 0,"
    " verdict TEXT NOT NULL DEFAULT '', stamp INTEGER, score INTEGER, created BIGINT NOT NULL);"
    "CREATE INDEX IF NOT EXISTS proofs_queue ON proofs (turn, created) WHERE status <= 1;"
    "CREATE INDEX IF NOT EXISTS proofs_unbound ON proofs (created) WHERE stamp IS NULL;"
    "CREATE TABLE IF NOT EXISTS lilyfling_schema (version INTEGER NOT NULL);"
    "DELETE FROM lilyfling_schema;"
    "INSERT INTO lilyfling_schema (version) VALUES (2);"
    "COMMIT;";

// Every statement is prepared when a connection opens. (Preparing the insert
// takes the lock an insert takes, which another server's insert under way
// does not hold against it: only a whole-table lock would keep it waiting.)
struct Statement {
    const char* name;
    const char* sql;
    int parameters;
};

#define LILY_ENTRY "id, name, score, round, stamp, created, ranked, proof, proof_state"
#define LILY_PROOF "id, client, status, verdict, stamp, score, created"

const Statement kAdd = {"add",
                        "INSERT INTO scores (stamp, score, round, name, ranked, created, proof, proof_state)"
                        " VALUES ($1, $2, $3, $4, $5, $6, $7, $8) ON CONFLICT (stamp, score, ranked) DO NOTHING"
                        " RETURNING id",
                        8};
const Statement kTopProved = {"top_proved",
                              "SELECT " LILY_ENTRY " FROM scores WHERE ranked AND proof_state = 2"
                              " ORDER BY score DESC, created, id LIMIT $1",
                              1};
const Statement kTopUnproved = {"top_unproved",
                                "SELECT " LILY_ENTRY " FROM scores WHERE ranked AND proof_state <> 2"
                                " ORDER BY score DESC, created, id LIMIT $1",
                                1};
const Statement kFind = {"find", "SELECT " LILY_ENTRY " FROM scores WHERE stamp = $1 AND score = $2 AND ranked = $3",
                         3};
// Walk the ranking indexes from the top and stop at the cap.
const Statement kBetterProved = {"better_proved",
                                 "SELECT count(*) FROM (SELECT 1 FROM scores WHERE ranked AND proof_state = 2"
                                 " AND score > $1 ORDER BY score DESC LIMIT $2) AS better",
                                 2};
const Statement kBetterUnproved = {"better_unproved",
                                   "SELECT count(*) FROM (SELECT 1 FROM scores WHERE ranked AND proof_state <> 2"
                                   " AND score > $1 ORDER BY score DESC LIMIT $2) AS better",
                                   2};
const Statement kAll = {"all", "SELECT count(*) FROM scores", 0};
const Statement kQueued = {"queued", "SELECT count(*) FROM proofs WHERE status <= 1", 0};
// The limits are read in the same statement as the insert; two servers
// adding at the same moment may both pass them, by a proof each.
const Statement kAddProof = {
    "add_proof",
    "INSERT INTO proofs (id, body, client, turn, status, verdict, created)"
    " SELECT $1::text, $2::bytea, $3::text,"
    " (SELECT count(*) FROM proofs WHERE status <= 1 AND client = $3::text), $4::int, $5::text, $6::bigint"
    " WHERE $4::int <> 0 OR ((SELECT count(*) FROM proofs WHERE status <= 1) < $7::bigint"
    " AND (SELECT count(*) FROM proofs WHERE status <= 1 AND client = $3::text) < $8::bigint)"
    " ON CONFLICT (id) DO NOTHING RETURNING id",
    8};
const Statement kWhyNotAdded = {"why_not_added",
                                "SELECT (SELECT count(*) FROM proofs WHERE id = $1),"
                                " (SELECT count(*) FROM proofs WHERE status <= 1)",
                                1};
const Statement kFindProof = {"find_proof", "SELECT " LILY_PROOF " FROM proofs WHERE id = $1", 1};
const Statement kProofBody = {"proof_body", "SELECT body FROM proofs WHERE id = $1", 1};
// Every server on the database takes from this one queue; a proof another
// server holds is passed over, so each is replayed once.
const Statement kTakeProof = {
    "take_proof",
    "UPDATE proofs SET status = 1, taken = $1 WHERE id = (SELECT id FROM proofs"
    " WHERE status <= 1 AND (status = 0 OR taken < $2) ORDER BY turn, created LIMIT 1 FOR UPDATE SKIP LOCKED)"
    " RETURNING " LILY_PROOF,
    2};
const Statement kFinishProof = {"finish_proof", "UPDATE proofs SET status = $2, verdict = $3 WHERE id = $1", 3};
const Statement kBindProof = {
    "bind_proof",
    "UPDATE proofs SET stamp = $2, score = $3 WHERE id = $1 AND (stamp IS NULL OR (stamp = $2 AND score = $3))"
    " RETURNING id",
    3};
const Statement kEntriesOfProof = {"entries_of_proof", "SELECT " LILY_ENTRY " FROM scores WHERE proof = $1", 1};
const Statement kSetEntryProof = {"set_entry_proof", "UPDATE scores SET proof_state = $2 WHERE id = $1", 2};
const Statement kRemoveEntry = {"remove_entry", "DELETE FROM scores WHERE id = $1 RETURNING id", 1};
// Proofs that no registration took within a day are of no more use: a few
// go with each new one.
const Statement kPruneProofs = {"prune_proofs",
                                "DELETE FROM proofs WHERE id IN (SELECT id FROM proofs WHERE stamp IS NULL"
                                " AND created < $1 AND status >= 2 LIMIT 16)",
                                1};
constexpr int64_t kUnboundProofLifeSeconds = 86400;

#undef LILY_ENTRY
#undef LILY_PROOF

const Statement* const kStatements[] = {
    &kAdd, &kTopProved, &kTopUnproved, &kFind, &kBetterProved, &kBetterUnproved, &kAll, &kQueued, &kAddProof,
    &kWhyNotAdded, &kFindProof, &kProofBody, &kTakeProof, &kFinishProof, &kBindProof, &kEntriesOfProof,
    &kSetEntryProof, &kRemoveEntry, &kPruneProofs,
};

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
    for (const Statement* s : kStatements) {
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

// A row of id, name, score, round, stamp, created, ranked, proof, proof_state.
ScoreEntry ReadEntry(PGresult* result, int row)
{
    ScoreEntry entry;
    entry.id = Integer(result, row, 0);
    entry.name.assign(PQgetvalue(result, row, 1), static_cast<size_t>(PQgetlength(result, row, 1)));
    entry.score = static_cast<int32_t>(Integer(result, row, 2));
    entry.round = static_cast<int32_t>(Integer(result, row, 3));
    entry.stamp = static_cast<int32_t>(Integer(result, row, 4));
    entry.created = Integer(result, row, 5);
    entry.ranked = std::string(PQgetvalue(result, row, 6)) == "t";
    entry.proofId = PQgetisnull(result, row, 7) ? "" : PQgetvalue(result, row, 7);
    entry.proof = static_cast<ProofState>(Integer(result, row, 8));
    return entry;
}

// A row of id, client, status, verdict, stamp, score, created.
ProofRecord ReadProofRecord(PGresult* result, int row)
{
    ProofRecord proof;
    proof.id = PQgetvalue(result, row, 0);
    proof.client = PQgetvalue(result, row, 1);
    proof.status = static_cast<ProofStatus>(Integer(result, row, 2));
    proof.verdict.assign(PQgetvalue(result, row, 3), static_cast<size_t>(PQgetlength(result, row, 3)));
    proof.bound = !PQgetisnull(result, row, 4);
    proof.boundStamp = proof.bound ? static_cast<int32_t>(Integer(result, row, 4)) : 0;
    proof.boundScore = proof.bound ? static_cast<int32_t>(Integer(result, row, 5)) : 0;
    proof.created = Integer(result, row, 6);
    return proof;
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
                    round = std::to_string(entry->round), created = std::to_string(entry->created),
                    state = std::to_string(static_cast<int>(entry->proof));
        const char* values[] = {stamp.c_str(),
                                score.c_str(),
                                round.c_str(),
                                entry->name.c_str(),
                                entry->ranked ? "true" : "false",
                                created.c_str(),
                                entry->proofId.empty() ? nullptr : entry->proofId.c_str(),
                                state.c_str()};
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

    bool Top(int limit, bool proved, std::vector<ScoreEntry>* out) override
    {
        out->clear();
        std::string count = std::to_string(limit);
        const char* values[] = {count.c_str()};
        return Rows(proved ? kTopProved : kTopUnproved, values, "top", [out](PGresult* result) {
            for (int row = 0; row < PQntuples(result); ++row) out->push_back(ReadEntry(result, row));
        });
    }

    bool Find(int32_t stamp, int32_t score, bool ranked, ScoreEntry* out, bool* found) override
    {
        std::string stampText = std::to_string(stamp), scoreText = std::to_string(score);
        const char* values[] = {stampText.c_str(), scoreText.c_str(), ranked ? "true" : "false"};
        return Rows(kFind, values, "find", [&](PGresult* result) {
            *found = PQntuples(result) > 0;
            if (*found) *out = ReadEntry(result, 0);
        });
    }

    bool CountBetter(int32_t score, bool proved, int64_t* count) override
    {
        std::string value = std::to_string(score), cap = std::to_string(kRankCountCap);
        const char* values[] = {value.c_str(), cap.c_str()};
        return Count(proved ? kBetterProved : kBetterUnproved, values, count);
    }

    bool CountAll(int64_t* count) override { return Count(kAll, nullptr, count); }

    ProofAdd AddProof(const std::string& id, const std::string& body, const std::string& client, ProofStatus status,
                      const std::string& verdict, int64_t now, int queueLimit, int clientLimit) override
    {
        std::string statusText = std::to_string(static_cast<int>(status)), nowText = std::to_string(now),
                    limit = std::to_string(queueLimit), clientLimitText = std::to_string(clientLimit),
                    before = std::to_string(now - kUnboundProofLifeSeconds);
        const char* values[] = {id.c_str(),       body.data(),    client.c_str(),        statusText.c_str(),
                                verdict.c_str(),  nowText.c_str(), limit.c_str(),         clientLimitText.c_str()};
        int lengths[] = {0, static_cast<int>(body.size()), 0, 0, 0, 0, 0, 0};
        int formats[] = {0, 1, 0, 0, 0, 0, 0, 0};
        Connection connection(pool_);
        if (!connection) return ProofAdd::Failed;
        Result added(PQexecPrepared(connection->conn, kAddProof.name, kAddProof.parameters, values, lengths, formats, 0));
        if (!added.Is(PGRES_TUPLES_OK)) {
            Fail(connection, "add proof");
            return ProofAdd::Failed;
        }
        ProofAdd outcome = ProofAdd::Added;
        if (PQntuples(added.get()) == 0) {
            const char* idValue[] = {id.c_str()};
            Result why(Run(connection, kWhyNotAdded, idValue));
            if (!why.Is(PGRES_TUPLES_OK) || PQntuples(why.get()) != 1) {
                Fail(connection, "add proof");
                return ProofAdd::Failed;
            }
            if (Integer(why.get(), 0, 0) > 0) outcome = ProofAdd::Known;
            else if (Integer(why.get(), 0, 1) >= queueLimit) outcome = ProofAdd::QueueFull;
            else outcome = ProofAdd::ClientFull;
        }
        const char* pruneValue[] = {before.c_str()};
        Result pruned(Run(connection, kPruneProofs, pruneValue));
        if (!pruned.Is(PGRES_COMMAND_OK)) Fail(connection, "prune proofs");
        return outcome;
    }

    bool FindProof(const std::string& id, ProofRecord* out, bool* found) override
    {
        const char* values[] = {id.c_str()};
        return Rows(kFindProof, values, "find proof", [&](PGresult* result) {
            *found = PQntuples(result) > 0;
            if (*found) *out = ReadProofRecord(result, 0);
        });
    }

    bool ProofBody(const std::string& id, std::string* body, bool* found) override
    {
        const char* values[] = {id.c_str()};
        Connection connection(pool_);
        if (!connection) return false;
        // In binary: the bytes as they were stored.
        Result result(PQexecPrepared(connection->conn, kProofBody.name, 1, values, nullptr, nullptr, 1));
        if (!result.Is(PGRES_TUPLES_OK)) return Fail(connection, "proof");
        *found = PQntuples(result.get()) > 0;
        if (*found) body->assign(PQgetvalue(result.get(), 0, 0), static_cast<size_t>(PQgetlength(result.get(), 0, 0)));
        return true;
    }

    bool TakeProof(int64_t now, int64_t staleBefore, ProofRecord* out, std::string* body, bool* taken) override
    {
        *taken = false;
        std::string nowText = std::to_string(now), staleText = std::to_string(staleBefore);
        const char* values[] = {nowText.c_str(), staleText.c_str()};
        bool found = false;
        if (!Rows(kTakeProof, values, "take proof", [&](PGresult* result) {
                found = PQntuples(result) > 0;
                if (found) *out = ReadProofRecord(result, 0);
            })) {
            return false;
        }
        if (!found) return true;
        if (!ProofBody(out->id, body, taken)) return false;
        return true;
    }

    bool FinishProof(const std::string& id, ProofStatus status, const std::string& verdict) override
    {
        std::string statusText = std::to_string(static_cast<int>(status));
        const char* values[] = {id.c_str(), statusText.c_str(), verdict.c_str()};
        return Command(kFinishProof, values, "finish proof");
    }

    ProofBind BindProof(const std::string& id, int32_t stamp, int32_t score) override
    {
        std::string stampText = std::to_string(stamp), scoreText = std::to_string(score);
        const char* values[] = {id.c_str(), stampText.c_str(), scoreText.c_str()};
        bool bound = false;
        if (!Rows(kBindProof, values, "bind proof", [&](PGresult* result) { bound = PQntuples(result) > 0; }))
            return ProofBind::Failed;
        if (bound) return ProofBind::Bound;
        ProofRecord proof;
        bool found = false;
        if (!FindProof(id, &proof, &found)) return ProofBind::Failed;
        return found ? ProofBind::OtherGame : ProofBind::Missing;
    }

    bool EntriesOfProof(const std::string& id, std::vector<ScoreEntry>* out) override
    {
        out->clear();
        const char* values[] = {id.c_str()};
        return Rows(kEntriesOfProof, values, "entries of a proof", [out](PGresult* result) {
            for (int row = 0; row < PQntuples(result); ++row) out->push_back(ReadEntry(result, row));
        });
    }

    bool SetEntryProof(int64_t entryId, ProofState state) override
    {
        std::string idText = std::to_string(entryId), stateText = std::to_string(static_cast<int>(state));
        const char* values[] = {idText.c_str(), stateText.c_str()};
        return Command(kSetEntryProof, values, "set proof state");
    }

    bool RemoveEntry(int64_t entryId, bool* removed) override
    {
        std::string idText = std::to_string(entryId);
        const char* values[] = {idText.c_str()};
        *removed = false;
        return Rows(kRemoveEntry, values, "remove", [removed](PGresult* result) { *removed = PQntuples(result) > 0; });
    }

    bool QueuedProofs(int64_t* count) override { return Count(kQueued, nullptr, count); }

    bool SharedQueue() const override { return true; }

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

    template <class Read>
    bool Rows(const Statement& statement, const char* const* values, const char* what, Read read)
    {
        Connection connection(pool_);
        if (!connection) return false;
        Result result(Run(connection, statement, values));
        if (!result.Is(PGRES_TUPLES_OK)) return Fail(connection, what);
        read(result.get());
        return true;
    }

    bool Command(const Statement& statement, const char* const* values, const char* what)
    {
        Connection connection(pool_);
        if (!connection) return false;
        Result result(Run(connection, statement, values));
        return result.Is(PGRES_COMMAND_OK) || Fail(connection, what);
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
