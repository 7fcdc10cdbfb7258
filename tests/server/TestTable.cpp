/*
 * Gives each server test its own database. It is either a fresh SQLite file in a temporary folder
 * named by process and counter, removed afterwards, or the PostgreSQL database named by
 * LILYSCORES_TEST_DB with its tables dropped. OtherConnection opens a second connection to the
 * same place, so a test can hold a write transaction open beside the server's until Release rolls
 * it back.
 */
#include "tests/server/TestTable.h"

#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>

#ifdef LILYSCORES_WITH_POSTGRES
#include <libpq-fe.h>
#endif

namespace {

// Together with the pid, this counter keeps every folder name distinct, even for tables made at
// once on several threads.
std::atomic<int> gTables{0};

}  // namespace

TestTable::TestTable()
{
    const char* configured = std::getenv("LILYSCORES_TEST_DB");
    if (configured && IsPostgresAddress(configured)) {
        where_ = configured;
        // Drops the three tables any earlier run left, so the test starts empty.
        OtherConnection(where_).Run("DROP TABLE IF EXISTS scores; DROP TABLE IF EXISTS proofs;"
                                    " DROP TABLE IF EXISTS lilyfling_schema");
        return;
    }
    folder_ = (std::filesystem::temp_directory_path() /
               ("lily-scores-" + std::to_string(getpid()) + "-" + std::to_string(gTables++)))
                  .string();
    // Clears a folder left by an earlier process that had the same pid.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    where_ = folder_ + "/scores.sqlite";
}

TestTable::~TestTable()
{
    if (!folder_.empty()) {
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(folder_, ignored);
    }
}

OtherConnection::OtherConnection(const std::string& where) : postgres_(IsPostgresAddress(where))
{
    if (postgres_) {
#ifdef LILYSCORES_WITH_POSTGRES
        handle_ = PQconnectdb(where.c_str());
        // Discards server notices, such as those that DROP TABLE IF EXISTS gives for a missing
        // table.
        PQsetNoticeProcessor(static_cast<PGconn*>(handle_), [](void*, const char*) {}, nullptr);
#endif
    } else {
        sqlite3* db = nullptr;
        sqlite3_open_v2(where.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        handle_ = db;
    }
}

OtherConnection::~OtherConnection()
{
    if (!postgres_) sqlite3_close_v2(static_cast<sqlite3*>(handle_));
#ifdef LILYSCORES_WITH_POSTGRES
    else PQfinish(static_cast<PGconn*>(handle_));
#endif
}

bool OtherConnection::Run(const char* sql)
{
    if (postgres_) {
#ifndef LILYSCORES_WITH_POSTGRES
        error_ = "built without PostgreSQL";
        return false;
#else
        PGconn* conn = static_cast<PGconn*>(handle_);
        PGresult* result = PQexec(conn, sql);
        bool ok = PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
        if (!ok) error_ = PQerrorMessage(conn);
        PQclear(result);
        return ok;
#endif
    }
    sqlite3* db = static_cast<sqlite3*>(handle_);
    char* message = nullptr;
    bool ok = sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK;
    if (!ok) error_ = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    return ok;
}

bool OtherConnection::HoldWrite(int stamp, int score)
{
    std::string values = " VALUES (" + std::to_string(stamp) + ", " + std::to_string(score) + ", 1, 'held', ";
    if (postgres_) {
        return Run(("BEGIN; INSERT INTO scores (stamp, score, round, name, ranked, created)" + values + "true, 0)")
                       .c_str());
    }
    // BEGIN IMMEDIATE takes SQLite's write lock at once rather than at the insert. The transaction
    // stays open until Release.
    return Run(("BEGIN IMMEDIATE; INSERT INTO scores (stamp, score, round, name, ranked, created)" + values + "1, 0)")
                   .c_str());
}
