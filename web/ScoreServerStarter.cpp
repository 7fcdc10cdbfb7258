#include "web/ScoreServerStarter.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "base/Diagnostics.h"
#include "platform/net/HttpProbe.h"
#include "platform/net/PortOwner.h"
#include "platform/net/Process.h"
#include "web/OpenUrl.h"
#include "web/ProofUpload.h"
#include "web/Settings.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kProgramName = "lilyfling-scores";
constexpr size_t kPathSize = 4096;
// How long an answer may take: the table page of a server that is busy
// writing still comes back well within this on a slow machine.
constexpr int kProbeMs = 2000;
constexpr int kRetryMs = 50;

const char* gFolderForTests = nullptr;
std::atomic<bool> gOpening{false};

// The last finished opening's report, from a worker to the main thread.
std::mutex gReportLock;
ScorePageReport gReport;
bool gReportWaiting = false;

void Post(const ScorePageReport& report)
{
    std::lock_guard<std::mutex> hold(gReportLock);
    gReport = report;
    gReportWaiting = true;
}

void Report(ScoreServerOutcome server, const BrowserResult& browser, const char* page)
{
    ScorePageReport report;
    report.opened = browser.outcome == BrowserResult::Outcome::Opened;
    // The score would go to another account's table: not by hand either.
    report.byHand = server != ScoreServerOutcome::OtherAccount;
    if (report.byHand)
        DescribeBrowserFailure(browser, report.problem, sizeof report.problem);
    else
        std::snprintf(report.problem, sizeof report.problem, "another account's program holds port %u",
                      unsigned(AccountScorePort()));
    std::snprintf(report.address, sizeof report.address, "%s", page);
    Post(report);
}

// After the probe found something at this account's own address: whether
// it is this account's. Where the kernel's tables cannot be read there is no
// telling, and the server is taken as it answers.
bool HeldByAnotherAccount(const LocalScoreServer& server)
{
    PortOwner owner = LoopbackPortOwner(server.port);
    if (owner == PortOwner::Unknown)
        DebugLog("Score server: whose program holds port %u cannot be told.\n", unsigned(server.port));
    return owner == PortOwner::Another;
}

bool EqualIgnoringCase(const char* a, size_t length, const char* b)
{
    if (std::strlen(b) != length) return false;
    for (size_t i = 0; i < length; ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? char(a[i] - 'A' + 'a') : a[i];
        if (x != b[i]) return false;
    }
    return true;
}

bool IsLoopbackIpv4(const char* host, size_t length)
{
    char copy[16];
    if (length == 0 || length >= sizeof copy) return false;
    std::memcpy(copy, host, length);
    copy[length] = '\0';
    return IsNumericAddress(copy, false) && std::strncmp(copy, "127.", 4) == 0;
}

// Asks each numeric address the server's host stands for.
HttpProbeResult Probe(const LocalScoreServer& server, int timeoutMs)
{
    const char* addresses[2] = {server.host, nullptr};
    if (std::strcmp(server.host, "[::1]") == 0)
        addresses[0] = "::1";
    else if (std::strcmp(server.host, "localhost") == 0)
        addresses[0] = "127.0.0.1", addresses[1] = "::1";
    HttpProbeResult result = HttpProbeResult::Refused;
    for (const char* address : addresses) {
        if (!address) break;
        HttpProbeResult one = ProbeHttpServer(address, server.port, server.authority, timeoutMs);
        if (one == HttpProbeResult::Answers) return one;
        if (one == HttpProbeResult::NotHttp) result = one;
    }
    return result;
}

