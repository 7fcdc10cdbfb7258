/*
 * Drives a client socket against local test servers and checks three things: its events arrive
 * only from Poll and in order, errors its handler leaves standing reach the installed socket error
 * procedure, and its time limit follows the headless platform clock. The globals gEvents,
 * gUnhandled and gClearErrors are shared by the fixture, the event handler and the error
 * procedure, and SetUp resets them before each test. A last test checks the error procedure that a
 * web-tracking request installs for itself.
 */
#include "platform/net/ClientSocket.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/headless/Headless.h"
#include "tests/support/Fatal.h"
#include "tests/web/TestServer.h"
#include "web/WebTrack.h"

namespace {

// Event names in the order they were raised; an error is noted as "error <code>".
std::vector<std::string> gEvents;
std::vector<int> gUnhandled;
// When set, OnError zeroes the code through its reference, which keeps the code away from the
// error procedure.
bool gClearErrors = false;

void Note(const char* name) { gEvents.push_back(name); }
void Unhandled(int code) { gUnhandled.push_back(code); }

// Notes the events; errors only when told to, as a handler that has no
// error event would leave them.
struct NotedEvents : IClientSocketEvents {
    void OnLookup(TClientSocket&) override { Note("lookup"); }
    void OnConnecting(TClientSocket&) override { Note("connecting"); }
    void OnConnect(TClientSocket&) override { Note("connect"); }
    void OnWrite(TClientSocket&) override { Note("write"); }
    void OnError(TClientSocket&, int& code) override
    {
        if (!noteErrors) return;
        gEvents.push_back("error " + std::to_string(code));
        if (gClearErrors) code = 0;
    }
    bool noteErrors = false;
};

class ClientSocketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gEvents.clear();
        gUnhandled.clear();
        gClearErrors = false;
        // Keeps the procedure that was installed before, so TearDown can put it back and later
        // tests do not record into this fixture's globals.
        previous_ = SetSocketErrorProc(&Unhandled);
        socket.SetHost("127.0.0.1");
        socket.Events = &events;
    }
    void TearDown() override { SetSocketErrorProc(previous_); }

    // Polls about once a millisecond until done holds, giving up after five seconds of wall time;
    // events come only from Poll, so without polling a test sees none.
    bool PollUntil(bool (*done)(TClientSocket&))
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            socket.Poll();
            if (done(socket)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // Members are built in declaration order and destroyed in reverse, so the platform exists for
    // the socket's whole life.
    HeadlessPlatform platform;
    NotedEvents events;
    TClientSocket socket;

private:
    TSocketErrorProc previous_ = nullptr;
};

TEST_F(ClientSocketTest, EventsComeFromPollsInOrder)
{
    TestServer server(TestServer::Mode::Silent);
    socket.Port = static_cast<uint16_t>(server.Port());
    socket.Open();
    EXPECT_TRUE(gEvents.empty()) << "opening raises nothing by itself";
    ASSERT_TRUE(PollUntil([](TClientSocket&) { return gEvents.size() == 4; }));
    EXPECT_EQ(gEvents, (std::vector<std::string>{"lookup", "connecting", "connect", "write"}));
    EXPECT_TRUE(socket.Connected());
    socket.Close();
    EXPECT_FALSE(socket.Active());
}

// An error the handler does not clear goes to the error procedure; nothing is
// thrown either way.
TEST_F(ClientSocketTest, UnhandledErrorsReachTheErrorProcedure)
{
    RefusingPort port;
    socket.Port = static_cast<uint16_t>(port.Port());
    // The first pass leaves the code standing, so it reaches Unhandled once; the second clears it,
    // so gUnhandled stays empty. The same socket is reopened each time after it has gone inactive.
    for (bool clear : {false, true}) {
        gEvents.clear();
        gUnhandled.clear();
        gClearErrors = clear;
        events.noteErrors = true;
        socket.Open();
        ASSERT_TRUE(PollUntil([](TClientSocket& s) { return !s.Active(); }));
        EXPECT_EQ(gEvents.back(), "error " + std::to_string(ECONNREFUSED));
        EXPECT_EQ(gUnhandled, clear ? std::vector<int>{} : std::vector<int>{ECONNREFUSED});
    }
    // With errors not noted the handler leaves the code untouched, so the procedure receives it
    // just as it would with no error event at all.
    events.noteErrors = false;
    gUnhandled.clear();
    socket.Open();
    ASSERT_TRUE(PollUntil([](TClientSocket& s) { return !s.Active(); }));
    EXPECT_EQ(gUnhandled, std::vector<int>{ECONNREFUSED});
}

TEST_F(ClientSocketTest, TimeLimitCountsOnThePlatformClock)
{
    TestServer server(TestServer::Mode::Silent);
    socket.Port = static_cast<uint16_t>(server.Port());
    socket.TimeoutMs = 500;
    events.noteErrors = true;
    socket.Open();
    ASSERT_TRUE(PollUntil([](TClientSocket& s) { return s.Connected(); }));
    // Advance moves only the platform clock: at 499 ms the connection still stands, and at 500 ms
    // the next Poll drops it, so the limit is reached at exactly TimeoutMs.
    platform.clock.Advance(499);
    socket.Poll();
    EXPECT_TRUE(socket.Connected());
    platform.clock.Advance(1);
    socket.Poll();
    EXPECT_FALSE(socket.Active());
    EXPECT_EQ(gEvents.back(), "error " + std::to_string(SocketTimeoutError()));
}

// Reports the internet as present, so the request goes on to open its socket.
bool Online() { return true; }

// The request installs its own procedure: a failing call marks it Failed and
// is traced.
TEST(WebTrackErrorHook, MarksTheRequestFailed)
{
    HeadlessPlatform platform;
    CaptureDebugLog log;
    RefusingPort port;
    SetInternetCheckForTests(&Online);
    SetWebTrackPortForTests(static_cast<uint16_t>(port.Port()));
    // Clears the procedure and keeps the previous one; the request's constructor then installs its
    // own, which the next call reads back while clearing it again.
    TSocketErrorProc outer = SetSocketErrorProc(nullptr);
    TSocketErrorProc hook = nullptr;
    {
        TWebTrack track("127.0.0.1", "lilyheave/lilymain.html");
        hook = SetSocketErrorProc(nullptr);
        ASSERT_NE(hook, nullptr);
        // Calls the request's procedure directly with 104 instead of waiting for a real failure.
        hook(104);
        EXPECT_EQ(track.State, WebTrackState::Failed);
        EXPECT_NE(log.text.find("Socket Error 104.\n"), std::string::npos) << log.text;
    }
    // With the request gone the procedure only traces.
    hook(9);
    EXPECT_NE(log.text.find("Socket Error 9.\n"), std::string::npos);
    // Restores the outer procedure and the test hooks, so later tests see the defaults again.
    SetSocketErrorProc(outer);
    SetInternetCheckForTests(nullptr);
    SetWebTrackPortForTests(0);
}

}  // namespace
