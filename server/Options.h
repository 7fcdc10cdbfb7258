#pragma once
// The command line of lilyfling-scores.
#include <string>
#include <vector>

constexpr const char* kDefaultListenHost = "127.0.0.1";
constexpr int kDefaultListenPort = 8650;

struct ServerOptions {
    std::string host = kDefaultListenHost;
    int port = kDefaultListenPort;  // 0: any free port, reported at start
    std::string database;           // empty: DefaultDatabasePath()
    std::vector<std::string> publicNames;  // further names the server is reached by
    int idleExitSeconds = 0;               // 0: never ends for want of requests
    // Whether registrations without a proved score are refused (--require-
    // proof, --accept-unproved); unset: refused when listening beyond loopback.
    enum class Proofs { Default, Required, Accepted };
    Proofs proofs = Proofs::Default;
    int proofWorkers = 2;       // replays at once
    int proofCpuSeconds = 60;   // CPU budget of one replay
    std::string proofChecker;   // empty: found beside the program or where it is installed
    bool help = false;
    bool version = false;
};

// Reads --listen ADDR:PORT ("[::1]:8650" for IPv6), --db FILE|postgresql://...,
// --public-name NAME (repeatable), --idle-exit MINUTES, --require-proof,
// --accept-unproved, --proof-workers N, --proof-cpu SECONDS, --proof-checker
// PATH, --help and --version, each with a value also as --name=value. False with `problem` set on anything else, on a
// missing value or on a malformed address, name or count.
// LILYFLING_SCORES_IDLE_EXIT_SECONDS in the environment, when set, gives the
// idle time in seconds instead (for tests).
bool ParseServerOptions(int argc, const char* const argv[], ServerOptions* options, std::string* problem);

// Splits "host:port" or "[v6 address]:port". False when malformed.
bool ParseListenAddress(const std::string& text, std::string* host, int* port);

// $XDG_DATA_HOME/lilyfling/scores.sqlite, or ~/.local/share/... when that is
// unset or not absolute. Empty when neither variable helps.
std::string DefaultDatabasePath();

// Creates the folders above `path` that are missing (mode 0700). False with
// `problem` set when one cannot be made.
bool MakeParentFolders(const std::string& path, std::string* problem);

// The key of the check values as the setting gives it: LILYFLING_SCORE_KEY
// from the environment, else the build setting of the same name (the game
// reads it the same way). A secret: never print it.
const char* ScoreKeySetting();

// True when the key in use is the one built into the program, which anyone
// with the program or its source can read.
bool ScoreKeyIsBuiltIn();

extern const char* const kUsage;

// "lilyfling-scores" and the version of the build.
std::string ServerVersionLine();
// The version alone: the game whose rules this server's checker plays.
std::string ServerVersion();

// Whether registrations must be proved: as the options say, and by default
// when listening beyond loopback (`host` the listen address).
bool ProofsRequired(const ServerOptions& options);
