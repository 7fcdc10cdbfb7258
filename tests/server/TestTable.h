#pragma once
// The table a server test runs against: a fresh SQLite file of its own, or,
// when LILYSCORES_TEST_DB names a PostgreSQL database (tests/server/
// with_postgres.sh sets it), that database with the table dropped first.
#include "server/ScoreStore.h"

#include <memory>
#include <string>

class TestTable {
public:
    TestTable();
    ~TestTable();
    TestTable(const TestTable&) = delete;
    TestTable& operator=(const TestTable&) = delete;

    const std::string& Where() const { return where_; }
    bool IsPostgres() const { return IsPostgresAddress(where_); }
    std::unique_ptr<ScoreStore> Open() const { return OpenScoreStore(where_); }

private:
    std::string where_;
    std::string folder_;
};

// A database connection of the test's own, beside the server's, to hold a
// write open while the server answers.
class OtherConnection {
public:
    explicit OtherConnection(const std::string& where);
    ~OtherConnection();
    OtherConnection(const OtherConnection&) = delete;
    OtherConnection& operator=(const OtherConnection&) = delete;

    // Runs statements without values; false (with the reason in `error`) on failure.
    bool Run(const char* sql);
    // Starts a transaction that registers the game of `stamp` and `score`
    // and keeps it open, as another server's registration under way would:
    // in SQLite every other writer waits for it, in PostgreSQL a writer of
    // the same game.
    bool HoldWrite(int stamp, int score);
    bool Release() { return Run("ROLLBACK"); }
    const std::string& Error() const { return error_; }

private:
    bool postgres_;
    void* handle_ = nullptr;
    std::string error_;
};
