// The score server on demand, with a stand-in server program that behaves as
// lilyfling-scores does where it matters here: it takes its port first and
// ends when the port is taken, answers HTTP, and notes how it was started
// (arguments, session, descriptors, standard streams).
#include "web/ScoreServerStarter.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/Diagnostics.h"
#include "tests/web/LaunchFixture.h"
#include "web/Settings.h"

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// Records one JSON-free line per fact, so the test reads it without a parser:
// "key value" lines in out/server-<pid>.txt, written once the port is decided.
const char* const kFakeServer = R"(#!/usr/bin/python3
import os, socket, sys, time
out, name = sys.argv[1], sys.argv[2]
args = sys.argv[3:]
delay = float(os.environ.get("FAKE_SERVER_DELAY", "0"))
lines = ["name " + name, "pid %d" % os.getpid(), "sid %d" % os.getsid(0), "cwd " + os.getcwd()]
lines += ["arg " + a for a in args]
for fd in sorted(int(f) for f in os.listdir("/proc/self/fd")):
    try:
        lines.append("fd %d %s" % (fd, os.readlink("/proc/self/fd/%d" % fd)))
    except OSError:
        pass  # the listing's own descriptor, closed again
print("stand-in server out", flush=True)
print("stand-in server err", file=sys.stderr, flush=True)
time.sleep(delay)
host, port = args[args.index("--listen") + 1].rsplit(":", 1)
listener = socket.socket(socket.AF_INET6 if host.startswith("[") else socket.AF_INET)
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
try:
    listener.bind((host.strip("[]"), int(port)))
    listener.listen(8)
    lines.append("bound yes")
except OSError:
    lines.append("bound no")
with open("%s/server-%d.txt.part" % (out, os.getpid()), "w") as f:
    f.write("\n".join(lines) + "\n")
os.rename("%s/server-%d.txt.part" % (out, os.getpid()), "%s/server-%d.txt" % (out, os.getpid()))
if lines[-1] == "bound no":
    sys.exit(1)
listener.settimeout(0.1)
end = time.monotonic() + 30
while time.monotonic() < end and not os.path.exists(out + "/stop"):
    try:
        client, _ = listener.accept()
    except socket.timeout:
        continue
    client.settimeout(2)
    try:
        data = b""
        while b"\r\n\r\n" not in data and len(data) < 65536:
            chunk = client.recv(4096)
            if not chunk:
                break
            data += chunk
        client.sendall(b"HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok")
    except OSError:
        pass
    client.close()
)";

const char* const kPage = "http://127.0.0.1:1/pages/scores/setscore.cfm?game=lilyheave&score=0";

// A free port on 127.0.0.1: bound by the system's choice, then let go.
int FreePort()
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// The debug log in memory; the starter writes it from worker threads too.
class LockedDebugLog {
public:
    LockedDebugLog()
    {
        Clear();
        SetDebugLogSink(&Sink);
    }
    ~LockedDebugLog() { SetDebugLogSink(nullptr); }
    std::string Text()
    {
        std::lock_guard<std::mutex> hold(Lock());
        return Buffer();
    }
    void Clear()
    {
        std::lock_guard<std::mutex> hold(Lock());
        Buffer().clear();
    }

private:
    static std::mutex& Lock()
    {
        static std::mutex lock;
        return lock;
    }
    static std::string& Buffer()
    {
        static std::string buffer;
        return buffer;
    }
    static void Sink(const char* text)
    {
        std::lock_guard<std::mutex> hold(Lock());
        Buffer() += text;
    }
};

// What one run of the stand-in server noted.
struct ServerRun {
    std::string name;
    int pid = 0, sid = 0;
    std::string folder;
    Args args;
    std::map<int, std::string> descriptors;
    bool bound = false;
};

