// lilyfling-scores: the high-score server that ships with the game.
#include "server/Options.h"
#include "server/ScoreServer.h"
#include "server/ScoreStore.h"

#include <httplib.h>

#include <signal.h>

#include <cstdio>
#include <thread>

namespace {

std::string Where(const std::string& database)
{
    // A PostgreSQL address may carry a password: it is never printed.
    return IsPostgresAddress(database) ? "a PostgreSQL database" : database;
}

std::string Url(const std::string& host, int port)
{
    bool v6 = host.find(':') != std::string::npos;
    return "http://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + "/";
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
    if (options.database.empty()) {
        options.database = DefaultDatabasePath();
        if (options.database.empty()) {
            std::fprintf(stderr, "lilyfling-scores: neither XDG_DATA_HOME nor HOME is set; name a file with --db\n");
            return 2;
        }
        if (!MakeParentFolders(options.database, &problem)) {
            std::fprintf(stderr, "lilyfling-scores: %s\n", problem.c_str());
            return 1;
        }
    }
    ScoreKey key;
    char keyProblem[160];
    if (!ParseScoreKey(ScoreKeySetting(), &key, keyProblem, sizeof keyProblem)) {
        std::fprintf(stderr, "lilyfling-scores: LILYFLING_SCORE_KEY: %s\n", keyProblem);
        return 2;
    }
    std::unique_ptr<ScoreStore> store = OpenScoreStore(options.database);
    if (!store) {
        std::fprintf(stderr, "lilyfling-scores: cannot open the table at %s\n", Where(options.database).c_str());
        return 1;
    }

    // The worker threads inherit this mask, so only the waiter below sees
    // the signals that end the server, and it can stop it safely.
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGINT);
    sigaddset(&ending, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);
    signal(SIGPIPE, SIG_IGN);

    ScoreHttpServer server;
    SetUpScoreServer(server, *store, key);
    int port = server.Bind(options.host, options.port);
    if (port < 0) {
        std::fprintf(stderr, "lilyfling-scores: cannot listen on %s (in use, or not an address of this machine)\n",
                     Url(options.host, options.port).c_str());
        return 1;
    }
    std::printf("lilyfling-scores: the table at %s is served on %s\n", Where(options.database).c_str(),
                Url(options.host, port).c_str());
    std::fflush(stdout);

    std::thread waiter([&server, ending] {
        int received = 0;
        sigwait(&ending, &received);
        server.stop();
    });
    waiter.detach();
    bool clean = server.listen_after_bind();
    return clean ? 0 : 1;
}
