/*
 * Drives TWebTrack, the start-up request, against local test servers: each test points it at a
 * loopback port, polls it as the game would and checks the states it passes, the trace it writes,
 * the reply it keeps and that no descriptor or thread is left. Time limits are tested on the
 * headless platform's virtual clock, advanced by the test, while waits for the server thread run
 * in real time with their own deadlines. The fixture reports the network as up and clears the test
 * port afterwards. FormatTrackRequest, which builds the single request line, is tested on its own
 * at the end.
 */
#include "web/WebTrack.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/headless/Headless.h"
#include "base/Random.h"
#include "tests/support/Fatal.h"
#include "tests/web/TestServer.h"
#include "tests/support/CaseNames.h"

namespace {

const char* const kPath = "lilyheave/lilymain.html";

// Installed through SetInternetCheckForTests to report the network as up or down.
bool Online() { return true; }
bool NotOnline() { return false; }

// Installs the headless platform (virtual clock), collects the trace and
// points the request at a local port; undoes it all afterwards.
class WebTrackTest : public ::testing::Test {
protected:
    void SetUp() override { SetInternetCheckForTests(&Online); }
    void TearDown() override
    {
        SetInternetCheckForTests(nullptr);
        // Cleared so no later test connects to this test's port.
        SetWebTrackPortForTests(0);
    }

    // Polls until `done` holds, against a real-time deadline. Records every
    // state seen after a poll that differs from the one before.
    bool PollUntil(TWebTrack& track, const std::function<bool()>& done)
    {
        // The first state is recorded on the first call only, so successive calls in one test
        // build a single list.
        if (states.empty()) states.push_back(track.State);
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            track.Poll();
            if (states.empty() || states.back() != track.State) states.push_back(track.State);
            if (done()) return true;
            // Real time passes between polls so the server thread can act.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    bool PollUntilState(TWebTrack& track, WebTrackState state)
    {
        return PollUntil(track, [&] { return track.State == state; });
    }

    HeadlessPlatform platform;
    CaptureDebugLog log;
    std::vector<WebTrackState> states;
};

// Printable bytes without a pattern, so a wrong slice cannot pass for the tail.
std::string ReplyOfSize(size_t size)
{
    std::string text(size, ' ');
    uint32_t seed = 12345;
    for (char& c : text) {
        // A fixed seed gives the same text every run; each character is one of 90 printable ones
        // starting at '!'.
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>('!' + (seed >> 16) % 90);
    }
    return text;
}

// A missing part fails the test and returns npos, so later searches from it also fail instead of
// matching early.
size_t Position(const std::string& text, const std::string& part, size_t from = 0)
{
    size_t at = text.find(part, from);
    EXPECT_NE(at, std::string::npos) << "missing trace: " << part;
    return at;
}

class ReplySizeTest : public WebTrackTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(ReplySizeTest, RunsTheWholeExchangeAndKeepsTheReplyWithinItsBuffer)
{
    const std::string reply = ReplyOfSize(GetParam());
    TestServer server(TestServer::Mode::Reply, reply);
    SetWebTrackPortForTests(static_cast<uint16_t>(server.Port()));
    TWebTrack track("127.0.0.1", kPath, 1);
    // The constructor registers the track as TheWebTrack; destruction clears it, as
    // DestroyedMidExchangeLeavesNoDescriptor checks.
    EXPECT_EQ(TheWebTrack, &track);
    ASSERT_EQ(track.State, WebTrackState::Connecting);

    ASSERT_TRUE(PollUntilState(track, WebTrackState::Sent));
    // Received stays empty until the server has finished reading, so the comparison next sees the
    // whole read.
    ASSERT_TRUE(PollUntil(track, [&] { return !server.Received().empty(); }));
    // Equality shows the line was written once and nothing followed it.
    EXPECT_EQ(server.Received(), std::string(track.Request)) << "the request line arrives exactly once";
    // The number after '?' has no leading zero and at most five digits.
    EXPECT_TRUE(std::regex_match(std::string(track.Request),
                                 std::regex("GET http://127\\.0\\.0\\.1/lilyheave/lilymain\\.html\\?(0|[1-9][0-9]{0,4})\r\n")))
        << track.Request;

    // The gates hold the server back, so Sent and Receiving are each seen by a poll before the
    // next step.
    server.AllowReply();
    ASSERT_TRUE(PollUntilState(track, WebTrackState::Receiving));
    server.AllowClose();
    ASSERT_TRUE(PollUntilState(track, WebTrackState::Finished));
    EXPECT_EQ(states, (std::vector<WebTrackState>{WebTrackState::Connecting, WebTrackState::ReadyToSend,
                                                  WebTrackState::Sent, WebTrackState::Receiving,
                                                  WebTrackState::ReplyComplete, WebTrackState::Finished}));