ScoreServerOutcome StartAndWait(const LocalScoreServer& server)
{
    // The server keeps its default table at this path and makes its folders
    // itself, readable by the user alone: the game names no file.
    char table[kPathSize];
    if (!ScoreTablePath(table, sizeof table)) return ScoreServerOutcome::NoDataFolder;

    char folder[kPathSize] = "";
    if (gFolderForTests)
        std::snprintf(folder, sizeof folder, "%s", gFolderForTests);
    else if (!OwnExecutableFolder(folder, sizeof folder))
        folder[0] = '\0';
    char program[kPathSize];
    if (!ScoreServerProgram(folder[0] ? folder : nullptr, program, sizeof program))
        return ScoreServerOutcome::ProgramMissing;
    char idle[16];
    std::snprintf(idle, sizeof idle, "%d", kScoreServerIdleMinutes);
    const char* argv[] = {program, "--listen", server.listen, "--idle-exit", idle, nullptr};
    DebugLog("Score server: nothing answers at %s; starting %s.\n", server.authority, program);
    if (!StartDetachedServer(argv, std::getenv("LILYFLING_LOG"))) return ScoreServerOutcome::ProgramMissing;

    // Another game may start its own server at the same moment: one of the
    // two cannot take the port and ends, and both games use the other.
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kScoreServerWaitMs);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return ScoreServerOutcome::NoAnswer;
        if (Probe(server, int(left)) == HttpProbeResult::Answers) return ScoreServerOutcome::Started;
        std::this_thread::sleep_for(std::chrono::milliseconds(kRetryMs));
    }
}

}  // namespace

bool LocalScoreServerOf(const char* address, LocalScoreServer* out)
{
    if (!address || !out || std::strncmp(address, "http://", 7) != 0) return false;
    const char* host = address + 7;
    const char* hostEnd;
    if (*host == '[') {
        if (std::strncmp(host, "[::1]", 5) != 0) return false;
        hostEnd = host + 5;
    } else {
        hostEnd = host + std::strcspn(host, ":/");
        size_t length = size_t(hostEnd - host);
        if (!EqualIgnoringCase(host, length, "localhost") && !IsLoopbackIpv4(host, length)) return false;
    }
    long port = 80;
    if (*hostEnd == ':') {
        char* end = nullptr;
        port = std::strtol(hostEnd + 1, &end, 10);
        if (end == hostEnd + 1 || port < 1 || port > 65535 || (*end != '\0' && *end != '/')) return false;
    } else if (*hostEnd != '\0' && *hostEnd != '/') {
        return false;
    }
    size_t length = size_t(hostEnd - host);
    if (length >= sizeof out->host) return false;
    std::memcpy(out->host, host, length);
    out->host[length] = '\0';
    // Host names compare without case; the server is told the usual spelling.
    if (out->host[0] != '[' && !IsNumericAddress(out->host, false)) std::strcpy(out->host, "localhost");
    out->port = uint16_t(port);
    std::snprintf(out->authority, sizeof out->authority, "%s:%ld", out->host, port);
    // The server listens on a numeric address; localhost's is the IPv4 one.
    bool named = std::strcmp(out->host, "localhost") == 0;
    std::snprintf(out->listen, sizeof out->listen, "%s:%ld", named ? "127.0.0.1" : out->host, port);
    return true;
}

const char* DescribeScoreServerOutcome(ScoreServerOutcome outcome)
{
    switch (outcome) {
    case ScoreServerOutcome::NotLocal: return "the score server is on another machine";
    case ScoreServerOutcome::Answering: return "the score server answers";
    case ScoreServerOutcome::Started: return "the score server was started and answers";
    case ScoreServerOutcome::ProgramMissing:
        return "lilyfling-scores was found neither beside the game nor on PATH; the page is opened anyway";
    case ScoreServerOutcome::PortTaken:
        return "something that is no web server holds the score server's port; the page is opened anyway";
    case ScoreServerOutcome::NoAnswer:
        return "the score server was started but did not answer within 3 s; the page is opened anyway";
    case ScoreServerOutcome::NoDataFolder:
        return "neither XDG_DATA_HOME nor HOME names a folder for the score table; the page is opened anyway";
    case ScoreServerOutcome::OtherAccount:
        return "another account's program listens on this account's score server port; the page is not opened";
    }
    return "";
}

bool IsAccountScoreServer(const char* address)
{
    LocalScoreServer server;
    return LocalScoreServerOf(address, &server) && server.port == AccountScorePort();
}

