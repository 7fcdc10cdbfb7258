// The table in one SQLite file. Write-ahead logging lets every other request
// read while a registration writes, and with synchronous=FULL a committed
// registration survives the process being killed at any moment.
#include "server/ConnectionPool.h"
#include "server/Log.h"
#include "server/ScoreStore.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

// Every wait for the file ends well inside a request's deadline (10 s): the
// wait for the other writers of this server, then SQLite's own for another
// process's lock.
constexpr std::chrono::milliseconds kWriterWait{2000};
// BusyWait gives up once count times kBusyStepMs reaches this, so after about 400 sleeps of 10 ms.
// Together with kWriterWait the longest a write waits is about 6 s, which stays under the 10 s
// deadline.
constexpr int kBusyTimeoutMs = 4000;
constexpr int kBusyStepMs = 10;
// The version of the table's layout, kept in PRAGMA user_version: a file at
// this version is used as it is, with no statement that changes the schema.
// 0 is a file made before versions were kept, or a new one.
// 1 kept the table alone; 2 adds the proofs and whether each score is proved.
constexpr int kSchemaVersion = 2;
// Enough for every thread of the server to read at once.
constexpr size_t kMaxConnections = 16;

// The table's columns, shared by the schema and the migration below.
#define LILY_SCORES_COLUMNS                                                                        \
    "(id INTEGER PRIMARY KEY, stamp INTEGER NOT NULL, score INTEGER NOT NULL, round INTEGER NOT NULL," \
    " name TEXT NOT NULL, ranked INTEGER NOT NULL, created INTEGER NOT NULL);"

// UpdateSchema runs this only on a file found at version 0. The unique index on (stamp, score,
// ranked) is the conflict target of kAdd, so one game may hold one ranked row and one unranked
// row. kSchemaProofs later drops scores_ranking again.
const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS scores " LILY_SCORES_COLUMNS
    "CREATE UNIQUE INDEX IF NOT EXISTS scores_game ON scores (stamp, score, ranked);"
    "CREATE INDEX IF NOT EXISTS scores_ranking ON scores (score DESC, created, id) WHERE ranked = 1;";

// A table made before versions were kept may hold one row per stamp and
// score, ranked or not, so that an unranked row kept the ranked one of the
// same game out. The table is made again without that rule and the rows
// copied over, in one transaction, once.
const char* const kMigration =
    "CREATE TABLE scores_new " LILY_SCORES_COLUMNS
    "INSERT INTO scores_new (id, stamp, score, round, name, ranked, created)"
    " SELECT id, stamp, score, round, name, ranked, created FROM scores;"
    "DROP TABLE scores;"
    "ALTER TABLE scores_new RENAME TO scores;";

#undef LILY_SCORES_COLUMNS

// From version 1: each score says whether its game's recording proved it,
// the ranking counts proved scores alone, and the proofs wait in a queue of
// their own. Scores kept before proofs existed are not proved.
const char* const kSchemaProofs =
    "ALTER TABLE scores ADD COLUMN proof TEXT;"
    "ALTER TABLE scores ADD COLUMN proof_state INTEGER NOT NULL DEFAULT 0;"
    "DROP INDEX IF EXISTS scores_ranking;"
    "CREATE INDEX IF NOT EXISTS scores_proved ON scores (score DESC, created, id)"
    " WHERE ranked = 1 AND proof_state = 2;"
    "CREATE INDEX IF NOT EXISTS scores_unproved ON scores (score DESC, created, id)"
    " WHERE ranked = 1 AND proof_state <> 2;"
    "CREATE INDEX IF NOT EXISTS scores_proof ON scores (proof) WHERE proof IS NOT NULL;"
    "CREATE TABLE IF NOT EXISTS proofs (id TEXT PRIMARY KEY, body BLOB NOT NULL, client TEXT NOT NULL,"
    " turn INTEGER NOT NULL, status INTEGER NOT NULL, taken INTEGER NOT NULL DEFAULT 0,"
    " verdict TEXT NOT NULL DEFAULT '', stamp INTEGER, score INTEGER, created INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS proofs_queue ON proofs (turn, created) WHERE status <= 1;"
    "CREATE INDEX IF NOT EXISTS proofs_unbound ON proofs (created) WHERE stamp IS NULL;";

// Columns of an entry, in the order ReadEntry reads them.
#define LILY_ENTRY "id, name, score, round, stamp, created, ranked, proof, proof_state"

