/*
 * Holds the function that supplies the game's proof recording, and uploads a compressed recording
 * to a server's /proofs address, giving back the id it is stored under. SendProof makes at most
 * two posts inside one overall deadline of kProofSendMs, and each post is given only the time
 * still left.
 */
#include "web/ProofUpload.h"

#include <chrono>
#include <thread>

#include "base/Diagnostics.h"
#include "platform/net/HttpPost.h"
#include "score/Proof.h"

namespace {

std::string (*gSource)() = nullptr;

// The id and a line ending: nothing a server of ours answers is longer.
constexpr size_t kLargestAnswer = 256;
// A wait the server asks for that is longer than this is not waited for.
constexpr int kLongestRetryWaitS = 3;

}  // namespace

void SetGameProofSource(std::string (*source)()) { gSource = source; }

// Without a source set, the proof is an empty string.
std::string TakeGameProof() { return gSource ? gSource() : std::string(); }

bool SendProof(const std::string& server, const std::string& recording, std::string* id)
{
    std::string gzip;
    if (!CompressProof(recording, &gzip)) {
        DebugLog("Proof: %zu bytes of recording do not fit the %zu KB a proof may have; the score goes unproved.\n",
                 recording.size(), kMaxProofBytes / 1024);
        return false;
    }
    const std::string url = server + "/proofs";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kProofSendMs);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        HttpPostAnswer answer;
        // A post that gets no answer at all ends the send without a second attempt.
        if (!HttpPost(url, "application/gzip", gzip, static_cast<int>(left), kLargestAnswer, &answer)) {
            DebugLog("Proof: %s did not answer: %s.\n", url.c_str(), answer.problem.c_str());
            return false;
        }
        std::string body = answer.body;
        while (!body.empty() && (body.back() == '\n' || body.back() == '\r')) body.pop_back();
        // Success needs both status 201 and a body that IsProofId accepts once its line endings
        // are removed.
        if (answer.status == 201 && IsProofId(body)) {
            DebugLog("Proof: %zu bytes (%zu of recording) taken as %s.\n", gzip.size(), recording.size(),
                     body.c_str());
            *id = body;
            return true;
        }
        DebugLog("Proof: %s answered %ld.\n", url.c_str(), answer.status);
        const bool busy = answer.status == 503 || answer.status == 429;
        // Only a 503 or 429 with a retry wait of 0 to 3 seconds leads to the second attempt, and a
        // wait of 0 retries at once.
        if (!busy || answer.retryAfter < 0 || answer.retryAfter > kLongestRetryWaitS) return false;
        std::this_thread::sleep_for(std::chrono::seconds(answer.retryAfter));
    }
    return false;
}

// The id is joined with '&', so `page` must already carry a query.
std::string WithProof(const std::string& page, const std::string& id) { return page + "&proof=" + id; }
