// The proof's way to the score server: what the game POSTs, and what it
// makes of each answer, against a server on loopback that answers in turn
// from a list.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "score/Proof.h"
#include "tests/web/TestServer.h"
#include "web/ProofUpload.h"

namespace {

using Clock = std::chrono::steady_clock;

// The tests inflate what the server received and compare it with this text byte for byte, and they
// derive the expected id from it with ProofIdOf.
constexpr const char* kRecording =
    "lilyfling-recording 1\nseed 7\nscreen 800 600 24\nsound 1\nonline 0\nstart 10\nrules 1.0.0\nstep 15 40\nend 0\n";

// Answers each connection's request with the next of its replies.
class AnsweringServer {
public:
    // Binding port 0 lets the system choose a free loopback port, which getsockname reads back;
    // the thread starts last, so Run only ever sees a listener that is already bound and
    // listening.
    explicit AnsweringServer(std::vector<std::string> replies) : replies_(std::move(replies))
    {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 8);
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Run(); });
    }
    // Run checks stop_ after each 50 ms poll, so the join returns within about that time; the
    // listener is closed only after the join, so the thread never polls a closed descriptor.
    ~AnsweringServer()
    {
        stop_ = true;
        thread_.join();
        close(listener_);
    }

    int Port() const { return port_; }
    // Run appends from its own thread, so the list is copied out under the lock; each call returns
    // a fresh copy, and calling it twice, as the first test does, is fine.
    std::vector<std::string> Requests()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

private:
    // Connections are served one at a time in accept order, and each is read, recorded, answered
    // and closed before the next is accepted.
    void Run()
    {
        for (size_t next = 0; !stop_;) {
            pollfd ready{listener_, POLLIN, 0};
            if (poll(&ready, 1, 50) <= 0) continue;
            const int client = accept(listener_, nullptr, nullptr);
            if (client < 0) continue;
            std::string request = ReadRequest(client);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                requests_.push_back(request);
            }
            // The index stops at the last reply: with replies {503, 201}, the first connection
            // gets 503, and the second and any later ones get 201; a list of one reply answers
            // every connection alike.
            const std::string& reply = replies_[std::min(next++, replies_.size() - 1)];
            if (write(client, reply.data(), reply.size()) < 0) {
                // The client left: its problem.
            }
            // The replies say Connection: close and carry a Content-Length, so closing here ends
            // the client's read of the answer.
            close(client);
        }
    }

    // Reads until the blank line after the headers plus as many body bytes as Content-Length
    // names, until the client closes, or for at most 10 s: with the blank line at offset 100 and
    // Content-Length 50, it needs 154 bytes.
    static std::string ReadRequest(int client)
    {
        std::string request;
        char buffer[65536];
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < deadline) {
            const size_t head = request.find("\r\n\r\n");
            if (head != std::string::npos) {
                const size_t at = request.find("Content-Length: ");
                // Without a Content-Length header the body counts as empty, so a header-only
                // request is complete at its blank line.
                const size_t length = at == std::string::npos ? 0 : std::strtoul(request.c_str() + at + 16, nullptr, 10);
                if (request.size() >= head + 4 + length) break;
            }
            pollfd ready{client, POLLIN, 0};
            // The short poll lets the loop re-check the deadline while the client sends nothing.
            if (poll(&ready, 1, 100) <= 0) continue;
            const ssize_t got = read(client, buffer, sizeof buffer);
            if (got <= 0) break;
            request.append(buffer, static_cast<size_t>(got));
        }
        return request;
    }

    std::vector<std::string> replies_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::string> requests_;
};

// extra must end with its own CRLF, as the Retry-After headers passed here do; the body's length
// goes into Content-Length, so Reply("201 Created", "abc") declares 3.
std::string Reply(const std::string& status, const std::string& body, const std::string& extra = "")
{
    return "HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + extra + "\r\n" + body;
}

// Everything after the first blank line, or empty when there is none.
std::string Body(const std::string& request)
{
    const size_t head = request.find("\r\n\r\n");
    return head == std::string::npos ? "" : request.substr(head + 4);
}