// A repeat of the same stamp, score and ranked flag changes no row, and Add reads sqlite3_changes
// to tell Duplicate from Added. ?7 is bound as NULL when there is no proof id, which keeps the row
// out of the scores_proof partial index.
const char* const kAdd =
    "INSERT INTO scores (stamp, score, round, name, ranked, created, proof, proof_state)"
    " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) ON CONFLICT (stamp, score, ranked) DO NOTHING";
// The three columns of the unique index, so this finds at most one row.
const char* const kFind = "SELECT " LILY_ENTRY " FROM scores WHERE stamp = ?1 AND score = ?2 AND ranked = ?3";
// The order matches the scores_proved index: higher score first, then the earlier registration,
// then the lower id, so tied scores keep a fixed order.
const char* const kTopProved = "SELECT " LILY_ENTRY " FROM scores WHERE ranked = 1 AND proof_state = 2"
                               " ORDER BY score DESC, created, id LIMIT ?1";
// The same ranking over ranked rows whose proof_state is anything but 2, using the scores_unproved
// index.
const char* const kTopUnproved = "SELECT " LILY_ENTRY " FROM scores WHERE ranked = 1 AND proof_state <> 2"
                                 " ORDER BY score DESC, created, id LIMIT ?1";
// Walk the ranking indexes from the top and stop at the cap.
const char* const kBetterProved =
    "SELECT count(*) FROM (SELECT 1 FROM scores WHERE ranked = 1 AND proof_state = 2 AND score > ?1"
    " ORDER BY score DESC LIMIT ?2)";
// The same count over unproved scores. In both, LIMIT ?2 bounds the count, so with a cap of 1000
// and 5000 better scores the answer is 1000, and the walk reads no more index entries than that.
const char* const kBetterUnproved =
    "SELECT count(*) FROM (SELECT 1 FROM scores WHERE ranked = 1 AND proof_state <> 2 AND score > ?1"
    " ORDER BY score DESC LIMIT ?2)";
// Every row, ranked or not, proved or not.
const char* const kAll = "SELECT count(*) FROM scores";
// Status 0 or 1: proofs waiting and proofs taken by a checker but not yet finished.
const char* const kQueued = "SELECT count(*) FROM proofs WHERE status <= 1";
// The same count for one client, which AddProof checks against clientLimit.
const char* const kQueuedFrom = "SELECT count(*) FROM proofs WHERE status <= 1 AND client = ?1";
// turn is the number of proofs this client already has waiting. A client's third proof gets turn
// 2, so kTakeProof, which orders by turn and then created, serves every client's first proof
// before anyone's second. A known id changes nothing, and AddProof reports it as Known.
const char* const kAddProof =
    "INSERT INTO proofs (id, body, client, turn, status, verdict, created)"
    " SELECT ?1, ?2, ?3, (SELECT count(*) FROM proofs WHERE status <= 1 AND client = ?3), ?4, ?5, ?6"
    " ON CONFLICT (id) DO NOTHING";
// The columns in the order ReadProofRecord reads them.
const char* const kFindProof = "SELECT id, client, status, verdict, stamp, score, created FROM proofs WHERE id = ?1";
const char* const kProofBody = "SELECT body FROM proofs WHERE id = ?1";
// Picks the waiting proof with the lowest turn, oldest first. A proof taken (status 1) whose taken
// time is before ?2 counts as abandoned and is handed out again. RETURNING gives the record and
// the body, as column 7, in the same step that marks it taken.
const char* const kTakeProof =
    "UPDATE proofs SET status = 1, taken = ?1 WHERE id = (SELECT id FROM proofs"
    " WHERE status <= 1 AND (status = 0 OR taken < ?2) ORDER BY turn, created LIMIT 1)"
    " RETURNING id, client, status, verdict, stamp, score, created, body";
// Gives the final status and verdict. An unknown id matches no row and is not an error.
const char* const kFinishProof = "UPDATE proofs SET status = ?2, verdict = ?3 WHERE id = ?1";
// Binds a proof to one game only once. Binding it again to the same stamp and score still matches
// the row and counts as a change, while a different game matches nothing, so BindProof then looks
// the id up.
const char* const kBindProof =
    "UPDATE proofs SET stamp = ?2, score = ?3 WHERE id = ?1 AND (stamp IS NULL OR (stamp = ?2 AND score = ?3))";