ScoreServerOutcome EnsureScoreServer(const char* address)
{
    LocalScoreServer server;
    ScoreServerOutcome outcome = ScoreServerOutcome::NotLocal;
    if (LocalScoreServerOf(address, &server)) {
        HttpProbeResult first = Probe(server, kProbeMs);
        if (first == HttpProbeResult::Answers)
            outcome = ScoreServerOutcome::Answering;
        else if (first == HttpProbeResult::NotHttp)
            outcome = ScoreServerOutcome::PortTaken;
        else
            outcome = StartAndWait(server);
        // Whatever answers at this account's own address (ours, or one that
        // took the port while ours started) must be this account's: another
        // account's would take the score to its table.
        if (outcome != ScoreServerOutcome::ProgramMissing && outcome != ScoreServerOutcome::NoDataFolder &&
            IsAccountScoreServer(address) && HeldByAnotherAccount(server))
            outcome = ScoreServerOutcome::OtherAccount;
        DebugLog("Score server at %s: %s.\n", server.authority, DescribeScoreServerOutcome(outcome));
    }
    return outcome;
}

ScoreServerOutcome OpenScorePage(const char* address, const char* page, BrowserResult* browser)
{
    ScoreServerOutcome outcome = EnsureScoreServer(address);
    if (outcome == ScoreServerOutcome::OtherAccount) {
        if (browser) {
            *browser = BrowserResult{};
            browser->outcome = BrowserResult::Outcome::NotTried;
        }
    } else {
        OpenUrl(page, browser);
    }
    return outcome;
}

void OpenScorePageSoon(const char* page, std::string proof)
{
    if (!page) return;
    if (gOpening.exchange(true)) {
        DebugLog("Score server: the page is still being opened; this request is dropped.\n");
        return;
    }
    // Neither the wait for a server that is starting, nor the proof's
    // sending, nor the watch of the browser may hold up the animation.
    try {
        // The worker keeps copies: the settings' buffers belong to the main thread.
        std::thread([address = std::string(ScoreServer()), page = std::string(page), proof = std::move(proof)] {
            ScoreServerOutcome server = EnsureScoreServer(address.c_str());
            // The proof goes to the server the page is on, never to another
            // account's.
            std::string id;
            const bool proved = server != ScoreServerOutcome::OtherAccount && !proof.empty() &&
                                SendProof(address, proof, &id);
            const std::string url = proved ? WithProof(page, id) : page;
            // Clear before the browser runs: a click once the page is open
            // opens it again, as every click does.
            gOpening.store(false);
            BrowserResult browser;
            browser.outcome = BrowserResult::Outcome::NotTried;
            if (server != ScoreServerOutcome::OtherAccount) OpenUrl(url.c_str(), &browser);
            Report(server, browser, url.c_str());
        }).detach();
    } catch (const std::system_error&) {
        gOpening.store(false);
        DebugLog("Score server: no thread to open the page on; it is not opened.\n");
        ScorePageReport report;
        std::snprintf(report.problem, sizeof report.problem, "the game could not start a thread to open it");
        std::snprintf(report.address, sizeof report.address, "%s", page);
        Post(report);
    }
}

bool TakeScorePageReport(ScorePageReport* out)
{
    std::lock_guard<std::mutex> hold(gReportLock);
    if (!gReportWaiting) return false;
    if (out) *out = gReport;
    gReportWaiting = false;
    return true;
}

bool ScoreServerProgram(const char* folder, char* out, size_t size)
{
    if (!out || size == 0) return false;
    if (folder) {
        int written = std::snprintf(out, size, "%s/%s", folder, kProgramName);
        if (written > 0 && size_t(written) < size && IsExecutableFile(out)) return true;
    }
    int written = std::snprintf(out, size, "%s", kProgramName);
    return written > 0 && size_t(written) < size;
}

bool ScoreTablePath(char* out, size_t size)
{
    if (!out || size == 0) return false;
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    int written;
    if (data && data[0] == '/')
        written = std::snprintf(out, size, "%s/lilyfling/scores.sqlite", data);
    else if (home && home[0] == '/')
        written = std::snprintf(out, size, "%s/.local/share/lilyfling/scores.sqlite", home);
    else
        return false;
    return written > 0 && size_t(written) < size;
}

void SetScoreServerFolderForTests(const char* folder) { gFolderForTests = folder; }
