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
constexpr int kBusyTimeoutMs = 4000;
constexpr int kBusyStepMs = 10;
// The version of the table's layout, kept in PRAGMA user_version: a file at
// this version is used as it is, with no statement that changes the schema.
// 0 is a file made before versions were kept, or a new one.
constexpr int kSchemaVersion = 1;
// Enough for every thread of the server to read at once.
constexpr size_t kMaxConnections = 16;

// The table's columns, shared by the schema and the migration below.
#define LILY_SCORES_COLUMNS                                                                        \
    "(id INTEGER PRIMARY KEY, stamp INTEGER NOT NULL, score INTEGER NOT NULL, round INTEGER NOT NULL," \
    " name TEXT NOT NULL, ranked INTEGER NOT NULL, created INTEGER NOT NULL);"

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

const char* const kAdd =
    "INSERT INTO scores (stamp, score, round, name, ranked, created) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"
    " ON CONFLICT (stamp, score, ranked) DO NOTHING";
const char* const kFind =
    "SELECT id, name, score, round, stamp, created FROM scores WHERE stamp = ?1 AND score = ?2 AND ranked = ?3";
const char* const kTop =
    "SELECT id, name, score, round, stamp, created FROM scores WHERE ranked = 1"
    " ORDER BY score DESC, created, id LIMIT ?1";
// Walks the ranking index from the top and stops at the cap.
const char* const kBetter =
    "SELECT count(*) FROM (SELECT 1 FROM scores WHERE ranked = 1 AND score > ?1"
    " ORDER BY score DESC LIMIT ?2)";
const char* const kAll = "SELECT count(*) FROM scores";

struct SqliteConnection {
    sqlite3* db = nullptr;
    sqlite3_stmt* add = nullptr;
    sqlite3_stmt* find = nullptr;
    sqlite3_stmt* top = nullptr;
    sqlite3_stmt* better = nullptr;
    sqlite3_stmt* all = nullptr;

    ~SqliteConnection()
    {
        for (sqlite3_stmt* statement : {add, find, top, better, all}) sqlite3_finalize(statement);
        sqlite3_close_v2(db);
    }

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
    if (static_cast<const std::atomic<bool>*>(stopped)->load() || count * kBusyStepMs >= kBusyTimeoutMs) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(kBusyStepMs));
    return 1;
}

// Resets a statement and drops its bindings when a run ends, however it ends.
class StatementRun {
public:
    explicit StatementRun(sqlite3_stmt* statement) : statement_(statement) {}
    ~StatementRun()
    {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    StatementRun(const StatementRun&) = delete;
    StatementRun& operator=(const StatementRun&) = delete;

private:
    sqlite3_stmt* statement_;
};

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
    bool ok = sqlite3_step(statement) == SQLITE_ROW;
    if (ok) {
        const unsigned char* text = sqlite3_column_text(statement, 0);
        std::snprintf(out, size, "%s", text ? reinterpret_cast<const char*>(text) : "");
    }
    sqlite3_finalize(statement);
    return ok || connection.Fail(sql);
}

// Brings the table to kSchemaVersion when the file is older.
bool UpdateSchema(SqliteConnection& connection)
{
    char version[16] = "";
    if (!PragmaText(connection, "PRAGMA user_version", version, sizeof version)) return false;
    if (std::atoi(version) == kSchemaVersion) return true;
    if (!Execute(connection, "BEGIN IMMEDIATE", "schema")) return false;
    char table[8] = "";
    bool done = PragmaText(connection, "PRAGMA user_version", version, sizeof version);
    if (done && std::atoi(version) != kSchemaVersion) {
        done = PragmaText(connection, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'scores'",
                          table, sizeof table) &&
               (std::strcmp(table, "0") == 0 || Execute(connection, kMigration, "making the table over")) &&
               Execute(connection, kSchema, "schema") &&
               Execute(connection, ("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str(), "schema");
    }
    if (done && Execute(connection, "COMMIT", "schema")) return true;
    Execute(connection, "ROLLBACK", "schema");
    return false;
}

std::unique_ptr<SqliteConnection> OpenConnection(const std::string& path, bool first, const std::atomic<bool>* stopped)
{
    auto connection = std::make_unique<SqliteConnection>();
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &connection->db, flags, nullptr) != SQLITE_OK) {
        connection->Fail(path.c_str());
        return nullptr;
    }
    sqlite3_extended_result_codes(connection->db, 1);
    sqlite3_busy_handler(connection->db, BusyWait, const_cast<std::atomic<bool>*>(stopped));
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
    struct {
        const char* sql;
        sqlite3_stmt** statement;
    } statements[] = {
        {kAdd, &connection->add}, {kFind, &connection->find}, {kTop, &connection->top}, {kBetter, &connection->better}, {kAll, &connection->all}};
    for (auto& s : statements) {
        if (sqlite3_prepare_v3(connection->db, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.statement, nullptr) != SQLITE_OK) {
            connection->Fail("prepare");
            return nullptr;
        }
    }
    return connection;
}