    // The buffer holds a terminated string no longer than kWebTrackReplySize.
    size_t kept = std::strlen(track.ReplyBuffer);
    ASSERT_LE(kept, size_t(kWebTrackReplySize));
    ASSERT_LE(track.ReplyLength, kWebTrackReplySize);
    if (reply.size() <= size_t(kWebTrackReplySize)) {
        EXPECT_EQ(std::string(track.ReplyBuffer), reply);
        EXPECT_EQ(track.ReplyLength, static_cast<int32_t>(reply.size()));
    } else {
        // The beginning stays; after it, only the most recent bytes.
        const size_t head = kWebTrackReplySize - kWebTrackReplyReuse;
        // More than the head is kept, so the tail compared below is never empty.
        ASSERT_GT(kept, head);
        EXPECT_EQ(std::string(track.ReplyBuffer, head), reply.substr(0, head));
        // The tail is whatever follows the head up to the terminator; it must equal the reply's
        // last bytes of that length.
        std::string tail(track.ReplyBuffer + head);
        EXPECT_EQ(tail, reply.substr(reply.size() - tail.size()));
    }

    // Each step is searched from the previous match, so the trace must show them in this order.
    const std::string& trace = log.text;
    size_t at = Position(trace, "Looking Up Host.\n");
    at = Position(trace, "Connecting to Host...\n", at);
    at = Position(trace, "Connection established.\n", at);
    at = Position(trace, "Socket Write...\n", at);
    at = Position(trace, std::string("Requesting: ") + track.Request, at);
    at = Position(trace, "Socket Read...\n", at);
    at = Position(trace, "Disconnected from Host.\n", at);
    // Only the first 200 bytes of the reply are checked in the trace.
    Position(trace, "Received: " + reply.substr(0, 200), at);
    // No second "Requesting: " after the first.
    EXPECT_EQ(trace.find("Requesting: ", trace.find("Requesting: ") + 1), std::string::npos);
    EXPECT_FALSE(track.Socket.Active());
}

INSTANTIATE_TEST_SUITE_P(Sizes, ReplySizeTest, ::testing::Values(size_t(40), size_t(4096), size_t(5000), size_t(20000)),
                         ByPrintedName());

TEST_F(WebTrackTest, RefusedConnectionFailsWithoutReply)
{
    RefusingPort port;
    SetWebTrackPortForTests(static_cast<uint16_t>(port.Port()));
    TWebTrack track("127.0.0.1", kPath);
    ASSERT_TRUE(PollUntilState(track, WebTrackState::Failed));
    // Further polls leave Failed as it is.
    for (int i = 0; i < 5; ++i) track.Poll();
    EXPECT_EQ(track.State, WebTrackState::Failed);
    // The error number is written into the trace.
    EXPECT_NE(log.text.find("Internet error 111\n"), std::string::npos) << log.text;
    EXPECT_EQ(log.text.find("Requesting: "), std::string::npos);
    EXPECT_EQ(log.text.find("Received: "), std::string::npos);
}

TEST_F(WebTrackTest, ResetAfterTheRequestFailsWithoutReply)
{
    TestServer server(TestServer::Mode::Reset);
    SetWebTrackPortForTests(static_cast<uint16_t>(server.Port()));
    TWebTrack track("127.0.0.1", kPath);
    ASSERT_TRUE(PollUntilState(track, WebTrackState::Failed));
    // The reset came after the request line, so the failure is in the reply.
    EXPECT_TRUE(server.RequestLineArrived());
    EXPECT_NE(log.text.find("Requesting: "), std::string::npos);
    EXPECT_EQ(log.text.find("Received: "), std::string::npos);
    EXPECT_EQ(track.ReplyLength, 0);
}

// A server that accepts and never answers: polls return, the game would go
// on, and the request gives up once its time is up, leaving nothing open.
TEST_F(WebTrackTest, SilentServerIsGivenUpAfterTheTimeLimit)
{
    // Counted before the server and track exist, to compare once both are gone.
    const int descriptors = OpenDescriptorCount();
    const int threads = ThreadCount();
    {
        TestServer server(TestServer::Mode::Silent);
        SetWebTrackPortForTests(static_cast<uint16_t>(server.Port()));
        TWebTrack track("127.0.0.1", kPath);
        ASSERT_TRUE(PollUntilState(track, WebTrackState::Sent));
        ASSERT_TRUE(PollUntil(track, [&] { return server.RequestLineArrived(); }));
        // Polls without data or clock movement leave the request waiting: the limit is measured on
        // the virtual clock, not in polls.
        for (int i = 0; i < 200; ++i) track.Poll();
        EXPECT_EQ(track.State, WebTrackState::Sent);

        // One second short of the limit it still waits; the last second turns it to Failed.
        platform.clock.Advance(kWebTrackTimeoutMs - 1000);
        track.Poll();
        EXPECT_EQ(track.State, WebTrackState::Sent);
        platform.clock.Advance(1000);
        track.Poll();
        EXPECT_EQ(track.State, WebTrackState::Failed);
        EXPECT_NE(log.text.find("Internet error 110\n"), std::string::npos) << log.text;
        EXPECT_FALSE(track.Socket.Active());
        // Stop joins the server thread, which closes its client and listener, so the counts can be
        // compared.
        server.Stop();
        EXPECT_EQ(OpenDescriptorCount(), descriptors);
    }
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
    // Threads other tests left behind may still be ending, so only "no more
    // than before" is checked, against a deadline.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (ThreadCount() > threads && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_LE(ThreadCount(), threads);
}

// A reply that never ends is cut off by the same limit, without a reply trace.
TEST_F(WebTrackTest, EndlessReplyIsGivenUp)
{
    TestServer server(TestServer::Mode::Reply, ReplyOfSize(3000));
    SetWebTrackPortForTests(static_cast<uint16_t>(server.Port()));
    TWebTrack track("127.0.0.1", kPath);
    server.AllowReply();  // the server then holds the connection open
    // All 3000 bytes arrive, but the server keeps the connection open with its close gate shut, so
    // the reply never completes.
    ASSERT_TRUE(PollUntil(track, [&] { return track.ReplyLength == 3000; }));
    // The virtual clock did not move while data arrived, so this single advance covers the whole
    // limit.
    platform.clock.Advance(kWebTrackTimeoutMs);
    track.Poll();
    EXPECT_EQ(track.State, WebTrackState::Failed);
    EXPECT_EQ(log.text.find("Received: "), std::string::npos);
    // Lets the server thread end instead of waiting out its own ten-second bound when the
    // destructor joins it.
    server.AllowClose();
}

TEST_F(WebTrackTest, DestroyedMidExchangeLeavesNoDescriptor)
{
    const int descriptors = OpenDescriptorCount();
    TestServer server(TestServer::Mode::Silent);
    {
        SetWebTrackPortForTests(static_cast<uint16_t>(server.Port()));
        // The track is destroyed while the request is still waiting for a reply.
        TWebTrack track("127.0.0.1", kPath);
        ASSERT_TRUE(PollUntilState(track, WebTrackState::Sent));
    }
    EXPECT_EQ(TheWebTrack, nullptr);
    server.Stop();
    // The track's socket and the server's descriptors are all closed.
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

TEST_F(WebTrackTest, OfflineSendsNothing)
{
    // Reported offline before the track is made, so no lookup or connection happens.
    SetInternetCheckForTests(&NotOnline);
    TestServer server(TestServer::Mode::Silent);
    SetWebTrackPortForTests(static_cast<uint16_t>(server.Port()));
    TWebTrack track("127.0.0.1", kPath);
    EXPECT_EQ(track.State, WebTrackState::Offline);
    EXPECT_EQ(track.Request, nullptr);
    EXPECT_FALSE(track.Socket.Active());
    for (int i = 0; i < 50; ++i) {
        track.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(track.State, WebTrackState::Offline);
    server.Stop();
    // Stopped first so the connection count is final.
    EXPECT_EQ(server.Connections(), 0);
    EXPECT_EQ(log.text, "");
}

// With no host named nothing happens at all: not even the look at the
// network that comes before a lookup.
int gInternetChecks = 0;
bool CountedOnline()
{
    ++gInternetChecks;
    return true;
}

TEST_F(WebTrackTest, NoHostMakesNoRequest)
{
    SetInternetCheckForTests(&CountedOnline);
    for (const char* host : {"", "http://"}) {
        gInternetChecks = 0;
        log.text.clear();
        TWebTrack track(host, kPath);
        EXPECT_EQ(track.State, WebTrackState::Offline) << host;
        EXPECT_FALSE(track.Busy()) << host;
        EXPECT_EQ(track.Request, nullptr) << host;
        EXPECT_FALSE(track.Socket.Active()) << host;
        track.Poll();
        EXPECT_FALSE(track.Socket.Active()) << host;
        EXPECT_EQ(gInternetChecks, 0) << host;
        EXPECT_EQ(log.text, "No host set for the start-up request.  Nothing sent.\n") << host;
    }
}

// The same host with and without "http://", and the same path with and
// without its leading '/', make the same request.
TEST_F(WebTrackTest, HostPrefixAndLeadingSlashDoNotChangeTheRequest)
{
    RefusingPort port;
    SetWebTrackPortForTests(static_cast<uint16_t>(port.Port()));
    std::vector<std::string> requests;
    for (const auto& [host, path] : {std::pair{"127.0.0.1", "lilyheave/lilymain.html"},
                                     std::pair{"http://127.0.0.1", "lilyheave/lilymain.html"},
                                     std::pair{"127.0.0.1", "/lilyheave/lilymain.html"}}) {
        // The same seed before each track gives the same random number in each request, so the
        // lines can be compared whole.
        SeedRandom(7);
        TWebTrack track(host, path);
        requests.push_back(track.Request);
        // The prefix is removed before the lookup.
        EXPECT_STREQ(track.Socket.Host(), "127.0.0.1");
    }
    EXPECT_EQ(requests[0], requests[1]);
    EXPECT_EQ(requests[0], requests[2]);
}

// A port in the host setting is where the request goes; the lookup gets
// the name or address alone, an IPv6 address without its brackets, and the
// request line the host as the setting names it.
TEST_F(WebTrackTest, APortInTheHostIsWhereTheRequestGoes)
{
    TestServer server(TestServer::Mode::Silent);
    std::string host = "127.0.0.1:" + std::to_string(server.Port());
    TWebTrack track(host.c_str(), kPath);
    EXPECT_STREQ(track.Socket.Host(), "127.0.0.1");
    EXPECT_EQ(track.Socket.Port, server.Port());
    ASSERT_TRUE(PollUntil(track, [&] { return !server.Received().empty(); })) << log.text;
    // A match at position 0 means the received text begins with this line, port included in the
    // host.
    EXPECT_EQ(server.Received().rfind("GET http://" + host + "/lilyheave/lilymain.html?", 0), 0u) << server.Received();

    RefusingPort refusing;
    // With no port in the setting, the port set for tests is used; a port in the setting takes its
    // place.
    for (const auto& [setting, name, port] : {std::tuple{"[::1]:8080", "::1", 8080}, std::tuple{"[::1]", "::1", 0},
                                              std::tuple{"http://h.example:81", "h.example", 81}}) {
        SetWebTrackPortForTests(static_cast<uint16_t>(refusing.Port()));
        TWebTrack other(setting, kPath);
        EXPECT_STREQ(other.Socket.Host(), name) << setting;
        EXPECT_EQ(other.Socket.Port, port ? port : refusing.Port()) << setting;
    }
}

TEST_F(WebTrackTest, OverlongRequestFailsWithoutConnecting)
{
    // A 600-character path alone is beyond the 512-character line accepted in the cases below.
    std::string path(600, 'p');
    TWebTrack track("127.0.0.1", path.c_str());
    EXPECT_EQ(track.State, WebTrackState::Failed);
    EXPECT_FALSE(track.Socket.Active());
    EXPECT_NE(log.text.find("Request too long.  Nothing sent.\n"), std::string::npos);
}

struct RequestCase {
    const char* host;
    const char* path;
    unsigned number;
    const char* expected;  // null: does not fit
};

// Lengths instead of text, since the long path would make an unwieldy case name.
void PrintTo(const RequestCase& c, std::ostream* os)
{
    *os << "host_" << std::strlen(c.host) << "_path_" << std::strlen(c.path) << "_number_" << c.number;
}

class FormatTrackRequestTest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(FormatTrackRequestTest, BuildsTheSingleLine)
{
    const RequestCase& c = GetParam();
    // One byte beyond the limit holds the terminator; the "x" shows that a refused line empties
    // out.
    char out[kWebTrackRequestSize + 1] = "x";
    bool fits = FormatTrackRequest(out, sizeof out, c.host, c.path, c.number);
    EXPECT_EQ(fits, c.expected != nullptr);
    EXPECT_STREQ(out, c.expected ? c.expected : "");
}

const std::string kLongPath(512 - std::strlen("GET http://h/?0\r\n"), 'a');
const std::string kLongRequest = "GET http://h/" + kLongPath + "?0\r\n";

// A leading '/' in the path is not doubled, and "hh" with the long path makes 513 characters, one
// too many.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatTrackRequestTest,
    ::testing::Values(
        RequestCase{"www.lilyfling.example", "lilyheave/lilymain.html", 0,
                    "GET http://www.lilyfling.example/lilyheave/lilymain.html?0\r\n"},
        RequestCase{"www.lilyfling.example", "/lilyheave/lilymain.html", 99999,
                    "GET http://www.lilyfling.example/lilyheave/lilymain.html?99999\r\n"},
        RequestCase{"h", "", 42, "GET http://h/?42\r\n"},
        RequestCase{"h", kLongPath.c_str(), 0, kLongRequest.c_str()},           // exactly 512
        RequestCase{"hh", kLongPath.c_str(), 0, nullptr}),  // 513
    ByPrintedName());
}  // namespace
