/*
 * Keeps score entries and proofs in two vectors that are scanned linearly. Every query reports
 * success, so the store never fails. Add checks a proved entry against the proof table, which
 * BindProof fills. AddProof, TakeProof and FinishProof move a proof from Queued to Replaying to a
 * final status. KeepSmall is meant to be called between runs.
 */
#pragma once
// The score table in memory for the fuzz targets of the score server: the
// same answers as the real stores, and an abort for anything the server
// should never have asked to store.
#include "server/ScoreStore.h"

#include <cstdlib>
#include <string>
#include <vector>

class MemoryStore final : public ScoreStore {
public:
    StoreResult Add(ScoreEntry* entry) override
    {
        // The duplicate check runs before the abort checks, so a repeat of a stored game returns
        // Duplicate without being validated again.
        for (const ScoreEntry& e : entries_) {
            if (e.stamp == entry->stamp && e.score == entry->score && e.ranked == entry->ranked) {
                return StoreResult::Duplicate;
            }
        }
        // Aborts on an empty name, a name over 80 characters, a stamp below 1 or a negative score.
        if (entry->name.empty() || entry->name.size() > 80 || entry->stamp < 1 || entry->score < 0) std::abort();
        // A proved entry names the proof that proved it, and that proof backs this game.
        if (entry->proof == ProofState::Proved) {
            const Proof* proof = FindOne(entry->proofId);
            if (!proof || !proof->record.bound || proof->record.boundStamp != entry->stamp) std::abort();
        }
        // Ids start at 1 and only grow. The id is also written back into the caller's entry.
        entry->id = ++lastId_;
        entries_.push_back(*entry);
        return StoreResult::Added;
    }
    bool Find(int32_t stamp, int32_t score, bool ranked, ScoreEntry* out, bool* found) override
    {
        *found = false;
        for (const ScoreEntry& e : entries_) {
            // With several matches, the last one stored wins.
            if (e.stamp == stamp && e.score == score && e.ranked == ranked) *out = e, *found = true;
        }
        return true;
    }
    bool Top(int limit, bool proved, std::vector<ScoreEntry>* out) override
    {
        out->clear();
        for (const ScoreEntry& e : entries_) {
            // Takes the first limit matches in the order they were stored, with no sorting by
            // score.
            if (e.ranked && (e.proof == ProofState::Proved) == proved && static_cast<int>(out->size()) < limit)
                out->push_back(e);
        }
        return true;
    }
    bool CountBetter(int32_t score, bool proved, int64_t* count) override
    {
        *count = 0;
        for (const ScoreEntry& e : entries_)
            *count += e.ranked && (e.proof == ProofState::Proved) == proved && e.score > score && *count < kRankCountCap;
        return true;
    }
    bool CountAll(int64_t* count) override
    {
        *count = static_cast<int64_t>(entries_.size());
        return true;
    }

