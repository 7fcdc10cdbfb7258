#pragma once
// The score server on demand. When the score server setting names this
// machine and nothing answers there, the game starts lilyfling-scores on
// exactly that address, detached from the game, waits until it answers and
// then opens the page. A server that already answers is used as it is.
#include <cstddef>
#include <cstdint>
#include <string>

#include "web/OpenUrl.h"

// How long a server that was just started has to answer.
constexpr int kScoreServerWaitMs = 3000;
// A server started by the game ends after this many idle minutes.
constexpr int kScoreServerIdleMinutes = 30;

// Where a score server on this machine listens, read from a score server
// address as ScoreServer gives it.
struct LocalScoreServer {
    char host[64];        // as the address names it: "127.0.0.1", "localhost", "[::1]"
    char authority[80];   // host:port, as a browser names the server in its requests
    char listen[80];      // the server's --listen value: numeric, localhost being 127.0.0.1
    uint16_t port;
};

// True, with `out` filled in, when `address` is an http:// address on this
// machine: a host in 127.0.0.0/8, "localhost" or [::1], any port (80 when
// none is given). An https:// address is not: the server speaks plain HTTP.
bool LocalScoreServerOf(const char* address, LocalScoreServer* out);

enum class ScoreServerOutcome {
    NotLocal,         // the setting names another machine: the page is opened as it is
    Answering,        // a server answered at once
    Started,          // the game started the server and it answered
    ProgramMissing,   // lilyfling-scores was found neither beside the game nor on PATH
    PortTaken,        // something that is no web server holds the port
    NoAnswer,         // the server was started but nothing answered in time
    NoDataFolder,     // neither XDG_DATA_HOME nor HOME names a folder for the table
    OtherAccount,     // at this account's own address, another account's program listens: no page
};

// One line that says what happened, for the debug log and messages.
const char* DescribeScoreServerOutcome(ScoreServerOutcome outcome);

// Whether `address` is this account's own server: on this machine at
// AccountScorePort(). What answers there must be a program of this account.
bool IsAccountScoreServer(const char* address);

// Makes sure the score server at `server` (an address as ScoreServer gives
// it) answers, starting it when the address is on this machine and nothing
// answers; says what happened in the debug log. Blocks up to about
// kScoreServerWaitMs.
ScoreServerOutcome EnsureScoreServer(const char* server);

// The same, then opens `page` in the browser (OpenUrl); the page is opened
// whatever the server did, except where another account's program holds
// this account's own address (OtherAccount: `browser` then says NotTried). Blocks up to about kScoreServerWaitMs and then
// kBrowserWatchMs: run it off the animation. `browser` tells what became of
// the browser.
ScoreServerOutcome OpenScorePage(const char* server, const char* page, BrowserResult* browser = nullptr);

// The same for the score server setting, on a worker thread of its own:
// returns at once, and the worker leaves a report for TakeScorePageReport.
// While one such opening is still waiting for its server, another request is
// dropped. With a `proof` (a recording's text), the worker sends it to the
// server first and the page opens with "&proof=ID" added; a proof that
// cannot be sent leaves the page as it is (the score goes unproved).
void OpenScorePageSoon(const char* page, std::string proof = std::string());

// What an opening on the worker came to, for the screen the player looks at.
struct ScorePageReport {
    bool opened = false;
    bool byHand = false;      // when not opened: the address may be opened by hand
    char problem[160] = {};   // when not opened: what went wrong, in a few words
    char address[640] = {};   // the page
};

// Takes the report of the last opening that has finished since the previous
// call, if any (an older one is replaced by a newer one). Any thread.
bool TakeScorePageReport(ScorePageReport* out);

// The program to start: `folder`/lilyfling-scores when that can run,
// otherwise the bare name, which the start looks up on PATH. False when it
// does not fit.
bool ScoreServerProgram(const char* folder, char* out, size_t size);

// The table file: $XDG_DATA_HOME/lilyfling/scores.sqlite, XDG_DATA_HOME
// being ~/.local/share when unset or not absolute. False when neither
// variable helps.
bool ScoreTablePath(char* out, size_t size);

// Test seam: the folder searched before PATH (null restores the folder of
// the game's own executable).
void SetScoreServerFolderForTests(const char* folder);
