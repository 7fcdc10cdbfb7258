/*
 * Reads the command line and the environment into ServerOptions, and supplies the defaults the
 * start-up needs: the usage text, the version strings, whether proofs are required, the score key
 * setting, and the default table path with its folders. ParseServerOptions takes both "--option
 * value" and "--option=value", checks each value against its own rule, and stops at the first bad
 * one with a message in `problem`. After the arguments, an environment variable can still set the
 * idle exit. DefaultDatabasePath and MakeParentFolders work together when no --db is given.
 */
#include "server/Options.h"

#include "server/Parse.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

// Printed as it stands for --help.
const char* const kUsage =
    "Usage: lilyfling-scores [--listen ADDR:PORT] [--db FILE | --db postgresql://...]\n"
    "                        [--public-name NAME]... [--idle-exit MINUTES]\n"
    "                        [--require-proof | --accept-unproved] [--proof-workers N]\n"
    "                        [--proof-cpu SECONDS] [--proof-checker PATH]\n"
    "\n"
    "Keeps Lilyfling's high-score table and serves it over HTTP: the game's end screen\n"
    "opens its registration page, and http://ADDR:PORT/ shows the table.\n"
    "\n"
    "  --listen ADDR:PORT  address to listen on (default 127.0.0.1:8650; [::1]:PORT for IPv6;\n"
    "                      [::]:PORT for every address, IPv4 and IPv6; port 0 picks a free\n"
    "                      port and prints it)\n"
    "  --db FILE           SQLite file of the table (default $XDG_DATA_HOME/lilyfling/scores.sqlite)\n"
    "  --db postgresql://...  a PostgreSQL database instead, shared by several servers;\n"
    "                      keep the password in ~/.pgpass or PGPASSWORD, not in the address\n"
    "  --public-name NAME  a host name players reach the server by (it answers only requests\n"
    "                      for its listen address, its loopback names, on 0.0.0.0 or [::]\n"
    "                      this machine's host name, and these); repeatable\n"
    "  --idle-exit MINUTES end after this many minutes without a request (default: never)\n"
    "  --require-proof     refuse every score that its game's recording does not prove (the\n"
    "                      default when listening beyond loopback)\n"
    "  --accept-unproved   keep scores without a proof, shown apart from the ranking (the\n"
    "                      default on loopback)\n"
    "  --proof-workers N   games played again at once to prove their scores (default 2)\n"
    "  --proof-cpu SECONDS CPU time one replay may take before its proof is refused\n"
    "                      (default 60)\n"
    "  --proof-checker PATH  the program that plays the proofs again (default: the\n"
    "                      lilyfling-proof-check installed with this server)\n"
    "  --version           the version of this program\n"
    "  --help              this text\n"
    "\n"
    "LILYFLING_SCORE_KEY (hex) sets the key of the check values; it must be the game's key.\n"
    "Without it the key built into the program is used, which anyone with the program or\n"
    "its source knows: a server that listens beyond loopback with it takes forged scores,\n"
    "and says so at start. Set LILYFLING_SCORE_KEY for such a server and its games.\n";

#ifndef LILYFLING_VERSION
#error "LILYFLING_VERSION comes from the project's version"
#endif

std::string ServerVersionLine()
{
    return std::string("lilyfling-scores ") + LILYFLING_VERSION;
}

std::string ServerVersion()
{
    return LILYFLING_VERSION;
}

bool ProofsRequired(const ServerOptions& options)
{
    if (options.proofs != ServerOptions::Proofs::Default) return options.proofs == ServerOptions::Proofs::Required;
    return !(options.host.starts_with("127.") || options.host == "::1");
}

namespace {

// A host name (letters, digits, '-' and '.') or an address literal, without a port.
bool ValidHostName(const std::string& name)
{
    // 253 characters is the longest host name allowed.
    if (name.empty() || name.size() > 253) return false;
    if (name.front() == '[' && name.back() == ']') {
        // In a bracketed literal, everything between the brackets must be hex digits, ':' or '.'.
        // For "[::1]" the first other character is the closing bracket at index 4, which is size -
        // 1. "[]" is refused by the size check.
        return name.size() > 2 && name.find_first_not_of("0123456789abcdefABCDEF:.", 1) == name.size() - 1;
    }
    // Without brackets a ':' is not allowed, so "host:8650" is refused: the name carries no port.
    return name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-.") ==
           std::string::npos;
}

// Whole decimal numbers from 1 to `high`, written plainly.
bool ReadCount(const std::string& text, int high, int* out)
{
    uint64_t value = 0;
    // The high bound goes to ReadPlainNumber, and zero is refused here, so accepted values run
    // from 1 to `high`.
    if (ReadPlainNumber(text, static_cast<uint64_t>(high), &value) != NumberRead::Ok || value == 0) return false;
    *out = static_cast<int>(value);
    return true;
}

}  // namespace

#ifndef LILYFLING_DEFAULT_SCORE_KEY
#error "LILYFLING_DEFAULT_SCORE_KEY comes from the build setting LILYFLING_SCORE_KEY"
#endif

const char* ScoreKeySetting()
{
    // An empty value is kept, as the game keeps it: the key reader refuses
    // it instead of the built-in key standing in without a word.
    const char* value = std::getenv("LILYFLING_SCORE_KEY");
    // Only an unset variable falls back to the build's key.
    return value ? value : LILYFLING_DEFAULT_SCORE_KEY;
}

