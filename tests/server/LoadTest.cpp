// A bounded load test of the score server on loopback: many clients register
// games at once while others look at the table. It fails when a request
// fails or a registration is lost, and prints requests per second and the
// latency percentiles. Usage: lily_scores_load [CLIENTS] [REGISTRATIONS]
// (default 50 and 2000); the table is the one TestTable picks.
#include "server/Registration.h"
#include "server/ScoreServer.h"
#include "tests/server/RunningServer.h"
#include "tests/server/TestTable.h"

#include <httplib.h>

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

struct ClientReport {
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
    if (clients < 1 || registrations < 1 || registrations > 999999) {
        std::fprintf(stderr, "usage: lily_scores_load [CLIENTS] [REGISTRATIONS up to 999999]\n");
        return 2;
    }
    TestTable table;
    std::unique_ptr<ScoreStore> store = table.Open();
    if (!store) return 1;
    RunningServer server(*store);
    if (!server.Started()) {
        std::fprintf(stderr, "load: the server did not start\n");
        return 1;
    }

    std::vector<ClientReport> reports(static_cast<size_t>(clients));
    std::vector<std::thread> threads;
    auto start = Clock::now();
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back(RunClient, server.Port(), c, clients, registrations, start + kDeadline, &reports[c]);
    }
    for (std::thread& t : threads) t.join();
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    std::vector<double> all;
    int failures = 0;
    for (const ClientReport& r : reports) {
        all.insert(all.end(), r.milliseconds.begin(), r.milliseconds.end());
        failures += r.failures;
        if (r.failures) std::fprintf(stderr, "load: %s\n", r.firstFailure.c_str());
    }
    std::sort(all.begin(), all.end());
    int64_t stored = -1;
    store->CountAll(&stored);
    std::printf("load (%s): %d clients, %d registrations and %zu table views in %.2f s: %.0f requests/s; "
                "latency p50 %.1f ms, p99 %.1f ms, max %.1f ms; stored %lld of %d; failed requests %d\n",
                table.IsPostgres() ? "PostgreSQL" : "SQLite", clients, registrations,
                all.size() - static_cast<size_t>(registrations), seconds, static_cast<double>(all.size()) / seconds,
                Percentile(all, 0.50), Percentile(all, 0.99), all.empty() ? 0.0 : all.back(),
                static_cast<long long>(stored), registrations, failures);
    return failures == 0 && stored == registrations ? 0 : 1;
}