    ProofAdd AddProof(const std::string& id, const std::string& body, const std::string& client, ProofStatus status,
                      const std::string& verdict, int64_t now, int queueLimit, int clientLimit) override
    {
        // A known id returns Known before any limit check, and the stored body is left unchanged.
        if (FindOne(id)) return ProofAdd::Known;
        int64_t queued = 0, fromClient = 0;
        for (const Proof& p : proofs_) {
            // Only Queued and Replaying proofs count toward the limits.
            const bool waiting = p.record.status == ProofStatus::Queued || p.record.status == ProofStatus::Replaying;
            queued += waiting;
            fromClient += waiting && p.record.client == client;
        }
        // The limits apply only when adding a Queued proof, and the queue limit is checked first.
        // For example, with queueLimit 2 and two proofs waiting, the result is QueueFull.
        if (status == ProofStatus::Queued && queued >= queueLimit) return ProofAdd::QueueFull;
        if (status == ProofStatus::Queued && fromClient >= clientLimit) return ProofAdd::ClientFull;
        Proof proof;
        proof.record.id = id;
        proof.record.client = client;
        proof.record.status = status;
        proof.record.verdict = verdict;
        proof.record.created = now;
        proof.body = body;
        proofs_.push_back(proof);
        return ProofAdd::Added;
    }
    bool FindProof(const std::string& id, ProofRecord* out, bool* found) override
    {
        const Proof* proof = FindOne(id);
        *found = proof != nullptr;
        if (proof) *out = proof->record;
        return true;
    }
    bool ProofBody(const std::string& id, std::string* body, bool* found) override
    {
        const Proof* proof = FindOne(id);
        *found = proof != nullptr;
        if (proof) *body = proof->body;
        return true;
    }
    // Both time arguments are ignored. The first Queued proof in insertion order is taken and
    // marked Replaying.
    bool TakeProof(int64_t, int64_t, ProofRecord* out, std::string* body, bool* taken) override
    {
        *taken = false;
        for (Proof& p : proofs_) {
            if (p.record.status != ProofStatus::Queued) continue;
            p.record.status = ProofStatus::Replaying;
            *out = p.record;
            *body = p.body;
            *taken = true;
            break;
        }
        return true;
    }
    bool FinishProof(const std::string& id, ProofStatus status, const std::string& verdict) override
    {
        Proof* proof = FindOne(id);
        // An unknown id is silently skipped.
        if (proof) proof->record.status = status, proof->record.verdict = verdict;
        return true;
    }
    ProofBind BindProof(const std::string& id, int32_t stamp, int32_t score) override
    {
        Proof* proof = FindOne(id);
        if (!proof) return ProofBind::Missing;
        // Binding the same game again succeeds, but a different stamp or score is refused.
        if (proof->record.bound && (proof->record.boundStamp != stamp || proof->record.boundScore != score))
            return ProofBind::OtherGame;
        proof->record.bound = true;
        proof->record.boundStamp = stamp;
        proof->record.boundScore = score;
        return ProofBind::Bound;
    }
    bool EntriesOfProof(const std::string& id, std::vector<ScoreEntry>* out) override
    {
        out->clear();
        for (const ScoreEntry& e : entries_)
            if (e.proofId == id) out->push_back(e);
        return true;
    }
    bool SetEntryProof(int64_t entryId, ProofState state) override
    {
        for (ScoreEntry& e : entries_)
            if (e.id == entryId) e.proof = state;
        return true;
    }
    bool RemoveEntry(int64_t entryId, bool* removed) override
    {
        const size_t before = entries_.size();
        std::erase_if(entries_, [entryId](const ScoreEntry& e) { return e.id == entryId; });
        *removed = entries_.size() < before;
        return true;
    }
    bool QueuedProofs(int64_t* count) override
    {
        *count = 0;
        // Counts every status whose enum value is at most Replaying, so the enum's order decides
        // what counts here. AddProof counts only Queued and Replaying.
        for (const Proof& p : proofs_) *count += p.record.status <= ProofStatus::Replaying;
        return true;
    }

    // Proofs held now.
    size_t ProofCount() const { return proofs_.size(); }

    // Keeps the scans short over millions of runs.
    void KeepSmall()
    {
        // Each vector is emptied whole once past its threshold. lastId_ is kept, so new ids never
        // repeat old ones.
        if (entries_.size() > 1000) entries_.clear();
        if (proofs_.size() > 300) proofs_.clear();
    }

private:
    struct Proof {
        ProofRecord record;
        std::string body;
    };

    // The pointer points into proofs_ and is invalidated by the push_back in AddProof.
    Proof* FindOne(const std::string& id)
    {
        for (Proof& p : proofs_)
            if (p.record.id == id) return &p;
        return nullptr;
    }

    std::vector<ScoreEntry> entries_;
    std::vector<Proof> proofs_;
    int64_t lastId_ = 0;
};
