#pragma once
// The proofs' referee: a fixed number of workers take the queued proofs in
// turn (server/ScoreStore.h), replay each with the checker under its limits
// (server/ProofCheck.h), keep the verdict, and settle every registration
// that named the proof: proved when a game in the replay reached its end
// screen with exactly the registered score, round and stamp (and the hidden
// figure's mark as its checks say), otherwise removed, with one line in the
// log. A registration whose proof is still queued stays pending until then.
#include "server/ProofCheck.h"
#include "server/Registration.h"
#include "server/ScoreStore.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Proofs queued or replaying at once, from all clients and from one client
// (an IPv4 address, an IPv6 /64); past either the upload is answered 503 or
// 429 with Retry-After.
constexpr int kProofQueueLimit = 256;
constexpr int kProofsPerClient = 8;
// A proof a server has been replaying for longer than this is taken again
// (that server has ended); well past the longest replay.
constexpr int kStaleReplaySeconds = 300;

struct ProofSettings {
    std::string checker;  // the checker program; empty: no proof can be replayed
    int workers = 2;
    ProofCheckLimits limits;
    // Registrations whose score is not proved are refused instead of being
    // shown apart.
    bool requireProof = false;
    bool logRefusals = true;
};

// What a replayed proof says about one claimed game.
enum class ProofJudgement {
    Waiting,     // not replayed yet
    Proved,      // a game in it reached its end screen with exactly this score, round and stamp
    Refused,     // it does not reach the claim, or could not be played: `reason` says which
    OtherRules,  // played by a version of the game this server cannot replay: `reason` says which
};

// Judges `proof` for the game `claim` names.
ProofJudgement JudgeProof(const ProofRecord& proof, const Registration& claim, std::string* reason);

// The claim an entry makes, as a registration.
Registration ClaimOf(const ScoreEntry& entry);

class ProofReferee {
public:
    ProofReferee(ScoreStore& store, ProofSettings settings);
    ~ProofReferee();
    ProofReferee(const ProofReferee&) = delete;
    ProofReferee& operator=(const ProofReferee&) = delete;

    // Starts the workers; false (and nothing started) without a checker.
    bool Start();
    // Kills the replays under way (their proofs wait for the next start) and
    // ends the workers.
    void Stop();
    // A proof was queued here: a worker takes it now.
    void Wake();
    bool CanReplay() const { return !settings_.checker.empty(); }
    const ProofSettings& Settings() const { return settings_; }

    // Settles every entry registered with proof `id`, once it has a verdict.
    // Safe to call more than once and from any thread.
    void Settle(const std::string& id);

    // Proofs replayed since the start, and what they cost.
    struct Figures {
        uint64_t replayed = 0;
        double cpuSeconds = 0;
        double playedMinutes = 0;
    };
    Figures Replayed() const;

private:
    void Work();

    ScoreStore& store_;
    const ProofSettings settings_;
    std::vector<std::thread> workers_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    uint64_t wakes_ = 0;
    Figures figures_;
};