// The address carries the path /lily, so the POST must go to /lily/proofs; WithProof appends the
// id as one more query parameter.
TEST(ProofUpload, TheRecordingGoesCompressedToProofsAndTheIdComesBack)
{
    const std::string id = ProofIdOf(kRecording);
    AnsweringServer server({Reply("201 Created", id)});
    std::string got;
    const std::string address = "http://127.0.0.1:" + std::to_string(server.Port()) + "/lily";
    ASSERT_TRUE(SendProof(address, kRecording, &got));
    EXPECT_EQ(got, id);
    ASSERT_EQ(server.Requests().size(), 1u);
    const std::string request = server.Requests()[0];
    EXPECT_EQ(request.rfind("POST /lily/proofs HTTP/1.1\r\n", 0), 0u) << request;
    EXPECT_NE(request.find("Content-Type: application/gzip\r\n"), std::string::npos) << request;
    EXPECT_EQ(request.find("Origin:"), std::string::npos);
    std::string text;
    ASSERT_EQ(InflateProof(Body(request), &text), ProofRead::Ok);
    EXPECT_EQ(text, kRecording);
    EXPECT_EQ(WithProof("http://h/pages/scores/setscore.cfm?game=lilyheave&score=1", id),
              "http://h/pages/scores/setscore.cfm?game=lilyheave&score=1&proof=" + id);
}

TEST(ProofUpload, AFullQueueIsTriedOnceMoreAfterTheWaitItAsksFor)
{
    const std::string id = ProofIdOf(kRecording);
    AnsweringServer server({Reply("503 Service Unavailable", "full\n", "Retry-After: 1\r\n"), Reply("201 Created", id)});
    std::string got;
    const auto start = Clock::now();
    ASSERT_TRUE(SendProof("http://127.0.0.1:" + std::to_string(server.Port()), kRecording, &got));
    EXPECT_EQ(got, id);
    // The reply asks for a wait of 1 s; 900 ms allows for clock slack.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(900));
    EXPECT_EQ(server.Requests().size(), 2u);
}

struct Refusal {
    const char* label;
    std::string reply;
    size_t requests;  // how many the game sent
};

TEST(ProofUpload, ARefusalOrAStrangeAnswerLeavesTheScoreUnprovedWithoutWaiting)
{
    // One reply serves every connection, so the 429 case is answered twice and then given up;
    // Retry-After 60 is not waited for, so it ends after one request.
    const Refusal cases[] = {
        {"a long wait asked for", Reply("503 Service Unavailable", "full\n", "Retry-After: 60\r\n"), 1},
        {"a full queue twice", Reply("429 Too Many Requests", "wait\n", "Retry-After: 0\r\n"), 2},
        {"refused", Reply("400 Bad Request", "no\n"), 1},
        {"no checker there", Reply("501 Not Implemented", "no\n"), 1},
        {"an answer that is no id", Reply("201 Created", "<html>hello</html>"), 1},
        {"an answer too long", Reply("201 Created", std::string(5000, 'a')), 1},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.label);
        AnsweringServer server({c.reply});
        std::string got;
        const auto start = Clock::now();
        EXPECT_FALSE(SendProof("http://127.0.0.1:" + std::to_string(server.Port()), kRecording, &got));
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
        EXPECT_EQ(server.Requests().size(), c.requests);
    }
    // Nobody listening.
    RefusingPort nobody;
    std::string got;
    EXPECT_FALSE(SendProof("http://127.0.0.1:" + std::to_string(nobody.Port()), kRecording, &got));
}

TEST(ProofUpload, ARecordingTooLargeForAProofIsNotSent)
{
    // The server would accept the proof, so an empty request list shows the size was judged before
    // any connection was made.
    AnsweringServer server({Reply("201 Created", ProofIdOf(kRecording))});
    // Comments that do not compress: more than 256 KB even compressed.
    std::string noise = kRecording;
    for (int i = 0; i < 10000; ++i) noise += "# " + ProofIdOf(std::to_string(i)) + "\n";
    std::string got;
    EXPECT_FALSE(SendProof("http://127.0.0.1:" + std::to_string(server.Port()), noise, &got));
    EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