// Uses the scores_proof partial index. Rows registered without a proof hold NULL and are never
// matched.
const char* const kEntriesOfProof = "SELECT " LILY_ENTRY " FROM scores WHERE proof = ?1";
// Takes the entry's id, unlike the proof statements, which take a proof id.
const char* const kSetEntryProof = "UPDATE scores SET proof_state = ?2 WHERE id = ?1";
// Deletes one score by its row id.
const char* const kRemoveEntry = "DELETE FROM scores WHERE id = ?1";
// Proofs that no registration took within a day are of no more use: a few
// go with each new one, so that the file does not grow with forgotten ones.
const char* const kPruneProofs =
    "DELETE FROM proofs WHERE id IN (SELECT id FROM proofs WHERE stamp IS NULL AND created < ?1 AND status >= 2"
    " LIMIT 16)";
// One day in seconds. AddProof passes now minus this, so with now = 100000 it removes unbound,
// finished (status 2 or more) proofs created before 13600, at most 16 per call. Waiting and taken
// proofs are never pruned.
constexpr int64_t kUnboundProofLifeSeconds = 86400;

#undef LILY_ENTRY

// The statements each connection prepares, in the order of kStatements.
enum Statement {
    // Each value is the index of its SQL in kStatements, so the two lists must keep the same
    // order.
    kAddStatement, kFindStatement, kTopProvedStatement, kTopUnprovedStatement, kBetterProvedStatement,
    kBetterUnprovedStatement, kAllStatement, kQueuedStatement, kQueuedFromStatement, kAddProofStatement,
    kFindProofStatement, kProofBodyStatement, kTakeProofStatement, kFinishProofStatement, kBindProofStatement,
    kEntriesOfProofStatement, kSetEntryProofStatement, kRemoveEntryStatement, kPruneProofsStatement,
    kStatementCount
};

// OpenConnection prepares these by index. A statement out of place would run the wrong SQL under
// another statement's name.
const char* const kStatements[kStatementCount] = {
    kAdd, kFind, kTopProved, kTopUnproved, kBetterProved, kBetterUnproved, kAll, kQueued, kQueuedFrom, kAddProof,
    kFindProof, kProofBody, kTakeProof, kFinishProof, kBindProof, kEntriesOfProof, kSetEntryProof, kRemoveEntry,
    kPruneProofs,
};

// One SQLite handle and its prepared statements. The pool lends it to one thread at a time, which
// is what SQLITE_OPEN_NOMUTEX relies on.
struct SqliteConnection {
    sqlite3* db = nullptr;
    sqlite3_stmt* statements[kStatementCount] = {};

    // Looks up a prepared statement by its Statement name.
    sqlite3_stmt* operator[](Statement which) const { return statements[which]; }

    // Finalizes every statement and then closes the handle. Finalizing a null statement is
    // harmless, so a connection whose preparation stopped partway is closed just as well.
    ~SqliteConnection()
    {
        for (sqlite3_stmt* statement : statements) sqlite3_finalize(statement);
        sqlite3_close_v2(db);
    }

    // Logs the connection's last SQLite error and returns false, so callers can end with return
    // connection.Fail(...). db is null only when SQLite could not allocate the handle.
    bool Fail(const char* what) const
    {
        TheLog().Refusal("the table", what,
                         std::string("SQLite, ") + what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
        return false;
    }
};

// SQLite's wait for another process's lock, in short sleeps that end at once
// when the server stops.
int BusyWait(void* stopped, int count)
{
    // count is the number of earlier calls for this same lock. Returning 0 makes SQLite give up
    // with SQLITE_BUSY, at once when the stop flag is set or once the total wait reaches
    // kBusyTimeoutMs.
    if (static_cast<const std::atomic<bool>*>(stopped)->load() || count * kBusyStepMs >= kBusyTimeoutMs) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(kBusyStepMs));
    return 1;
}