bool ScoreKeyIsBuiltIn()
{
    // The test compares text, so a variable set to the same text as the built-in key also counts
    // as built in.
    return std::strcmp(ScoreKeySetting(), LILYFLING_DEFAULT_SCORE_KEY) == 0;
}

bool ParseListenAddress(const std::string& text, std::string* host, int* port)
{
    // The port is not optional here; an IPv6 address needs its brackets.
    std::string name;
    int value = -1;
    // The port starts at -1, so any negative result, including no port set, is refused.
    if (!SplitHostPort(text, &name, &value) || value < 0) return false;
    *host = name;
    *port = value;
    return true;
}

bool ParseServerOptions(int argc, const char* const argv[], ServerOptions* options, std::string* problem)
{
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i], value;
        bool hasValue = false;
        size_t equals = argument.find('=');
        // Only options starting "--" are split, at the first '=': "--db=a=b" gives the value
        // "a=b".
        if (argument.starts_with("--") && equals != std::string::npos) {
            value = argument.substr(equals + 1);
            argument.resize(equals);
            hasValue = true;
        }
        if (argument == "--help" || argument == "-h") {
            options->help = true;
            continue;
        }
        if (argument == "--version") {
            options->version = true;
            continue;
        }
        // These two take no value; when both are given, the last one wins.
        if (argument == "--require-proof" || argument == "--accept-unproved") {
            if (hasValue) {
                *problem = argument + " takes no value";
                return false;
            }
            options->proofs = argument == "--require-proof" ? ServerOptions::Proofs::Required
                                                            : ServerOptions::Proofs::Accepted;
            continue;
        }
        // Any other option needs a value; anything outside this list, a lone word included, is
        // refused.
        if (argument != "--listen" && argument != "--db" && argument != "--public-name" && argument != "--idle-exit" &&
            argument != "--proof-workers" && argument != "--proof-cpu" && argument != "--proof-checker") {
            *problem = "unknown option " + argument;
            return false;
        }
        // The next argument is taken as the value whatever it looks like: "--db --help" names a
        // table file "--help".
        if (!hasValue) {
            if (i + 1 >= argc) {
                *problem = argument + " needs a value";
                return false;
            }
            value = argv[++i];
        }
        if (argument == "--db") {
            if (value.empty()) {
                *problem = "--db needs a file name or a postgresql:// address";
                return false;
            }
            options->database = value;
        } else if (argument == "--public-name") {
            if (!ValidHostName(value)) {
                *problem = "--public-name needs a host name such as scores.example.org (no port)";
                return false;
            }
            // The brackets are removed from an address literal, so "[::1]" is kept as "::1".
            std::string name = value.front() == '[' ? value.substr(1, value.size() - 2) : value;
            options->publicNames.push_back(name);
        } else if (argument == "--idle-exit") {
            int minutes = 0;
            // 7 * 24 * 60 = 10080 minutes, one week, stored as at most 604800 seconds.
            if (!ReadCount(value, 7 * 24 * 60, &minutes)) {
                *problem = "--idle-exit needs a whole number of minutes from 1 to 10080";
                return false;
            }
            options->idleExitSeconds = minutes * 60;
        } else if (argument == "--proof-workers") {
            if (!ReadCount(value, 64, &options->proofWorkers)) {
                *problem = "--proof-workers needs a whole number from 1 to 64";
                return false;
            }
        } else if (argument == "--proof-cpu") {
            if (!ReadCount(value, 3600, &options->proofCpuSeconds)) {
                *problem = "--proof-cpu needs a whole number of seconds from 1 to 3600";
                return false;
            }
        } else if (argument == "--proof-checker") {
            // A relative path is refused.
            if (value.empty() || value.front() != '/') {
                *problem = "--proof-checker needs the checker program's absolute path";
                return false;
            }
            options->proofChecker = value;
        } else if (!ParseListenAddress(value, &options->host, &options->port)) {
            *problem = "--listen needs ADDR:PORT, such as 127.0.0.1:8650 or [::1]:8650";
            return false;
        }
    }
    // The variable is read after the arguments, so it overrides --idle-exit. An empty value is
    // ignored, and the limit is one week, this time in seconds.
    const char* seconds = std::getenv("LILYFLING_SCORES_IDLE_EXIT_SECONDS");
    if (seconds && *seconds && !ReadCount(seconds, 7 * 24 * 3600, &options->idleExitSeconds)) {
        *problem = "LILYFLING_SCORES_IDLE_EXIT_SECONDS needs a whole number of seconds";
        return false;
    }
    return true;
}

std::string DefaultDatabasePath()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    std::string base;
    // XDG_DATA_HOME counts only when it is absolute; otherwise HOME/.local/share is used. An empty
    // result, when neither is absolute, tells the caller there is no default.
    if (data && data[0] == '/') {
        base = data;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') return "";
        base = std::string(home) + "/.local/share";
    }
    return base + "/lilyfling/scores.sqlite";
}

bool MakeParentFolders(const std::string& path, std::string* problem)
{
    // The search starts at index 1, so the leading '/' of an absolute path does not try an empty
    // folder name. Each prefix ending at a '/' is made, but not the last part:
    // "/a/b/scores.sqlite" makes "/a" and "/a/b". Folders that already exist are left as they are,
    // and new ones get mode 0700.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        std::string folder = path.substr(0, slash);
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            *problem = "cannot make " + folder + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}
