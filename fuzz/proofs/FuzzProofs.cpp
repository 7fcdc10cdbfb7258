// Feeds arbitrary uploads to the score server's proof path (POST /proofs)
// as the HTTP layer hands them over, the table in memory: the first byte
// chooses whether the rest is sent as it is or gzip-compressed first (so
// that the recording's text is fuzzed too). Whatever comes in, the answer
// is one of the upload's statuses; a proof is stored only with a 201 whose
// body is its id, the SHA-256 of the text it inflates to, and nothing else
// is stored; the queue holds no more than its limits. Then the text stands
// in for a replay's verdict, which is judged against claims of its own
// games and of others: only an exact claim is proved.
#include "fuzz/common/MemoryStore.h"
#include "score/Proof.h"
#include "server/ProofCheck.h"
#include "server/Proofs.h"
#include "server/ScoreServer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool UploadStatus(int status)
{
    for (int known : {201, 400, 413, 429, 503}) {
        if (status == known) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string body = rest;
    if ((data[0] & 1) && !CompressProof(rest, &body)) return 0;

    static MemoryStore store;
    static ProofReferee referee(store, [] {
        ProofSettings settings;
        // Never started: the proofs stay in the queue, which is what is fuzzed.
        settings.checker = "/nonexistent/lilyfling-proof-check";
        settings.workers = 0;
        settings.logRefusals = false;
        return settings;
    }());
    static ScoreService service(store, [] {
        ScoreServiceSettings settings;
        ParseScoreKey("000102030405060708090a0b0c0d0e0f", &settings.key);
        settings.triesPerMinute = 1000000;
        settings.logRefusals = false;
        return settings;
    }(), &referee);
    store.KeepSmall();

    HttpRequest request;
    request.method = "POST";
    request.target = kProofsPath;
    request.version = "HTTP/1.1";
    request.client = request.clientKey = "127.0.0." + std::to_string(data[0] >> 1);
    request.headers = {{"Host", "127.0.0.1:8650"}, {"Content-Length", std::to_string(body.size())}};
    request.headBytes = 0;
    request.body = body;
    const size_t before = store.ProofCount();
    HttpAnswer answer;
    if (!service.Screen(request, &answer)) {
        if (body.size() > service.BodyLimit(request)) std::abort();
        answer = service.Answer(request);
    }
    if (!UploadStatus(answer.status)) std::abort();
    int64_t queued = 0;
    store.QueuedProofs(&queued);
    if (queued > kProofQueueLimit) std::abort();
    if (answer.status != 201) {
        if (store.ProofCount() != before) std::abort();
        return 0;
    }
    std::string text;
    if (!IsProofId(answer.body) || InflateProof(body, &text) != ProofRead::Ok || answer.body != ProofIdOf(text))
        std::abort();
    ProofRecord proof;
    bool found = false;
    if (!store.FindProof(answer.body, &proof, &found) || !found) std::abort();

    // The text as a verdict: each of its games is proved by it exactly, and
    // a claim one point off is not.
    proof.status = ProofStatus::Replayed;
    proof.verdict = text;
    (void)VerdictRules(text);
    for (const ProvedGame& game : VerdictGames(text)) {
        Registration claim;
        claim.score = game.score;
        claim.round = game.round;
        claim.stamp = game.stamp;
        claim.ranked = !game.cheatMark;
        std::string reason;
        if (JudgeProof(proof, claim, &reason) != ProofJudgement::Proved) std::abort();
        claim.score = game.score == INT32_MAX ? game.score - 1 : game.score + 1;
        bool listed = false;
        for (const ProvedGame& other : VerdictGames(text))
            listed = listed || (other.score == claim.score && other.round == claim.round &&
                                other.stamp == claim.stamp && other.cheatMark == game.cheatMark);
        if (!listed && JudgeProof(proof, claim, &reason) != ProofJudgement::Refused) std::abort();
        if (!listed && reason.empty()) std::abort();
    }
    return 0;
}