// Resets a statement and drops its bindings when a run ends, however it ends.
class StatementRun {
public:
    // Meant to be made right after taking a statement from the connection, so every exit of the
    // caller's lambda reaches the destructor.
    explicit StatementRun(sqlite3_stmt* statement) : statement_(statement) {}
    ~StatementRun()
    {
        // The reset leaves the statement ready for the next thread that borrows this connection.
        // Clearing the bindings makes any parameter a later run leaves unbound read as NULL, not
        // as this run's value.
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    StatementRun(const StatementRun&) = delete;
    StatementRun& operator=(const StatementRun&) = delete;

private:
    sqlite3_stmt* statement_;
};

// sqlite3_exec runs every statement in the text, which kSchema, kMigration and kSchemaProofs need.
// The message it allocates must go back through sqlite3_free, and freeing null does nothing.
bool Execute(SqliteConnection& connection, const char* sql, const char* what)
{
    char* message = nullptr;
    if (sqlite3_exec(connection.db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    TheLog().Refusal("the table", what,
                     std::string("SQLite, ") + what + ": " + (message ? message : sqlite3_errmsg(connection.db)));
    sqlite3_free(message);
    return false;
}

// The one-value answer of a pragma, such as the journal mode it switched to.
bool PragmaText(SqliteConnection& connection, const char* sql, char* out, size_t size)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(connection.db, sql, -1, &statement, nullptr) != SQLITE_OK) return connection.Fail(sql);
    // A query that returns no row is treated as a failure and logged, the same as an error.
    bool ok = sqlite3_step(statement) == SQLITE_ROW;
    if (ok) {
        const unsigned char* text = sqlite3_column_text(statement, 0);
        // snprintf cuts an answer that is too long to fit into size, and a NULL value becomes
        // empty.
        std::snprintf(out, size, "%s", text ? reinterpret_cast<const char*>(text) : "");
    }
    sqlite3_finalize(statement);
    return ok || connection.Fail(sql);
}

// Brings the table to kSchemaVersion when the file is older.
bool UpdateSchema(SqliteConnection& connection)
{
    // Read first without a transaction, so the usual case of a file already at version 2 takes no
    // write lock.
    char version[16] = "";
    if (!PragmaText(connection, "PRAGMA user_version", version, sizeof version)) return false;
    if (std::atoi(version) == kSchemaVersion) return true;
    // BEGIN IMMEDIATE takes the write lock before the version is read again, because another
    // process may have updated the file between the two reads.
    if (!Execute(connection, "BEGIN IMMEDIATE", "schema")) return false;
    // Large enough for the text of the count of tables named scores.
    char table[8] = "";
    bool done = PragmaText(connection, "PRAGMA user_version", version, sizeof version);
    const int found = std::atoi(version);
    // Version 0 with a scores table is the old layout and is copied over by kMigration; version 0
    // without one is a new file. Either way kSchema then makes the table and indexes, if they do
    // not exist yet.
    if (done && found == 0) {
        // The count comes back as text, and "0" means no old table exists to copy.
        done = PragmaText(connection, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'scores'",
                          table, sizeof table) &&
               (std::strcmp(table, "0") == 0 || Execute(connection, kMigration, "making the table over")) &&
               Execute(connection, kSchema, "schema");
    }
    // found is also below 2 for a file that was just at 0, so a new file gets the proof columns
    // and the proofs table in the same transaction.
    if (done && found < 2) done = Execute(connection, kSchemaProofs, "schema");
    // The version is written inside the transaction. Any failed step rolls back, so the file keeps
    // its old version and old layout, and the next open tries again.
    if (done && found != kSchemaVersion)
        done = Execute(connection, ("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str(), "schema");
    if (done && Execute(connection, "COMMIT", "schema")) return true;
    Execute(connection, "ROLLBACK", "schema");
    return false;
}

// first is true only for the connection OpenSqliteStore opens. That connection alone switches the
// file to WAL, which the file keeps, and brings the schema up to date. This must happen before
// preparation, because the statements name the columns and tables that kSchemaProofs adds.
std::unique_ptr<SqliteConnection> OpenConnection(const std::string& path, bool first, const std::atomic<bool>* stopped)
{
    auto connection = std::make_unique<SqliteConnection>();
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &connection->db, flags, nullptr) != SQLITE_OK) {
        connection->Fail(path.c_str());
        return nullptr;
    }
    // Extended result codes make the logged errors tell apart the kinds of busy, I/O and
    // constraint failures.
    sqlite3_extended_result_codes(connection->db, 1);
    // SQLite takes a void pointer; BusyWait only loads the flag through it.
    sqlite3_busy_handler(connection->db, BusyWait, const_cast<std::atomic<bool>*>(stopped));
    // synchronous is a setting of each connection, not of the file, so every connection sets it.
    if (!Execute(*connection, "PRAGMA synchronous = FULL", "synchronous")) return nullptr;
    if (first) {
        char mode[16];
        if (!PragmaText(*connection, "PRAGMA journal_mode = WAL", mode, sizeof mode)) return nullptr;
        if (std::strcmp(mode, "wal") != 0) {
            std::fprintf(stderr, "lilyfling-scores: SQLite: %s cannot use write-ahead logging (mode %s)\n",
                         path.c_str(), mode);
            return nullptr;
        }
        if (!UpdateSchema(*connection)) return nullptr;
    }
    for (int i = 0; i < kStatementCount; ++i) {
        // SQLITE_PREPARE_PERSISTENT tells SQLite these statements stay for the connection's life.
        // If one fails, returning frees the connection, and its destructor finalizes those already
        // prepared.
        if (sqlite3_prepare_v3(connection->db, kStatements[i], -1, SQLITE_PREPARE_PERSISTENT, &connection->statements[i],
                               nullptr) != SQLITE_OK) {
            connection->Fail("prepare");
            return nullptr;
        }
    }
    return connection;
}

// The length is read after the text, so it is the byte length of the UTF-8 text. Bytes after an
// embedded NUL are kept, and a NULL column gives an empty string.
std::string Text(sqlite3_stmt* statement, int column)
{
    const unsigned char* text = sqlite3_column_text(statement, column);
    return std::string(text ? reinterpret_cast<const char*>(text) : "",
                       static_cast<size_t>(sqlite3_column_bytes(statement, column)));
}

// A row of id, name, score, round, stamp, created, ranked, proof, proof_state.
ScoreEntry ReadEntry(sqlite3_stmt* statement)
{
    // The column indexes follow LILY_ENTRY. A NULL proof column becomes an empty proofId, and
    // proof_state is cast to ProofState as it is stored.
    ScoreEntry entry;
    entry.id = sqlite3_column_int64(statement, 0);
    entry.name = Text(statement, 1);
    entry.score = sqlite3_column_int(statement, 2);
    entry.round = sqlite3_column_int(statement, 3);
    entry.stamp = sqlite3_column_int(statement, 4);
    entry.created = sqlite3_column_int64(statement, 5);
    entry.ranked = sqlite3_column_int(statement, 6) != 0;
    entry.proofId = Text(statement, 7);
    entry.proof = static_cast<ProofState>(sqlite3_column_int(statement, 8));
    return entry;
}

// A row of id, client, status, verdict, stamp, score, created.
ProofRecord ReadProofRecord(sqlite3_stmt* statement)
{
    ProofRecord proof;
    proof.id = Text(statement, 0);
    proof.client = Text(statement, 1);
    proof.status = static_cast<ProofStatus>(sqlite3_column_int(statement, 2));
    proof.verdict = Text(statement, 3);
    // A NULL stamp means the proof is not bound to a game yet; boundStamp and boundScore then read
    // as 0.
    proof.bound = sqlite3_column_type(statement, 4) != SQLITE_NULL;
    proof.boundStamp = sqlite3_column_int(statement, 4);
    proof.boundScore = sqlite3_column_int(statement, 5);
    proof.created = sqlite3_column_int64(statement, 6);
    return proof;
}

void BindText(sqlite3_stmt* statement, int index, const std::string& text)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string may change or go before the
    // statement runs.
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// Reads only the first row's first column; the StatementRun reset discards the rest and the
// bindings the caller made.
bool CountOne(SqliteConnection&, sqlite3_stmt* statement, int64_t* count)
{
    StatementRun run(statement);
    if (sqlite3_step(statement) != SQLITE_ROW) return false;
    *count = sqlite3_column_int64(statement, 0);
    return true;
}

class SqliteStore final : public ScoreStore {
public:
    // stopped_ is declared before pool_, so stopped_.get() is already set when the pool's factory
    // is built. Every connection the pool opens later skips WAL and the schema, which the first
    // connection already did.
    SqliteStore(const std::string& path, std::unique_ptr<SqliteConnection> first,
                std::unique_ptr<std::atomic<bool>> stopped)
        : stopped_(std::move(stopped)),
          pool_([path, stopped = stopped_.get()] { return OpenConnection(path, false, stopped); }, kMaxConnections)
    {
        // Handed to the pool, the connection that set up the file is lent out like the others.
        pool_.Keep(std::move(first));
    }

