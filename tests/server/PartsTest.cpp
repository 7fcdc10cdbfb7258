// The server's parts on their own: the number and host:port readers, the
// log queue, the connection pool, the allowance tables, the syntax and
// origin rules of a request's head.
#include "server/ConnectionPool.h"
#include "server/Log.h"
#include "server/Parse.h"
#include "server/ScoreServer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// ReadPlainNumber accepts only decimal digits, with no leading zero except "0" itself, up to
// `high` inclusive. A value above `high` gives TooLarge, including one too long for 64 bits. "1e3"
// is NotANumber even though 1000 would fit under 9999.
TEST(ServerParse, NumbersAreDigitsOnlyWithoutLeadingZeros)
{
    struct {
        const char* text;
        uint64_t high;
        NumberRead read;
        uint64_t value;
    } cases[] = {
        {"0", 10, NumberRead::Ok, 0},           {"7", 10, NumberRead::Ok, 7},
        {"10", 10, NumberRead::Ok, 10},         {"11", 10, NumberRead::TooLarge, 0},
        {"05", 10, NumberRead::LeadingZero, 0}, {"00", 10, NumberRead::LeadingZero, 0},
        {"", 10, NumberRead::NotANumber, 0},    {"+5", 10, NumberRead::NotANumber, 0},
        {"-5", 10, NumberRead::NotANumber, 0},  {" 5", 10, NumberRead::NotANumber, 0},
        {"5 ", 10, NumberRead::NotANumber, 0},  {"0x5", 10, NumberRead::NotANumber, 0},
        {"1e3", 9999, NumberRead::NotANumber, 0},
        {"18446744073709551615", UINT64_MAX, NumberRead::Ok, UINT64_MAX},
        {"18446744073709551616", UINT64_MAX, NumberRead::TooLarge, 0},
        {"99999999999999999999999999", 4096, NumberRead::TooLarge, 0},
    };
    for (const auto& c : cases) {
        // `value` starts at a marker and is checked only on Ok, so nothing here pins what a failed
        // read leaves in it.
        uint64_t value = 12345;
        EXPECT_EQ(ReadPlainNumber(c.text, c.high, &value), c.read) << '"' << c.text << '"';
        if (c.read == NumberRead::Ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

// SplitHostPort gives port -1 when there is none. An IPv6 host must be bracketed if a port
// follows, and the brackets are dropped. Empty brackets, a missing name, a second colon, a sign, a
// leading zero or a port above 65535 are refused.
TEST(ServerParse, HostAndPortOneWay)
{
    struct {
        const char* text;
        bool ok;
        const char* name;
        int port;
    } cases[] = {
        {"127.0.0.1:8650", true, "127.0.0.1", 8650}, {"localhost", true, "localhost", -1},
        {"[::1]:80", true, "::1", 80},               {"[::]", true, "::", -1},
        {"h:0", true, "h", 0},                       {"h:65535", true, "h", 65535},
        {"h:65536", false, "", 0},                   {"h:08650", false, "", 0},
        {"h:", false, "", 0},                        {":80", false, "", 0},
        {"::1:80", false, "", 0},                    {"[::1:80", false, "", 0},
        {"[::1]x", false, "", 0},                    {"[]:80", false, "", 0},
        {"h:80:1", false, "", 0},                    {"h:+80", false, "", 0},
        {"", false, "", 0},
    };
    for (const auto& c : cases) {
        std::string name = "unchanged";
        int port = -7;
        EXPECT_EQ(SplitHostPort(c.text, &name, &port), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(name, c.name) << c.text;
            EXPECT_EQ(port, c.port) << c.text;
        }
    }
}

// A pipe the test reads when it chooses.
class Pipe {
public:
    // The pipe is opened with close-on-exec. Its read end is non-blocking, so the draining read
    // loop stops when the pipe is empty instead of hanging.
    Pipe()
    {
        EXPECT_EQ(pipe2(ends_, O_CLOEXEC), 0);
        fcntl(ends_[0], F_SETFL, O_NONBLOCK);
    }
    ~Pipe()
    {
        close(ends_[0]);
        close(ends_[1]);
    }
    int WriteEnd() const { return ends_[1]; }
    // Reads what is there until `until` holds or the time is up.
    std::string ReadUntil(const std::function<bool(const std::string&)>& until, std::chrono::seconds wait = 10s)
    {
        auto deadline = std::chrono::steady_clock::now() + wait;
        // Each pass waits up to 50 ms for data, then reads everything there is. The result of poll
        // is ignored: on an empty pipe the read just fails and the deadline is checked again.
        while (!until(text_) && std::chrono::steady_clock::now() < deadline) {
            pollfd p{ends_[0], POLLIN, 0};
            poll(&p, 1, 50);
            char buffer[65536];
            ssize_t got;
            while ((got = read(ends_[0], buffer, sizeof buffer)) > 0) text_.append(buffer, static_cast<size_t>(got));
        }
        // The whole text read so far is returned, not just the new part, so a later call still
        // sees earlier lines.
        return text_;
    }

private:
    int ends_[2];
    // The text gathers across calls and is never cleared.
    std::string text_;
};

TEST(ServerLogQueue, RepeatsFromOneClientAreSummedUpWhenTheirWindowEnds)
{
    Pipe pipe;
    ServerLog log(pipe.WriteEnd(), ServerLog::Limits{1024, 10s, 2});
    auto start = ServerLog::Clock::now();
    for (int i = 0; i < 5; ++i) log.Refusal("127.0.0.5", "403", "refused 127.0.0.5 403: wrong check", start);
    log.Refusal("127.0.0.5", "429", "refused 127.0.0.5 429: too many", start);
    // A third client finds the table of windows full: counted with the others.
    log.Refusal("127.0.0.6", "403", "refused 127.0.0.6 403: wrong check", start);
    log.CloseWindows(start + 9s);
    log.Line("between");
    log.CloseWindows(start + 10s);
    // The wait is for the last expected line, so the whole output has arrived before it is
    // compared.
    std::string text = pipe.ReadUntil([](const std::string& t) { return t.find("other clients") != std::string::npos; });
    EXPECT_EQ(text,
              "lilyfling-scores: refused 127.0.0.5 403: wrong check\n"
              "lilyfling-scores: refused 127.0.0.5 429: too many\n"
              "lilyfling-scores: between\n"
              "lilyfling-scores: ... 4 more like this from 127.0.0.5 in 10 s (403)\n"
              "lilyfling-scores: ... 1 more refusals from other clients in 10 s\n");
    // A window that ended starts again with a whole line.
    log.Refusal("127.0.0.5", "403", "refused 127.0.0.5 403: again", start + 11s);
    text = pipe.ReadUntil([](const std::string& t) { return t.find("again") != std::string::npos; });
    EXPECT_NE(text.find("403: again"), std::string::npos);
}

// Each batch adds 32 lines of 200 bytes. Flush(100 ms) fails once nothing reads the pipe and it
// stops taking data, which 100 batches are more than enough to reach.
TEST(ServerLogQueue, ADescriptorNobodyReadsNeverHoldsUpAWriterAndTheDropsAreCounted)
{
    Pipe pipe;
    ServerLog log(pipe.WriteEnd(), ServerLog::Limits{64, 10s, 4096});
    const std::string line(200, 'x');
    // Fill the pipe (64 KB) until the writer waits on it.
    bool stuck = false;
    for (int batch = 0; batch < 100 && !stuck; ++batch) {
        for (int i = 0; i < 32; ++i) log.Line(line);
        stuck = !log.Flush(100ms);
    }
    ASSERT_TRUE(stuck);
    // Every further call returns at once, its line queued or dropped.
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 5000; ++i) log.Line(line);
    for (int i = 0; i < 5000; ++i) log.Refusal("10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250), "400", line);
    // 10000 calls in under 5 s shows that neither Line nor Refusal waits on the full pipe.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    // Most of the 10000 further lines must be dropped rather than queued.
    EXPECT_GT(log.Dropped(), 9000u);
    // Once read, what was queued comes out, then the count of the rest.
    std::string text =
        pipe.ReadUntil([](const std::string& t) { return t.find("lines of log dropped") != std::string::npos; });
    // The summary line carries the exact drop count. Once the pipe has been drained, the final
    // Flush can finish.
    EXPECT_NE(text.find(std::to_string(log.Dropped()) + " lines of log dropped"), std::string::npos)
        << text.substr(text.size() > 300 ? text.size() - 300 : 0);
    EXPECT_TRUE(log.Flush(5s));
}

// A connection that tells the test when it is closed.
struct FakeConnection {
    // The shared counter goes up on construction and down on destruction, so it tells how many
    // connections exist at any moment.
    explicit FakeConnection(std::atomic<int>* open) : open_(open) { ++*open_; }
    ~FakeConnection() { --*open_; }
    std::atomic<int>* open_;
};

// The pool has one place and a 200 ms wait. A borrow marked broken is destroyed when it goes out
// of scope rather than kept, so its place frees and the next borrow opens a new connection at once
// (made reaches 2).
TEST(ServerConnectionPool, ABrokenConnectionFreesItsPlace)
{
    std::atomic<int> open{0}, made{0};
    ConnectionPool<FakeConnection> pool(
        [&] {
            ++made;
            return std::make_unique<FakeConnection>(&open);
        },
        1, 200ms);
    {
        BorrowedConnection<FakeConnection> first(pool);
        ASSERT_TRUE(first);
        first.MarkBroken();
    }
    EXPECT_EQ(open, 0);  // closed, not kept
    EXPECT_EQ(pool.Opened(), 0u);
    BorrowedConnection<FakeConnection> second(pool);
    EXPECT_TRUE(second);  // the place was free: a new one was opened at once
    EXPECT_EQ(made, 2);
}

// A factory returning null makes Borrow return null without holding the pool's one place; the next
// borrow then succeeds. `fail` is a plain bool, touched only from this thread.
TEST(ServerConnectionPool, AFailedOpeningFreesItsPlaceAndWaitsAreBounded)
{
    std::atomic<int> open{0};
    bool fail = true;
    ConnectionPool<FakeConnection> pool(
        [&]() -> std::unique_ptr<FakeConnection> {
            if (fail) return nullptr;
            return std::make_unique<FakeConnection>(&open);
        },
        1, 200ms);
    EXPECT_FALSE(pool.Borrow());
    fail = false;
    std::unique_ptr<FakeConnection> held = pool.Borrow();
    ASSERT_TRUE(held);
    // The one place is taken: a second borrower gives up after the wait.
    auto start = std::chrono::steady_clock::now();
    // With the place held, Borrow waits out the full 200 ms before giving up.
    EXPECT_FALSE(pool.Borrow());
    EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
    // A returned connection is kept and lent again.
    pool.Return(std::move(held), true);
    EXPECT_EQ(open, 1);
    held = pool.Borrow();
    EXPECT_TRUE(held);
    EXPECT_EQ(open, 1);
    // Stopping ends a wait under way at once, and every later one.
    ConnectionPool<FakeConnection> slow([&] { return std::make_unique<FakeConnection>(&open); }, 1, 60s);
    std::unique_ptr<FakeConnection> taken = slow.Borrow();
    std::thread stopper([&] {
        std::this_thread::sleep_for(100ms);
        slow.Stop();
    });
    start = std::chrono::steady_clock::now();
    EXPECT_FALSE(slow.Borrow());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    stopper.join();
    int lent = 0;
    // The connection lent before Stop is still counted as lent.
    slow.ForEachLent([&](FakeConnection&) { ++lent; });
    EXPECT_EQ(lent, 1);
    slow.Return(std::move(taken), true);
    // Returning it to the stopped pool destroys it, leaving none open.
    EXPECT_EQ(slow.Opened(), 0u);  // closed on its return: the pool is stopped
}

TEST(ServerBudget, TheTableKeepsItsCapAndForgetsTheLeastRecentSpender)
{
    // The third argument caps the table at 3 addresses. Tracing it: a, b, c, then a again leaves b
    // as the least recent, so d pushes b out and b starts over with a full allowance. A thousand
    // more spenders still leave 3 entries.
    AddressBudget budget(1, std::chrono::seconds(60), 3);
    auto now = AddressBudget::Clock::now();
    int retry = 0;
    for (const char* client : {"a", "b", "c"}) budget.Spend(client, now);
    budget.Spend("a", now);  // "a" is now the most recent, "b" the least
    budget.Spend("d", now);
    EXPECT_EQ(budget.Size(), 3u);
    EXPECT_TRUE(budget.Available("b", now, &retry));  // forgotten
    for (const char* client : {"a", "c", "d"}) EXPECT_FALSE(budget.Available(client, now, &retry)) << client;
    for (int i = 0; i < 1000; ++i) budget.Spend("x" + std::to_string(i), now);
    EXPECT_EQ(budget.Size(), 3u);
}

TEST(ServerBudget, OneAddressGuessingCostsTheOthersOfItsPrefixNothing)
{
    // Each address gets 2 tries and the whole prefix gets 5. Address ::5 uses its 2 and is held
    // back, while ::6 may still try. After ::7, ::8 and ::9 bring the prefix to 5, even a fresh
    // ::20 is refused, while a different prefix is not affected.
    NestedBudget budget(2, 5, std::chrono::seconds(60));
    auto now = AddressBudget::Clock::now();
    int retry = 0;
    const std::string prefix = "fd00:36:2::/64";
    budget.Spend("fd00:36:2::5", prefix, now);
    budget.Spend("fd00:36:2::5", prefix, now);
    EXPECT_FALSE(budget.Available("fd00:36:2::5", prefix, now, &retry));
    EXPECT_TRUE(budget.Available("fd00:36:2::6", prefix, now, &retry));
    // A whole prefix of guessers is held back all the same.
    for (int i = 7; i < 10; ++i) budget.Spend("fd00:36:2::" + std::to_string(i), prefix, now);
    EXPECT_FALSE(budget.Available("fd00:36:2::20", prefix, now, &retry));
    EXPECT_TRUE(budget.Available("fd00:36:3::20", "fd00:36:3::/64", now, &retry));
}

HttpRequest Head(const std::string& method, const std::string& target,
                 std::vector<std::pair<std::string, std::string>> headers, size_t extraBytes = 0)
{
    HttpRequest request;
    request.method = method;
    request.target = target;
    request.version = "HTTP/1.1";
    request.headers = std::move(headers);
    // This estimates the head's size as its parsed fields would give it. The request line takes 12
    // bytes beyond method and target (two blanks, "HTTP/1.1" and CRLF), the closing blank line
    // takes 2, and each header takes 4 (": " and CRLF). extraBytes adds bytes the fields do not
    // account for.
    request.headBytes = method.size() + target.size() + 12 + 2 + extraBytes;
    for (const auto& [name, value] : request.headers) request.headBytes += name.size() + value.size() + 4;
    return request;
}

// ScreenRequestSyntax returns 0 for an acceptable head and otherwise a status with a reason. The
// cases show that a head whose byte count exceeds what its fields explain is refused (400), while
// the exact count passes. "chunked" is matched in any case, a tab is allowed in a value but not in
// a name, and a coding other than chunked gives 501.
TEST(ServerSyntax, HeadsOutsideTheRulesAreRefused)
{
    const std::pair<std::string, std::string> host{"Host", "127.0.0.1:8650"};
    struct {
        const char* label;
        HttpRequest head;
        int status;
    } cases[] = {
        {"a plain GET", Head("GET", "/", {host}), 0},
        {"a chunked POST", Head("POST", "/p", {host, {"Transfer-Encoding", "Chunked"}}), 0},
        {"a POST with its length", Head("POST", "/p", {host, {"Content-Length", "5"}}), 0},
        {"a tab in a value", Head("GET", "/", {host, {"X-A", "a\tb"}}), 0},
        {"a shorter head (bare LF, no blank)", Head("GET", "/", {host}, 0), 0},
        {"both lengths", Head("POST", "/p", {host, {"Content-Length", "5"}, {"Transfer-Encoding", "chunked"}}), 400},
        {"a blank before the colon", Head("POST", "/p", {host, {"Content-Length ", "5"}}), 400},
        {"a tab before the colon", Head("GET", "/", {host, {"X-A\t", "a"}}), 400},
        {"a blank starting a line", Head("GET", "/", {{" Host", "x"}, host}), 400},
        {"an empty name", Head("GET", "/", {host, {"", "x"}}), 400},
        {"a bare CR in a value", Head("GET", "/", {host, {"X-A", "a\rb"}}), 400},
        {"a NUL in a value", Head("GET", "/", {host, {"X-A", std::string("a\0b", 3)}}), 400},
        {"a NUL the library cut off", Head("GET", "/", {host}, 6), 400},
        {"a DEL in a value", Head("GET", "/", {host, {"X-A", "a\x7f"}}), 400},
        {"a blank in the target", Head("GET", "/a b", {host}), 400},
        {"a control character in the target", Head("GET", "/a\x01", {host}), 400},
        {"two codings", Head("POST", "/p", {host, {"Transfer-Encoding", "chunked"}, {"Transfer-Encoding", "chunked"}}),
         400},
        {"an unknown coding", Head("POST", "/p", {host, {"Transfer-Encoding", "gzip"}}), 501},
        {"a list of codings", Head("POST", "/p", {host, {"Transfer-Encoding", "gzip, chunked"}}), 501},
    };
    for (const auto& c : cases) {
        std::string reason;
        EXPECT_EQ(ScreenRequestSyntax(c.head, &reason), c.status) << c.label;
        // A reason is given exactly when the head is refused.
        EXPECT_EQ(reason.empty(), c.status == 0) << c.label;
    }
}

// A POST with no Origin passes unless Sec-Fetch-Site says cross-site. An Origin must be plain http
// with exactly the Host's name and port; the scheme may be in any case. The origin passes without
// a port only when the Host has none too. https, "null", a path, a second Origin and a different
// name for the same machine are all refused.
TEST(ServerOrigin, OnlyThisServersOwnFormMayPost)
{
    const std::pair<std::string, std::string> host{"Host", "127.0.0.1:8650"};
    struct {
        const char* label;
        std::vector<std::pair<std::string, std::string>> headers;
        bool allowed;
    } cases[] = {
        {"neither header", {host}, true},
        {"Chromium's own form", {host, {"Origin", "http://127.0.0.1:8650"}, {"Sec-Fetch-Site", "same-origin"}}, true},
        {"the origin in capitals", {host, {"Origin", "HTTP://127.0.0.1:8650"}}, true},
        {"typed in the address bar", {host, {"Sec-Fetch-Site", "none"}}, true},
        {"port 80 left out", {{"Host", "scores.example.org"}, {"Origin", "http://scores.example.org"}}, true},
        {"another site", {host, {"Origin", "http://evil.example"}, {"Sec-Fetch-Site", "cross-site"}}, false},
        {"cross-site without an origin", {host, {"Sec-Fetch-Site", "cross-site"}}, false},
        {"another port on this machine", {host, {"Origin", "http://127.0.0.1:9999"}}, false},
        {"another name of this machine", {host, {"Origin", "http://localhost:8650"}}, false},
        {"https", {host, {"Origin", "https://127.0.0.1:8650"}}, false},
        {"a sandboxed page", {host, {"Origin", "null"}}, false},
        {"two origins", {host, {"Origin", "http://127.0.0.1:8650"}, {"Origin", "http://127.0.0.1:8650"}}, false},
        {"an origin with a path", {host, {"Origin", "http://127.0.0.1:8650/x"}}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SameOriginPost(Head("POST", "/p", c.headers)), c.allowed) << c.label;
    }
}

}  // namespace
