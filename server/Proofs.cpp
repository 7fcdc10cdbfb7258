/*
 * Settles score registrations against replayed proofs. ProofReferee's worker threads loop: take a
 * proof from the store, run the checker, store the status and verdict, then Settle each entry of
 * that proof through JudgeProof, keeping, marking unproved or removing it. Workers share mutex_,
 * the wakes_ counter and stopping_ with Wake and Stop; stopping_ is also handed to RunProofCheck
 * so Stop kills a running replay. Start must come after construction; the destructor stops and
 * joins the workers.
 */
#include "server/Proofs.h"

#include "server/Log.h"

#include <chrono>
#include <ctime>

namespace {

int64_t Seconds()
{
    return static_cast<int64_t>(std::time(nullptr));
}

std::string Describe(const Registration& claim)
{
    return std::to_string(claim.score) + " in round " + std::to_string(claim.round);
}

}  // namespace

Registration ClaimOf(const ScoreEntry& entry)
{
    Registration claim;
    claim.score = entry.score;
    claim.round = entry.round;
    claim.stamp = entry.stamp;
    claim.ranked = entry.ranked;
    claim.proof = entry.proofId;
    return claim;
}

// Waiting and Proved leave `reason` untouched; only games with the claim's stamp are compared.
ProofJudgement JudgeProof(const ProofRecord& proof, const Registration& claim, std::string* reason)
{
    switch (proof.status) {
    case ProofStatus::Queued:
    case ProofStatus::Replaying:
        return ProofJudgement::Waiting;
    case ProofStatus::OtherRules:
        *reason = proof.verdict;
        return ProofJudgement::OtherRules;
    case ProofStatus::Refused:
        *reason = "its recording could not be played: " + proof.verdict;
        return ProofJudgement::Refused;
    case ProofStatus::Replayed:
        break;
    }
    const std::vector<ProvedGame> games = VerdictGames(proof.verdict);
    const ProvedGame* sameStamp = nullptr;
    for (const ProvedGame& game : games) {
        if (game.stamp != claim.stamp) continue;
        // A game with the hidden figure's mark sends no checks: it is the
        // unranked claim, and only that one, that its proof proves.
        if (game.score == claim.score && game.round == claim.round && game.cheatMark == !claim.ranked)
            return ProofJudgement::Proved;
        // Keeps the last same-stamp game that did not match, for the message below; a claim of
        // 1200 in round 3 against a game of 1100 in round 3 reads "replays to 1100 in round 3, not
        // 1200 in round 3".
        sameStamp = &game;
    }
    if (sameStamp) {
        *reason = "its recording replays to " + std::to_string(sameStamp->score) + " in round " +
                  std::to_string(sameStamp->round) + (sameStamp->cheatMark ? " with the hidden figure" : "") +
                  ", not " + Describe(claim) + (claim.ranked ? "" : " with the hidden figure");
    } else {
        *reason = "its recording replays to " + std::to_string(games.size()) +
                  (games.size() == 1 ? " game" : " games") + ", none of them this one (" + Describe(claim) + ")";
    }
    return ProofJudgement::Refused;
}

ProofReferee::ProofReferee(ScoreStore& store, ProofSettings settings) : store_(store), settings_(std::move(settings)) {}

ProofReferee::~ProofReferee()
{
    Stop();
}

bool ProofReferee::Start()
{
    // Returns false without starting anything when the checker cannot run or workers already
    // exist.
    if (!CanReplay() || !workers_.empty()) return false;
    for (int i = 0; i < settings_.workers; ++i) workers_.emplace_back([this] { Work(); });
    return true;
}

void ProofReferee::Stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex so a worker between testing its predicate and waiting cannot miss
        // it.
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
}

void ProofReferee::Wake()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A counter, not a flag: a Wake that lands while a worker is in TakeProof still differs
        // from that worker's snapshot, so it retries at once.
        ++wakes_;
    }
    wake_.notify_one();
}

ProofReferee::Figures ProofReferee::Replayed() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return figures_;
}

void ProofReferee::Work()
{
    // With other servers on the database the queue grows without a word to
    // this one: it looks again now and then while idle.
    const auto idleLook = std::chrono::seconds(1);
    while (!stopping_) {
        uint64_t wakes;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Snapshot taken before TakeProof, for comparison in the wait predicate below.
            wakes = wakes_;
        }
        ProofRecord job;
        std::string body;
        bool taken = false;
        const int64_t now = Seconds();
        if (!store_.TakeProof(now, now - kStaleReplaySeconds, &job, &body, &taken) || !taken) {
            std::unique_lock<std::mutex> lock(mutex_);
            const auto woken = [&] { return stopping_ || wakes_ != wakes; };
            // A shared queue can grow with no Wake here, so the wait times out after a second;
            // otherwise only Wake or Stop ends it.
            if (store_.SharedQueue()) wake_.wait_for(lock, idleLook, woken);
            else wake_.wait(lock, woken);
            continue;
        }
        ProofCheckResult result = RunProofCheck(settings_.checker, body, settings_.limits, &stopping_);
        if (result.status == ProofStatus::Queued) {
            // Not the proof's fault: it goes back to wait for its turn.
            store_.FinishProof(job.id, ProofStatus::Queued, "");
            // The five-second pause, which ignores Wake, keeps a checker that cannot run from
            // being retried in a tight loop.
            if (!stopping_) {
                TheLog().Refusal("the checker", "not run", "proofs: " + result.verdict + "; the proofs wait");
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait_for(lock, std::chrono::seconds(5), [this] { return stopping_.load(); });
            }
            continue;
        }
        store_.FinishProof(job.id, result.status, result.verdict);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Counted only for replays that reached a verdict; Queued results return above.
            ++figures_.replayed;
            figures_.cpuSeconds += result.cpuSeconds;
            figures_.playedMinutes += static_cast<double>(result.playedMs) / 60000.0;
        }
        Settle(job.id);
    }
}

// Reloads the proof from the store, and gives up quietly if it is missing or not yet final.
void ProofReferee::Settle(const std::string& id)
{
    ProofRecord proof;
    bool found = false;
    if (!store_.FindProof(id, &proof, &found) || !found) return;
    if (proof.status == ProofStatus::Queued || proof.status == ProofStatus::Replaying) return;
    std::vector<ScoreEntry> entries;
    if (!store_.EntriesOfProof(id, &entries)) return;
    for (const ScoreEntry& entry : entries) {
        std::string reason;
        const ProofJudgement judgement = JudgeProof(proof, ClaimOf(entry), &reason);
        if (judgement == ProofJudgement::Proved) {
            // Writes only when the state changes, so a second Settle of the same proof causes no
            // updates.
            if (entry.proof != ProofState::Proved) store_.SetEntryProof(entry.id, ProofState::Proved);
            continue;
        }
        // With proof not required, another rules version keeps the entry as Unproved; otherwise it
        // falls through to removal like a refusal.
        if (judgement == ProofJudgement::OtherRules && !settings_.requireProof) {
            if (entry.proof != ProofState::Unproved) store_.SetEntryProof(entry.id, ProofState::Unproved);
            continue;
        }
        bool removed = false;
        // Logs only entries that this call actually removed, and only when logging is on.
        if (!store_.RemoveEntry(entry.id, &removed) || !removed || !settings_.logRefusals) continue;
        TheLog().Refusal(proof.client, "403",
                         "refused " + proof.client + " 403: the registration of " + Describe(ClaimOf(entry)) +
                             " was taken off the table: " + reason);
    }
}