    // result stays Failed when Write cannot get the writer lock or the insert fails. This is why
    // the return value of Write is not needed here.
    StoreResult Add(ScoreEntry* entry) override
    {
        StoreResult result = StoreResult::Failed;
        Write("add", [&](SqliteConnection& connection) {
            sqlite3_stmt* add = connection[kAddStatement];
            StatementRun run(add);
            sqlite3_bind_int(add, 1, entry->stamp);
            sqlite3_bind_int(add, 2, entry->score);
            sqlite3_bind_int(add, 3, entry->round);
            BindText(add, 4, entry->name);
            sqlite3_bind_int(add, 5, entry->ranked ? 1 : 0);
            sqlite3_bind_int64(add, 6, entry->created);
            if (entry->proofId.empty()) sqlite3_bind_null(add, 7);
            else BindText(add, 7, entry->proofId);
            sqlite3_bind_int(add, 8, static_cast<int>(entry->proof));
            if (sqlite3_step(add) != SQLITE_DONE) return false;
            // No change means the unique index already holds this stamp, score and ranked flag.
            // entry->id is then left as the caller set it.
            if (sqlite3_changes(connection.db) == 0) {
                result = StoreResult::Duplicate;
            } else {
                entry->id = sqlite3_last_insert_rowid(connection.db);
                result = StoreResult::Added;
            }
            return true;
        });
        return result;
    }

