// A bounded load test of the score server on loopback: many clients register
// games at once while others look at the table. It fails when a request
// fails or a registration is lost, and prints requests per second and the
// latency percentiles. Usage:
//   lily_scores_load [CLIENTS] [REGISTRATIONS] [IDLE] [SERVERS]
// (default 50, 2000, 0 and 1): IDLE connections from other loopback
// addresses are opened before the run and held beside it; with SERVERS 2
// two servers, each with its own connections to the table, share the
// clients, and each must have answered. The table is the one TestTable picks.
#include "server/Registration.h"
#include "server/ScoreServer.h"
#include "tests/server/RunningServer.h"
#include "tests/server/TestTable.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// No run may take longer than this, whatever the machine.
constexpr auto kDeadline = std::chrono::seconds(240);
// Every this many registrations a client also fetches the table.
constexpr int kViewEvery = 10;

// Connections one loopback address may hold on the server.
constexpr int kPerAddress = 16;

struct ClientReport {
    int server = 0;
    std::vector<double> milliseconds;
    int failures = 0;
    std::string firstFailure;
};

void Fail(ClientReport* report, const std::string& what)
{
    if (report->failures++ == 0) report->firstFailure = what;
}

void RunClient(int port, int client, int clients, int registrations, Clock::time_point deadline,
               ClientReport* report)
{
    httplib::Client http("127.0.0.1", port);
    http.set_keep_alive(true);
    http.set_tcp_nodelay(true);  // as browsers do
    http.set_read_timeout(60, 0);
    int done = 0;
    for (int j = client; j < registrations; j += clients) {
        if (Clock::now() > deadline) {
            Fail(report, "deadline passed");
            return;
        }
        FieldList fields = GameFields(25 * (j % 400), 1 + j % 7, 1 + j);
        fields.emplace_back("name", "Load " + std::to_string(j));
        auto start = Clock::now();
        auto res = http.Post(kRegistrationPath, FormBody(fields), "application/x-www-form-urlencoded");
        report->milliseconds.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (!res || res->status != 200 || res->body.find("Score registered") == std::string::npos) {
            Fail(report, "registration " + std::to_string(j) + ": " +
                             (res ? std::to_string(res->status) : httplib::to_string(res.error())));
        }
        if (++done % kViewEvery == 0) {
            start = Clock::now();
            auto table = http.Get("/");
            report->milliseconds.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            if (!table || table->status != 200) Fail(report, "table view");
        }
    }
}

// Opens `count` connections from 127.0.0.2 on, 16 from each address, that
// send nothing; returns their sockets.
std::vector<int> OpenIdle(int port, int count)
{
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    std::vector<int> sockets;
    for (int i = 0; i < count; ++i) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) break;
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(0x7F000002u + static_cast<uint32_t>(i / kPerAddress));
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
            connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
            close(fd);
            break;
        }
        sockets.push_back(fd);
    }
    return sockets;
}

double Percentile(const std::vector<double>& sorted, double fraction)
{
    if (sorted.empty()) return 0;
    size_t index = static_cast<size_t>(fraction * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(index, sorted.size() - 1)];
}

}  // namespace

int main(int argc, char** argv)
{
    int clients = argc > 1 ? std::atoi(argv[1]) : 50;
    int registrations = argc > 2 ? std::atoi(argv[2]) : 2000;
    int idle = argc > 3 ? std::atoi(argv[3]) : 0;
    int serverCount = argc > 4 ? std::atoi(argv[4]) : 1;
    if (clients < 1 || registrations < 1 || registrations > 999999 || idle < 0 || idle > 2000 || serverCount < 1 ||
        serverCount > 2) {
        std::fprintf(stderr, "usage: lily_scores_load [CLIENTS] [REGISTRATIONS up to 999999] [IDLE up to 2000] "
                             "[SERVERS 1 or 2]\n");
        return 2;
    }
    TestTable table;
    // The load comes from one address: the limit per address is lifted.
    HttpLimits limits;
    limits.perAddress = static_cast<unsigned>(clients + kPerAddress);
    limits.connections = static_cast<size_t>(clients + idle + 64);
    std::vector<std::unique_ptr<ScoreStore>> stores;
    std::vector<std::unique_ptr<RunningServer>> servers;
    for (int i = 0; i < serverCount; ++i) {
        stores.push_back(table.Open());
        if (!stores.back()) return 1;
        servers.push_back(std::make_unique<RunningServer>(*stores.back(), 100000, limits));
        if (!servers.back()->Started()) {
            std::fprintf(stderr, "load: the server did not start\n");
            return 1;
        }
    }
    std::vector<int> idleSockets;
    for (int i = 0; i < serverCount; ++i) {
        std::vector<int> opened = OpenIdle(servers[i]->Port(), idle / serverCount);
        idleSockets.insert(idleSockets.end(), opened.begin(), opened.end());
    }
    if (idleSockets.size() != static_cast<size_t>(idle / serverCount * serverCount)) {
        std::fprintf(stderr, "load: only %zu of %d idle connections could be opened\n", idleSockets.size(), idle);
        return 1;
    }

    std::vector<ClientReport> reports(static_cast<size_t>(clients));
    std::vector<std::thread> threads;
    auto start = Clock::now();
    for (int c = 0; c < clients; ++c) {
        reports[c].server = c % serverCount;
        threads.emplace_back(RunClient, servers[c % serverCount]->Port(), c, clients, registrations,
                             start + kDeadline, &reports[c]);
    }
    for (std::thread& t : threads) t.join();
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (int fd : idleSockets) close(fd);

    std::vector<double> all;
    int failures = 0;
    std::vector<size_t> answered(static_cast<size_t>(serverCount));
    for (const ClientReport& r : reports) {
        answered[static_cast<size_t>(r.server)] += r.milliseconds.size();
        all.insert(all.end(), r.milliseconds.begin(), r.milliseconds.end());
        failures += r.failures;
        if (r.failures) std::fprintf(stderr, "load: %s\n", r.firstFailure.c_str());
    }
    std::sort(all.begin(), all.end());
    int64_t stored = -1;
    stores[0]->CountAll(&stored);
    std::printf("load (%s, %d server%s, %d idle connections beside): %d clients, %d registrations and %zu table "
                "views in %.2f s: %.0f requests/s; latency p50 %.1f ms, p99 %.1f ms, max %.1f ms; stored %lld of %d; "
                "failed requests %d\n",
                table.IsPostgres() ? "PostgreSQL" : "SQLite", serverCount, serverCount > 1 ? "s" : "", idle, clients,
                registrations,
                all.size() - static_cast<size_t>(registrations), seconds, static_cast<double>(all.size()) / seconds,
                Percentile(all, 0.50), Percentile(all, 0.99), all.empty() ? 0.0 : all.back(),
                static_cast<long long>(stored), registrations, failures);
    bool allServed = true;
    for (int i = 0; i < serverCount; ++i) {
        if (serverCount > 1) std::printf("load: server %d answered %zu requests\n", i + 1, answered[i]);
        allServed = allServed && answered[i] > 0;
    }
    return failures == 0 && stored == registrations && allServed ? 0 : 1;
}