// A row of id, name, score, round, stamp, created.
ScoreEntry ReadEntry(sqlite3_stmt* statement)
{
    ScoreEntry entry;
    entry.id = sqlite3_column_int64(statement, 0);
    const unsigned char* name = sqlite3_column_text(statement, 1);
    entry.name.assign(name ? reinterpret_cast<const char*>(name) : "",
                      static_cast<size_t>(sqlite3_column_bytes(statement, 1)));
    entry.score = sqlite3_column_int(statement, 2);
    entry.round = sqlite3_column_int(statement, 3);
    entry.stamp = sqlite3_column_int(statement, 4);
    entry.created = sqlite3_column_int64(statement, 5);
    return entry;
}

bool CountOne(SqliteConnection& connection, sqlite3_stmt* statement, int64_t* count)
{
    StatementRun run(statement);
    if (sqlite3_step(statement) != SQLITE_ROW) return connection.Fail("count");
    *count = sqlite3_column_int64(statement, 0);
    return true;
}

class SqliteStore final : public ScoreStore {
public:
    SqliteStore(const std::string& path, std::unique_ptr<SqliteConnection> first,
                std::unique_ptr<std::atomic<bool>> stopped)
        : stopped_(std::move(stopped)),
          pool_([path, stopped = stopped_.get()] { return OpenConnection(path, false, stopped); }, kMaxConnections)
    {
        pool_.Keep(std::move(first));
    }

    StoreResult Add(ScoreEntry* entry) override
    {
        // SQLite lets one writer in at a time and makes the others sleep and
        // retry; waiting here instead lets each go the moment the last is done.
        std::unique_lock<std::timed_mutex> oneWriter(writer_, kWriterWait);
        if (!oneWriter) {
            TheLog().Refusal("the table", "writer", "SQLite, add: the other writers took too long");
            return StoreResult::Failed;
        }
        BorrowedConnection<SqliteConnection> connection(pool_);
        if (!connection) return StoreResult::Failed;
        sqlite3_stmt* add = connection->add;
        StatementRun run(add);
        sqlite3_bind_int(add, 1, entry->stamp);
        sqlite3_bind_int(add, 2, entry->score);
        sqlite3_bind_int(add, 3, entry->round);
        sqlite3_bind_text(add, 4, entry->name.data(), static_cast<int>(entry->name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(add, 5, entry->ranked ? 1 : 0);
        sqlite3_bind_int64(add, 6, entry->created);
        if (sqlite3_step(add) != SQLITE_DONE) {
            connection.MarkBroken();
            connection->Fail("add");
            return StoreResult::Failed;
        }
        if (sqlite3_changes(connection->db) == 0) return StoreResult::Duplicate;
        entry->id = sqlite3_last_insert_rowid(connection->db);
        return StoreResult::Added;
    }

    bool Top(int limit, std::vector<ScoreEntry>* out) override
    {
        out->clear();
        BorrowedConnection<SqliteConnection> connection(pool_);
        if (!connection) return false;
        sqlite3_stmt* top = connection->top;
        StatementRun run(top);
        sqlite3_bind_int(top, 1, limit);
        int step;
        while ((step = sqlite3_step(top)) == SQLITE_ROW) out->push_back(ReadEntry(top));
        if (step == SQLITE_DONE) return true;
        connection.MarkBroken();
        out->clear();
        return connection->Fail("top");
    }

    bool Find(int32_t stamp, int32_t score, bool ranked, ScoreEntry* out, bool* found) override
    {
        BorrowedConnection<SqliteConnection> connection(pool_);
        if (!connection) return false;
        sqlite3_stmt* find = connection->find;
        StatementRun run(find);
        sqlite3_bind_int(find, 1, stamp);
        sqlite3_bind_int(find, 2, score);
        sqlite3_bind_int(find, 3, ranked ? 1 : 0);
        int step = sqlite3_step(find);
        *found = step == SQLITE_ROW;
        if (*found) {
            *out = ReadEntry(find);
            out->ranked = ranked;
            return true;
        }
        if (step == SQLITE_DONE) return true;
        connection.MarkBroken();
        return connection->Fail("find");
    }

    bool CountBetter(int32_t score, int64_t* count) override
    {
        BorrowedConnection<SqliteConnection> connection(pool_);
        if (!connection) return false;
        sqlite3_bind_int(connection->better, 1, score);
        sqlite3_bind_int64(connection->better, 2, kRankCountCap);
        if (CountOne(*connection, connection->better, count)) return true;
        connection.MarkBroken();
        return false;
    }

    bool CountAll(int64_t* count) override
    {
        BorrowedConnection<SqliteConnection> connection(pool_);
        if (!connection) return false;
        if (CountOne(*connection, connection->all, count)) return true;
        connection.MarkBroken();
        return false;
    }

    void Stop() override
    {
        stopped_->store(true);
        pool_.Stop();
        pool_.ForEachLent([](SqliteConnection& connection) { sqlite3_interrupt(connection.db); });
    }

private:
    std::unique_ptr<std::atomic<bool>> stopped_;
    ConnectionPool<SqliteConnection> pool_;
    std::timed_mutex writer_;
};

}  // namespace

std::unique_ptr<ScoreStore> OpenSqliteStore(const std::string& path)
{
    auto stopped = std::make_unique<std::atomic<bool>>(false);
    std::unique_ptr<SqliteConnection> first = OpenConnection(path, true, stopped.get());
    if (!first) return nullptr;
    return std::make_unique<SqliteStore>(path, std::move(first), std::move(stopped));
}