    // Reads through the scores_proved or scores_unproved index, at most limit rows.
    bool Top(int limit, bool proved, std::vector<ScoreEntry>* out) override
    {
        out->clear();
        return Read("top", [&](SqliteConnection& connection) {
            sqlite3_stmt* top = connection[proved ? kTopProvedStatement : kTopUnprovedStatement];
            StatementRun run(top);
            sqlite3_bind_int(top, 1, limit);
            int step;
            while ((step = sqlite3_step(top)) == SQLITE_ROW) out->push_back(ReadEntry(top));
            if (step == SQLITE_DONE) return true;
            // A step error leaves no partial list in out.
            out->clear();
            return false;
        });
    }

    // Returns true with found false when no row matches; false only on an SQLite error.
    bool Find(int32_t stamp, int32_t score, bool ranked, ScoreEntry* out, bool* found) override
    {
        return Read("find", [&](SqliteConnection& connection) {
            sqlite3_stmt* find = connection[kFindStatement];
            StatementRun run(find);
            sqlite3_bind_int(find, 1, stamp);
            sqlite3_bind_int(find, 2, score);
            sqlite3_bind_int(find, 3, ranked ? 1 : 0);
            int step = sqlite3_step(find);
            *found = step == SQLITE_ROW;
            if (*found) *out = ReadEntry(find);
            return *found || step == SQLITE_DONE;
        });
    }

    // The bindings are cleared by the StatementRun inside CountOne.
    bool CountBetter(int32_t score, bool proved, int64_t* count) override
    {
        return Read("count", [&](SqliteConnection& connection) {
            sqlite3_stmt* better = connection[proved ? kBetterProvedStatement : kBetterUnprovedStatement];
            sqlite3_bind_int(better, 1, score);
            sqlite3_bind_int64(better, 2, kRankCountCap);
            return CountOne(connection, better, count);
        });
    }

    // Counts every stored score, ranked or not.
    bool CountAll(int64_t* count) override
    {
        return Read("count", [&](SqliteConnection& connection) {
            return CountOne(connection, connection[kAllStatement], count);
        });
    }

    // The limits apply only to a proof stored as Queued. A proof stored already finished is added
    // however full the queue is. A full queue is reported before a client's own limit.
    ProofAdd AddProof(const std::string& id, const std::string& body, const std::string& client, ProofStatus status,
                      const std::string& verdict, int64_t now, int queueLimit, int clientLimit) override
    {
        ProofAdd result = ProofAdd::Failed;
        Write("add proof", [&](SqliteConnection& connection) {
            // The writers are one at a time: the counts hold until the insert.
            int64_t queued = 0, fromClient = 0;
            // Bound before CountOne runs it, whose StatementRun then clears this binding.
            sqlite3_stmt* from = connection[kQueuedFromStatement];
            BindText(from, 1, client);
            // With queueLimit 100 and 100 proofs already waiting or taken, the result is QueueFull
            // and nothing is inserted.
            if (!CountOne(connection, connection[kQueuedStatement], &queued) ||
                !CountOne(connection, from, &fromClient)) {
                return false;
            }
            bool queues = status == ProofStatus::Queued;
            if (queues && queued >= queueLimit) {
                result = ProofAdd::QueueFull;
            } else if (queues && fromClient >= clientLimit) {
                result = ProofAdd::ClientFull;
            } else {
                sqlite3_stmt* add = connection[kAddProofStatement];
                StatementRun run(add);
                BindText(add, 1, id);
                sqlite3_bind_blob(add, 2, body.data(), static_cast<int>(body.size()), SQLITE_TRANSIENT);
                BindText(add, 3, client);
                sqlite3_bind_int(add, 4, static_cast<int>(status));
                BindText(add, 5, verdict);
                sqlite3_bind_int64(add, 6, now);
                if (sqlite3_step(add) != SQLITE_DONE) return false;
                result = sqlite3_changes(connection.db) == 0 ? ProofAdd::Known : ProofAdd::Added;
            }
            // Pruning runs on every call, even when the queue is full or the id is known, so
            // forgotten proofs go away whenever proofs arrive.
            sqlite3_stmt* prune = connection[kPruneProofsStatement];
            StatementRun pruning(prune);
            sqlite3_bind_int64(prune, 1, now - kUnboundProofLifeSeconds);
            return sqlite3_step(prune) == SQLITE_DONE;
        });
        return result;
    }

