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

// Whether an entry's score is proved by its game's recording.
enum class ProofState : int {
    Unproved = 0,  // no proof came with it (or its rules cannot be replayed here)
    Pending = 1,   // its proof waits for its replay
    Proved = 2,    // its proof replayed to exactly this score, round and stamp
};

struct ScoreEntry {
    int64_t id = 0;
    std::string name;     // UTF-8, already checked
    int32_t score = 0;
    int32_t round = 0;
    int32_t stamp = 0;    // the game's stamp: with the score it names one game
    bool ranked = true;   // false for a game that cannot be checked
    int64_t created = 0;  // seconds since 1970, UTC
    ProofState proof = ProofState::Unproved;
    std::string proofId;  // the proof it was registered with, or empty
};

// Where a proof stands.
enum class ProofStatus : int {
    Queued = 0,      // waits for its replay
    Replaying = 1,   // a server replays it (since `taken`)
    Replayed = 2,    // played to its end: the verdict lists its games' end screens
    Refused = 3,     // could not be played (damaged, too long, over its budget): the verdict says why
    OtherRules = 4,  // played by a version of the game this server cannot replay: the verdict says which
};

struct ProofRecord {
    std::string id;
    std::string client;   // who sent it: the key the queue shares turns by
    ProofStatus status = ProofStatus::Queued;
    std::string verdict;  // the checker's lines, or why it was not played
    bool bound = false;   // a registration took it: it proves that game alone
    int32_t boundStamp = 0;
    int32_t boundScore = 0;
    int64_t created = 0;
};

enum class ProofAdd {
    Added,
    Known,       // a proof of the same text is stored already
    QueueFull,   // the queue holds its limit
    ClientFull,  // the sender has its limit queued
    Failed,
};

enum class ProofBind {
    Bound,      // the proof backs this game (now, or it did already)
    OtherGame,  // it backs another game
    Missing,    // no such proof
    Failed,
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
    // The `limit` best ranked entries whose score is proved (or, with
    // `proved` false, the ranked ones not proved yet, shown apart): highest
    // score first, then the earlier.
    virtual bool Top(int limit, bool proved, std::vector<ScoreEntry>* out) = 0;
    // How many ranked entries of the same kind (proved or not) have a higher
    // score than `score`, counted up to kRankCountCap at most, so that the
    // answer takes the same short time however large the table.
    virtual bool CountBetter(int32_t score, bool proved, int64_t* count) = 0;
    // How many entries there are, ranked or not.
    virtual bool CountAll(int64_t* count) = 0;

    // Proofs (score/Proof.h), kept by their id. A proof's body is the gzip
    // stream as it was sent.
    // Stores a proof and queues it for its replay, unless `queueLimit`
    // proofs are queued or replaying, or `clientLimit` of them came from
    // `client`. Its turn in the queue comes after the client's own earlier
    // ones, so that no client's flood holds up another's first proof. A
    // proof whose status is already known (`status` not Queued: its rules
    // cannot be replayed here) is stored without a turn.
    virtual ProofAdd AddProof(const std::string& id, const std::string& body, const std::string& client,
                              ProofStatus status, const std::string& verdict, int64_t now, int queueLimit,
                              int clientLimit) = 0;
    virtual bool FindProof(const std::string& id, ProofRecord* out, bool* found) = 0;
    virtual bool ProofBody(const std::string& id, std::string* body, bool* found) = 0;
    // Takes the proof whose turn is next for its replay (Replaying from
    // `now`), also one that has been Replaying since before `staleBefore`
    // (its server ended meanwhile). With several servers on one database,
    // each proof is taken by one of them. `*taken` says whether there was one.
    virtual bool TakeProof(int64_t now, int64_t staleBefore, ProofRecord* out, std::string* body, bool* taken) = 0;
    // Stores the replay's verdict.
    virtual bool FinishProof(const std::string& id, ProofStatus status, const std::string& verdict) = 0;
    // Makes the proof back the game of `stamp` and `score`, unless it backs
    // another game already: one proof proves one registration.
    virtual ProofBind BindProof(const std::string& id, int32_t stamp, int32_t score) = 0;
    // The entries registered with this proof.
    virtual bool EntriesOfProof(const std::string& id, std::vector<ScoreEntry>* out) = 0;
    virtual bool SetEntryProof(int64_t entryId, ProofState state) = 0;
    // `*removed` says whether the entry was there to remove.
    virtual bool RemoveEntry(int64_t entryId, bool* removed) = 0;
    // Proofs queued or replaying now.
    virtual bool QueuedProofs(int64_t* count) = 0;
    // True when other servers may add to the queue (a shared database):
    // then the queue is looked at now and then, not only when told.
    virtual bool SharedQueue() const { return false; }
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