// The report of the worker's opening, waited for with a deadline.
bool WaitForReport(ScorePageReport* report)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!TakeScorePageReport(report)) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class StarterTest : public LaunchTest {
protected:
    void SetUp() override
    {
        LaunchTest::SetUp();
        TakeScorePageReport(nullptr);  // none left by another test
        WriteFakeProgram("bin/xdg-open", "xdg-open");
        port = FreePort();
        address = "http://127.0.0.1:" + std::to_string(port);
        SetEnv("LILYFLING_SCORE_SERVER", address);
        SetEnv("LILYFLING_LOG", root + "/server.log");
        // Nothing beside the test program: PATH alone decides unless a test
        // puts a program here.
        beside = root + "/beside";
        fs::create_directories(beside);
        SetScoreServerFolderForTests(beside.c_str());
    }
    void TearDown() override
    {
        WriteFile("out/stop", "");
        for (const ServerRun& run : Runs())
            if (run.pid > 0) kill(run.pid, SIGTERM);
        SetScoreServerFolderForTests(nullptr);
        LaunchTest::TearDown();
    }

    // A stand-in server program at `relative` that notes runs as `name`.
    void WriteFakeServer(const std::string& relative, const std::string& name)
    {
        WriteFile(relative + ".py", kFakeServer, true);
        WriteFile(relative, "#!/bin/sh\nexec '" + root + "/" + relative + ".py' '" + root + "/out' '" + name +
                                "' \"$@\"\n",
                  true);
    }

    std::vector<ServerRun> Runs()
    {
        std::vector<ServerRun> runs;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(root + "/out", error)) {
            std::string file = entry.path().filename();
            if (file.rfind("server-", 0) != 0 || entry.path().extension() != ".txt") continue;
            ServerRun run;
            std::ifstream in(entry.path());
            std::string key;
            while (in >> key) {
                std::string rest;
                std::getline(in, rest);
                if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
                if (key == "name") run.name = rest;
                if (key == "pid") run.pid = std::stoi(rest);
                if (key == "sid") run.sid = std::stoi(rest);
                if (key == "cwd") run.folder = rest;
                if (key == "arg") run.args.push_back(rest);
                if (key == "bound") run.bound = rest == "yes";
                if (key == "fd") {
                    std::istringstream fd(rest);
                    int number;
                    std::string target;
                    fd >> number >> target;
                    run.descriptors[number] = target;
                }
            }
            runs.push_back(run);
        }
        return runs;
    }

    // The setting as the game reads it, in a buffer of the test's own.
    const char* Server()
    {
        server = ScoreServer();
        return server.c_str();
    }

    std::string ServerLog()
    {
        std::ifstream in(root + "/server.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    int port = 0;
    std::string address, beside, server;
    LockedDebugLog log;
};

TEST_F(StarterTest, StartsTheServerWhenNothingAnswersThenUsesIt)
{
    WriteFakeServer("bin/lilyfling-scores", "on-path");
    // A descriptor the game holds open without close-on-exec must not reach
    // the server.
    int held = open((root + "/held").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(held, 0);
    BrowserResult browser;
    ScoreServerOutcome outcome = OpenScorePage(Server(), kPage, &browser);
    close(held);
    EXPECT_EQ(outcome, ScoreServerOutcome::Started) << log.Text();
    EXPECT_EQ(browser.outcome, BrowserResult::Outcome::Opened);
    EXPECT_EQ(ArgumentsOf("xdg-open"), Args{kPage});

    std::vector<ServerRun> runs = Runs();
    ASSERT_EQ(runs.size(), 1u) << log.Text();
    const ServerRun& run = runs[0];
    EXPECT_EQ(run.name, "on-path");
    EXPECT_TRUE(run.bound);
    EXPECT_EQ(run.args, (Args{"--listen", "127.0.0.1:" + std::to_string(port), "--idle-exit", "30"}));
    // The server makes the table's folder itself (mode 0700), not the game.
    EXPECT_FALSE(fs::exists(root + "/data/lilyfling"));
    // A session of its own, so the game's terminal and its end do not reach
    // it, and no hold on the folder the game was started in.
    EXPECT_EQ(run.sid, run.pid);
    EXPECT_EQ(run.folder, "/");
    // The standard streams: nothing to read, output to the log; nothing else.
    EXPECT_EQ(run.descriptors, (std::map<int, std::string>{
                                   {0, "/dev/null"}, {1, root + "/server.log"}, {2, root + "/server.log"}}));
    std::string serverLog = ServerLog();
    EXPECT_NE(serverLog.find("stand-in server out"), std::string::npos) << serverLog;
    EXPECT_NE(serverLog.find("stand-in server err"), std::string::npos) << serverLog;
    EXPECT_NE(log.Text().find("Score server at 127.0.0.1:" + std::to_string(port) +
                            ": the score server was started and answers."),
              std::string::npos)
        << log.Text();

    // The next time it answers at once and is used as it is.
    fs::remove(root + "/out/xdg-open.done");
    EXPECT_EQ(OpenScorePage(Server(), kPage), ScoreServerOutcome::Answering);
    EXPECT_EQ(ArgumentsOf("xdg-open"), Args{kPage});
    EXPECT_EQ(Runs().size(), 1u);
}

TEST_F(StarterTest, TheProgramBesideTheGameComesBeforePath)
{
    WriteFakeServer("bin/lilyfling-scores", "on-path");
    WriteFakeServer("beside/lilyfling-scores", "beside");
    EXPECT_EQ(OpenScorePage(Server(), kPage), ScoreServerOutcome::Started) << log.Text();
    std::vector<ServerRun> runs = Runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].name, "beside");

    char program[256];
    ASSERT_TRUE(ScoreServerProgram(beside.c_str(), program, sizeof program));
    EXPECT_EQ(std::string(program), beside + "/lilyfling-scores");
    ASSERT_TRUE(ScoreServerProgram((root + "/nowhere").c_str(), program, sizeof program));
    EXPECT_STREQ(program, "lilyfling-scores");
    ASSERT_TRUE(ScoreServerProgram(nullptr, program, sizeof program));
    EXPECT_STREQ(program, "lilyfling-scores");
}