    // Returns true with found false for an unknown id.
    bool FindProof(const std::string& id, ProofRecord* out, bool* found) override
    {
        return Read("find proof", [&](SqliteConnection& connection) {
            sqlite3_stmt* find = connection[kFindProofStatement];
            StatementRun run(find);
            BindText(find, 1, id);
            int step = sqlite3_step(find);
            *found = step == SQLITE_ROW;
            if (*found) *out = ReadProofRecord(find);
            return *found || step == SQLITE_DONE;
        });
    }

    // A zero-length blob reads as a null pointer, which becomes an empty body. The explicit length
    // keeps every byte of binary data.
    bool ProofBody(const std::string& id, std::string* body, bool* found) override
    {
        return Read("proof", [&](SqliteConnection& connection) {
            sqlite3_stmt* read = connection[kProofBodyStatement];
            StatementRun run(read);
            BindText(read, 1, id);
            int step = sqlite3_step(read);
            *found = step == SQLITE_ROW;
            if (*found) {
                const void* bytes = sqlite3_column_blob(read, 0);
                body->assign(bytes ? static_cast<const char*>(bytes) : "",
                             static_cast<size_t>(sqlite3_column_bytes(read, 0)));
            }
            return *found || step == SQLITE_DONE;
        });
    }

    // Goes through Write because taking a proof updates its status and taken time. Returns true
    // with taken false when nothing is waiting.
    bool TakeProof(int64_t now, int64_t staleBefore, ProofRecord* out, std::string* body, bool* taken) override
    {
        *taken = false;
        return Write("take proof", [&](SqliteConnection& connection) {
            sqlite3_stmt* take = connection[kTakeProofStatement];
            StatementRun run(take);
            sqlite3_bind_int64(take, 1, now);
            sqlite3_bind_int64(take, 2, staleBefore);
            int step = sqlite3_step(take);
            if (step == SQLITE_ROW) {
                *taken = true;
                *out = ReadProofRecord(take);
                const void* bytes = sqlite3_column_blob(take, 7);
                body->assign(bytes ? static_cast<const char*>(bytes) : "",
                             static_cast<size_t>(sqlite3_column_bytes(take, 7)));
                // Stepping past the single row runs the UPDATE to its end, and only SQLITE_DONE
                // counts as success.
                step = sqlite3_step(take);
            }
            return step == SQLITE_DONE;
        });
    }

    // Finishing an unknown id changes nothing and still returns true.
    bool FinishProof(const std::string& id, ProofStatus status, const std::string& verdict) override
    {
        return Write("finish proof", [&](SqliteConnection& connection) {
            sqlite3_stmt* finish = connection[kFinishProofStatement];
            StatementRun run(finish);
            BindText(finish, 1, id);
            sqlite3_bind_int(finish, 2, static_cast<int>(status));
            BindText(finish, 3, verdict);
            return sqlite3_step(finish) == SQLITE_DONE;
        });
    }

    // A change means a first bind or a repeat of the same game, and both count as Bound.
    ProofBind BindProof(const std::string& id, int32_t stamp, int32_t score) override
    {
        ProofBind result = ProofBind::Failed;
        Write("bind proof", [&](SqliteConnection& connection) {
            sqlite3_stmt* bind = connection[kBindProofStatement];
            StatementRun run(bind);
            BindText(bind, 1, id);
            sqlite3_bind_int(bind, 2, stamp);
            sqlite3_bind_int(bind, 3, score);
            if (sqlite3_step(bind) != SQLITE_DONE) return false;
            if (sqlite3_changes(connection.db) > 0) {
                result = ProofBind::Bound;
                return true;
            }
            // No row changed, so the id either exists bound to another game or does not exist.
            // Both statements run under the same writer lock, so no other write of this server
            // comes in between.
            sqlite3_stmt* find = connection[kFindProofStatement];
            StatementRun finding(find);
            BindText(find, 1, id);
            int step = sqlite3_step(find);
            result = step == SQLITE_ROW ? ProofBind::OtherGame : ProofBind::Missing;
            return step == SQLITE_ROW || step == SQLITE_DONE;
        });
        return result;
    }

