// lilyfling-scores: the high-score server that ships with the game.
#include "server/HttpServer.h"
#include "server/Log.h"
#include "server/Options.h"
#include "server/ProofCheck.h"
#include "server/Proofs.h"
#include "server/ScoreServer.h"
#include "server/ScoreStore.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

// How long the log may take to write its last lines at the end; a log
// nobody reads does not hold the end up longer.
constexpr std::chrono::milliseconds kLastLinesWait{200};

std::string Where(const std::string& database)
{
    // A PostgreSQL address may carry a password: it is never printed.
    return IsPostgresAddress(database) ? "a PostgreSQL database" : database;
}

bool Loopback(const std::string& host)
{
    return host.starts_with("127.") || host == "::1";
}

std::string Url(const std::string& host, int port)
{
    bool v6 = host.find(':') != std::string::npos;
    return "http://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + "/";
}

// Raises the limit of open files as far as allowed, and returns how many
// connections the server may hold with it: the library keeps a reserve
// above the cap, and the database and the logs need a few.
size_t ConnectionsAllowed()
{
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
        getrlimit(RLIMIT_NOFILE, &files);
    }
    size_t open = files.rlim_cur == RLIM_INFINITY ? 1 << 20 : static_cast<size_t>(files.rlim_cur);
    return std::clamp<size_t>(open > 160 ? (open - 160) / 2 : 16, 16, 1000);
}

}  // namespace

int main(int argc, char** argv)
{
    ServerOptions options;
    std::string problem;
    if (!ParseServerOptions(argc, argv, &options, &problem)) {
        std::fprintf(stderr, "lilyfling-scores: %s\nTry lilyfling-scores --help.\n", problem.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (options.version) {
        std::printf("%s\n", ServerVersionLine().c_str());
        return 0;
    }
    bool defaultTable = options.database.empty();
    if (defaultTable) {
        options.database = DefaultDatabasePath();
        if (options.database.empty()) {
            std::fprintf(stderr, "lilyfling-scores: neither XDG_DATA_HOME nor HOME is set; name a file with --db\n");
            return 2;
        }
    }
    ScoreServiceSettings settings;
    char keyProblem[160];
    if (!ParseScoreKey(ScoreKeySetting(), &settings.key, keyProblem, sizeof keyProblem)) {
        std::fprintf(stderr, "lilyfling-scores: LILYFLING_SCORE_KEY: %s\n", keyProblem);
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    HttpLimits limits;
    limits.connections = ConnectionsAllowed();

    // The port first: a server that cannot listen leaves no table behind.
    int port = 0;
    int listening = ListenOn(options.host, options.port, &port);
    if (listening < 0) {
        std::fprintf(stderr, "lilyfling-scores: cannot listen on %s (in use, or not an address of this machine)\n",
                     Url(options.host, options.port).c_str());
        return 1;
    }
    if (defaultTable && !MakeParentFolders(options.database, &problem)) {
        std::fprintf(stderr, "lilyfling-scores: %s\n", problem.c_str());
        return 1;
    }
    std::unique_ptr<ScoreStore> store = OpenScoreStore(options.database);
    if (!store) {
        TheLog().Flush(kLastLinesWait);
        std::fprintf(stderr, "lilyfling-scores: cannot open the table at %s\n", Where(options.database).c_str());
        return 1;
    }

    // The library's threads inherit this mask, so only the loop below sees
    // the signals that end the server, and it can stop it safely.
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGINT);
    sigaddset(&ending, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);

    // The proofs: played again by the checker, a few at a time, each in a
    // process of its own under its limits.
    ProofSettings proofs;
    proofs.checker = FindProofChecker(options.proofChecker);
    proofs.workers = options.proofWorkers;
    proofs.limits.cpuSeconds = options.proofCpuSeconds;
    proofs.limits.maxSteps = static_cast<uint64_t>(options.proofCpuSeconds) * kReplayStepsPerCpuSecond / 2;
    proofs.limits.wallSeconds = 2 * options.proofCpuSeconds + 10;
    proofs.requireProof = ProofsRequired(options);
    if (proofs.checker.empty()) {
        const std::string where = options.proofChecker.empty() ? "lilyfling-proof-check" : options.proofChecker;
        if (proofs.requireProof) {
            store->Stop();
            close(listening);
            std::fprintf(stderr, "lilyfling-scores: %s cannot be run, so no score can be proved; the server would "
                                 "refuse every score (give --proof-checker PATH, or --accept-unproved)\n",
                         where.c_str());
            return 1;
        }
        TheLog().Line("warning: " + where + " cannot be run: proofs are not taken, and every score is kept apart "
                      "from the ranking as not proved");
    }
    ProofReferee referee(*store, proofs);

    settings.listenHost = options.host;
    settings.port = port;
    settings.requireProof = proofs.requireProof;
    settings.publicNames = options.publicNames;
    // On every address, the machine's own name is how a classroom finds it.
    if (options.host == "0.0.0.0" || options.host == "::") settings.hostNames = OwnHostNames();
    ScoreService service(*store, settings, &referee);
    referee.Start();
    HttpServer server;
    if (!server.Start(listening, service, limits)) {
        close(listening);
        std::fprintf(stderr, "lilyfling-scores: cannot start serving on %s\n", Url(options.host, port).c_str());
        return 1;
    }
    std::printf("lilyfling-scores: the table at %s is served on %s\n", Where(options.database).c_str(),
                Url(options.host, port).c_str());
    std::fflush(stdout);
    if (!Loopback(options.host) && ScoreKeyIsBuiltIn()) {
        TheLog().Line("warning: listening on " + Url(options.host, port) +
                      " with the key built into the program, which anyone with the program or its source knows:"
                      " every score sent here can be forged. Set LILYFLING_SCORE_KEY to a key of your own (32"
                      " hexadecimal digits) for this server and the games that register here.");
    }

    // Asleep until a signal comes, or until the idle time would be up.
    while (true) {
        if (options.idleExitSeconds <= 0) {
            int signal = 0;
            if (sigwait(&ending, &signal) == 0) break;
            continue;
        }
        auto until = service.LastRequest() + std::chrono::seconds(options.idleExitSeconds);
        auto left = until - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) {
            std::printf("lilyfling-scores: no request for %d s; stopping\n", options.idleExitSeconds);
            std::fflush(stdout);
            break;
        }
        auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count() + 1000000;
        const timespec wait{static_cast<time_t>(nanoseconds / 1000000000), static_cast<long>(nanoseconds % 1000000000)};
        if (sigtimedwait(&ending, nullptr, &wait) >= 0) break;
    }
    // Queries under way are cancelled and waits for the table end, so that
    // the requests being answered end at once.
    referee.Stop();
    store->Stop();
    server.Stop();
    TheLog().Flush(kLastLinesWait);
    return 0;
}