// The server listens on numbers; a setting that says localhost gets it on
// 127.0.0.1, which the browser reaches by that name.
TEST_F(StarterTest, LocalhostIsStartedOnItsIpv4Address)
{
    WriteFakeServer("bin/lilyfling-scores", "on-path");
    SetEnv("LILYFLING_SCORE_SERVER", "http://localhost:" + std::to_string(port));
    EXPECT_EQ(OpenScorePage(Server(), kPage), ScoreServerOutcome::Started) << log.Text();
    std::vector<ServerRun> runs = Runs();
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_GE(runs[0].args.size(), 2u);
    EXPECT_EQ(runs[0].args[1], "127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(OpenScorePage(Server(), kPage), ScoreServerOutcome::Answering);
}

// Two games press the button at the same moment: both start a server, one
// of the two cannot take the port and ends, and both pages open on the other.
TEST_F(StarterTest, TwoGamesAtOnceEndWithOneServer)
{
    WriteFakeServer("bin/lilyfling-scores", "on-path");
    WriteFakeProgram("bin/xdg-open", "xdg-open");
    ScoreServerOutcome outcomes[2];
    std::thread other([&] { outcomes[1] = OpenScorePage(address.c_str(), kPage); });
    outcomes[0] = OpenScorePage(address.c_str(), kPage);
    other.join();
    for (ScoreServerOutcome outcome : outcomes)
        EXPECT_TRUE(outcome == ScoreServerOutcome::Started || outcome == ScoreServerOutcome::Answering)
            << DescribeScoreServerOutcome(outcome);
    int bound = 0;
    for (const ServerRun& run : Runs()) bound += run.bound;
    EXPECT_EQ(bound, 1);
}

TEST_F(StarterTest, WithoutTheProgramThePageOpensAnyway)
{
    BrowserResult browser;
    EXPECT_EQ(OpenScorePage(Server(), kPage, &browser), ScoreServerOutcome::ProgramMissing);
    EXPECT_EQ(browser.outcome, BrowserResult::Outcome::Opened);
    EXPECT_EQ(ArgumentsOf("xdg-open"), Args{kPage});
    EXPECT_NE(log.Text().find("lilyfling-scores was found neither beside the game nor on PATH; the page is opened "
                            "anyway."),
              std::string::npos)
        << log.Text();
}

// Something that takes connections and never answers holds the port: the
// game leaves it alone and opens the page.
TEST_F(StarterTest, APortHeldByAnotherProgramIsLeftAlone)
{
    WriteFakeServer("bin/lilyfling-scores", "on-path");
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    local.sin_port = htons(uint16_t(port));
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    EXPECT_EQ(OpenScorePage(Server(), kPage), ScoreServerOutcome::PortTaken);
    close(listener);
    EXPECT_EQ(ArgumentsOf("xdg-open"), Args{kPage});
    EXPECT_TRUE(Runs().empty());
    EXPECT_NE(log.Text().find("something that is no web server holds the score server's port"), std::string::npos)
        << log.Text();
}

// A server that ends at once (here: one that fails) is waited for no longer
// than the time it has to answer.
TEST_F(StarterTest, AServerThatNeverAnswersIsGivenUpAndThePageOpens)
{
    WriteFile("bin/lilyfling-scores", "#!/bin/sh\nexit 1\n", true);
    EXPECT_EQ(OpenScorePage(Server(), kPage), ScoreServerOutcome::NoAnswer);
    EXPECT_EQ(ArgumentsOf("xdg-open"), Args{kPage});
    EXPECT_NE(log.Text().find("did not answer within 3 s"), std::string::npos) << log.Text();
}

TEST_F(StarterTest, AnotherMachineIsNeverAskedNorStarted)
{
    WriteFakeServer("bin/lilyfling-scores", "on-path");
    SetEnv("LILYFLING_SCORE_SERVER", "https://scores.example:8443/lily");
    const char* page = "https://scores.example:8443/lily/pages/scores/setscore.cfm?game=lilyheave";
    EXPECT_EQ(OpenScorePage(Server(), page), ScoreServerOutcome::NotLocal);
    EXPECT_EQ(ArgumentsOf("xdg-open"), Args{page});
    EXPECT_TRUE(Runs().empty());
    EXPECT_EQ(log.Text().find("Score server"), std::string::npos) << log.Text();
}

// The click's wait runs on a worker: the call returns before the server has
// even taken its port, and a second click meanwhile is dropped.
TEST_F(StarterTest, TheClickDoesNotWaitForTheServer)
{
    WriteFakeServer("bin/lilyfling-scores", "on-path");
    SetEnv("FAKE_SERVER_DELAY", "1");
    OpenScorePageSoon(kPage);
    EXPECT_FALSE(fs::exists(root + "/out/xdg-open.done"));
    OpenScorePageSoon(kPage);
    EXPECT_NE(log.Text().find("the page is still being opened; this request is dropped."), std::string::npos)
        << log.Text();
    EXPECT_EQ(ArgumentsOf("xdg-open"), Args{kPage});
    // The worker has finished once a new request is taken again.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (log.Text().find("was started and answers") == std::string::npos && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(Runs().size(), 1u);
    ScorePageReport report;
    ASSERT_TRUE(WaitForReport(&report)) << log.Text();
    EXPECT_TRUE(report.opened);
    EXPECT_STREQ(report.address, kPage);
    EXPECT_FALSE(TakeScorePageReport(&report)) << "one opening, one report";
}

// A browser that fails is reported with what went wrong and the address to
// open by hand; the next opening's report replaces it.
TEST_F(StarterTest, AFailingBrowserIsReportedFromTheWorker)
{
    WriteFakeServer("bin/lilyfling-scores", "on-path");
    WriteFile("bin/xdg-open", "#!/bin/sh\necho 'no browser here' >&2\nexit 4\n", true);
    OpenScorePageSoon(kPage);
    ScorePageReport report;
    ASSERT_TRUE(WaitForReport(&report)) << log.Text();
    EXPECT_FALSE(report.opened);
    EXPECT_STREQ(report.problem, "xdg-open ended with 4");
    EXPECT_STREQ(report.address, kPage);
    EXPECT_NE(log.Text().find(std::string("Browser: xdg-open ended with 4 for ") + kPage + ".\n"
                              "  xdg-open: no browser here\n"),
              std::string::npos)
        << log.Text();

    WriteFakeProgram("bin/xdg-open", "xdg-open");
    OpenScorePageSoon(kPage);
    ASSERT_TRUE(WaitForReport(&report)) << log.Text();
    EXPECT_TRUE(report.opened);
}

struct LocalCase {
    const char* address;
    bool local;
    const char* authority;
    const char* listen;
    int port;
};

void PrintTo(const LocalCase& c, std::ostream* os) { *os << c.address; }

class LocalAddressTest : public ::testing::TestWithParam<LocalCase> {};

TEST_P(LocalAddressTest, OnlyPlainHttpOnThisMachineIsStarted)
{
    const LocalCase& c = GetParam();
    LocalScoreServer server{};
    ASSERT_EQ(LocalScoreServerOf(c.address, &server), c.local);
    if (!c.local) return;
    EXPECT_STREQ(server.authority, c.authority);
    EXPECT_STREQ(server.listen, c.listen);
    EXPECT_EQ(server.port, c.port);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, LocalAddressTest,
    ::testing::Values(LocalCase{"http://127.0.0.1:8650", true, "127.0.0.1:8650", "127.0.0.1:8650", 8650},
                      LocalCase{"http://127.4.5.6:1/lily", true, "127.4.5.6:1", "127.4.5.6:1", 1},
                      LocalCase{"http://localhost:9000", true, "localhost:9000", "127.0.0.1:9000", 9000},
                      LocalCase{"http://LocalHost", true, "localhost:80", "127.0.0.1:80", 80},
                      LocalCase{"http://[::1]:8650", true, "[::1]:8650", "[::1]:8650", 8650},
                      LocalCase{"https://127.0.0.1:8650", false, "", "", 0},
                      LocalCase{"http://128.0.0.1:8650", false, "", "", 0},
                      LocalCase{"http://10.0.0.1", false, "", "", 0},
                      LocalCase{"http://localhost.example:8650", false, "", "", 0},
                      LocalCase{"http://127.0.0.1.example", false, "", "", 0},
                      LocalCase{"http://[::2]:8650", false, "", "", 0},
                      LocalCase{"http://scores.example", false, "", "", 0}));

TEST_F(LaunchTest, TheTableLivesInTheUsersDataFolder)
{
    char path[512];
    SetEnv("XDG_DATA_HOME", "/somewhere/data");
    ASSERT_TRUE(ScoreTablePath(path, sizeof path));
    EXPECT_STREQ(path, "/somewhere/data/lilyfling/scores.sqlite");
    // A relative XDG_DATA_HOME is not allowed and is ignored.
    SetEnv("XDG_DATA_HOME", "relative");
    SetEnv("HOME", "/home/player");
    ASSERT_TRUE(ScoreTablePath(path, sizeof path));
    EXPECT_STREQ(path, "/home/player/.local/share/lilyfling/scores.sqlite");
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    EXPECT_FALSE(ScoreTablePath(path, sizeof path));
}

}  // namespace
