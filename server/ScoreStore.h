#pragma once
// Where the high-score table lives: an SQLite file on this machine or a
// PostgreSQL database that several servers share. The handlers see only this
// interface. Every operation may be called from several threads at once;
// each returns false (or StoreResult::Failed) after writing the reason to
// stderr, and leaves the table as it was.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr int64_t kRankCountCap = 1000;

struct ScoreEntry {
    int64_t id = 0;
    std::string name;     // UTF-8, already checked
    int32_t score = 0;
    int32_t round = 0;
    int32_t stamp = 0;    // the game's stamp: with the score it names one game
    bool ranked = true;   // false for a game that cannot be checked
    int64_t created = 0;  // seconds since 1970, UTC
};

enum class StoreResult {
    Added,
    Duplicate,  // this game (stamp, score, ranked or not) is on the table already
    Failed,
};

class ScoreStore {
public:
    virtual ~ScoreStore() = default;

    // Stores the entry unless one with the same stamp, score and rankedness
    // exists; sets entry->id when it was added. An unranked entry never keeps
    // the ranked one of the same game out.
    virtual StoreResult Add(ScoreEntry* entry) = 0;
    // The entry of this game, if it is stored: `*found` says whether it is.
    virtual bool Find(int32_t stamp, int32_t score, bool ranked, ScoreEntry* out, bool* found) = 0;
    // The `limit` best ranked entries: highest score first, then the earlier.
    virtual bool Top(int limit, std::vector<ScoreEntry>* out) = 0;
    // How many ranked entries have a higher score than `score`, counted up to
    // kRankCountCap at most, so that the answer takes the same short time
    // however large the table.
    virtual bool CountBetter(int32_t score, int64_t* count) = 0;
    // How many entries there are, ranked or not.
    virtual bool CountAll(int64_t* count) = 0;
    // For the end of the program: cancels the statements under way and ends
    // every wait for the table; every operation fails at once from now on.
    virtual void Stop() {}
};

// True when `where` names a PostgreSQL database rather than a file.
bool IsPostgresAddress(const std::string& where);

// Opens (and creates when needed) the table at `where`: a file name, or a
// "postgresql://" or "postgres://" connection address. Null, with the reason
// on stderr, when it cannot.
std::unique_ptr<ScoreStore> OpenScoreStore(const std::string& where);

std::unique_ptr<ScoreStore> OpenSqliteStore(const std::string& path);
std::unique_ptr<ScoreStore> OpenPostgresStore(const std::string& address);