    // No ORDER BY, so the entries come in no set order.
    bool EntriesOfProof(const std::string& id, std::vector<ScoreEntry>* out) override
    {
        out->clear();
        return Read("entries of a proof", [&](SqliteConnection& connection) {
            sqlite3_stmt* entries = connection[kEntriesOfProofStatement];
            StatementRun run(entries);
            BindText(entries, 1, id);
            int step;
            while ((step = sqlite3_step(entries)) == SQLITE_ROW) out->push_back(ReadEntry(entries));
            return step == SQLITE_DONE;
        });
    }

    // An unknown entry id changes nothing and still returns true.
    bool SetEntryProof(int64_t entryId, ProofState state) override
    {
        return Write("set proof state", [&](SqliteConnection& connection) {
            sqlite3_stmt* set = connection[kSetEntryProofStatement];
            StatementRun run(set);
            sqlite3_bind_int64(set, 1, entryId);
            sqlite3_bind_int(set, 2, static_cast<int>(state));
            return sqlite3_step(set) == SQLITE_DONE;
        });
    }

    // removed tells whether a row with that id existed.
    bool RemoveEntry(int64_t entryId, bool* removed) override
    {
        *removed = false;
        return Write("remove", [&](SqliteConnection& connection) {
            sqlite3_stmt* remove = connection[kRemoveEntryStatement];
            StatementRun run(remove);
            sqlite3_bind_int64(remove, 1, entryId);
            if (sqlite3_step(remove) != SQLITE_DONE) return false;
            *removed = sqlite3_changes(connection.db) > 0;
            return true;
        });
    }

    // The count includes taken proofs as well as waiting ones.
    bool QueuedProofs(int64_t* count) override
    {
        return Read("count", [&](SqliteConnection& connection) {
            return CountOne(connection, connection[kQueuedStatement], count);
        });
    }

    // The flag is set first so that busy waits end at their next call. Statements running on lent
    // connections are then interrupted and fail with SQLITE_INTERRUPT; sqlite3_interrupt may be
    // called from another thread.
    void Stop() override
    {
        stopped_->store(true);
        pool_.Stop();
        pool_.ForEachLent([](SqliteConnection& connection) { sqlite3_interrupt(connection.db); });
    }

private:
    // Runs `act` on a connection of its own; a failure is logged as `what`
    // and the connection is not reused.
    template <class Act>
    bool Read(const char* what, Act act)
    {
        // Borrows from the pool, and returns false at once when the pool gives no connection.
        BorrowedConnection<SqliteConnection> connection(pool_);
        if (!connection) return false;
        if (act(*connection)) return true;
        connection.MarkBroken();
        // Called while the connection is still borrowed, so the logged error is this connection's
        // own.
        return connection->Fail(what);
    }

    // The same for a change: SQLite lets one writer in at a time and makes
    // the others sleep and retry; waiting here instead lets each go the
    // moment the last is done.
    template <class Act>
    bool Write(const char* what, Act act)
    {
        // Waits at most kWriterWait for the other writers of this process. Reads never take this
        // lock, so under WAL they go on while a write runs.
        std::unique_lock<std::timed_mutex> oneWriter(writer_, kWriterWait);
        if (!oneWriter) {
            TheLog().Refusal("the table", "writer", std::string("SQLite, ") + what + ": the other writers took too long");
            return false;
        }
        return Read(what, act);
    }

    // Kept on the heap so its address can be given to the first connection's busy handler before
    // the store exists, and it stays the same when moved in.
    std::unique_ptr<std::atomic<bool>> stopped_;
    // Destroyed before stopped_, so no connection outlives the flag its busy handler reads.
    ConnectionPool<SqliteConnection> pool_;
    std::timed_mutex writer_;
};

}  // namespace

// Opens and sets up the first connection before making the store. A file that cannot be opened,
// cannot use WAL, or fails its schema update gives nullptr here, not an error on the first
// request.
std::unique_ptr<ScoreStore> OpenSqliteStore(const std::string& path)
{
    auto stopped = std::make_unique<std::atomic<bool>>(false);
    std::unique_ptr<SqliteConnection> first = OpenConnection(path, true, stopped.get());
    if (!first) return nullptr;
    return std::make_unique<SqliteStore>(path, std::move(first), std::move(stopped));
}
