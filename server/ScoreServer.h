#pragma once
// The score server's pages: the high-score table at "/", and the
// registration address with its name form. Every request is screened on its
// head first (size, Host, method, length) and every refusal is one line on
// standard error. Failed checks and unranked registrations cost a client
// address part of an allowance that comes back over a minute.
#include "score/ScoreCheck.h"
#include "server/HttpServer.h"
#include "server/Registration.h"
#include "server/ScoreStore.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

// A request line and headers larger than this, or with more header lines,
// are refused with 431; a body larger than kMaxBodyBytes with 413.
constexpr size_t kMaxHeadBytes = 8192;
constexpr int kMaxHeaderLines = 100;
constexpr size_t kMaxBodyBytes = 4096;

// So many tries a client address may spend in a minute; they come back one
// by one over the minute.
constexpr int kTriesPerMinute = 10;

// An allowance per client address: `allowance` tries, each coming back after
// `refill` / `allowance`. Safe to call from several threads.
class AddressBudget {
public:
    using Clock = std::chrono::steady_clock;

    AddressBudget(int allowance, std::chrono::seconds refill);
    // True when `client` has a try left; otherwise `*retryAfter` is the whole
    // seconds until it has one.
    bool Available(const std::string& client, Clock::time_point now, int* retryAfter);
    void Spend(const std::string& client, Clock::time_point now);

private:
    struct Account {
        double tries;
        Clock::time_point updated;
    };
    double Refilled(const Account& account, Clock::time_point now) const;

    const double allowance_;
    const double perSecond_;
    std::mutex mutex_;
    std::unordered_map<std::string, Account> accounts_;
};

struct ScoreServiceSettings {
    ScoreKey key{};
    // The address the server listens on, and its port: the Host a request
    // names must be one of this server's own.
    std::string listenHost = "127.0.0.1";
    int port = 8650;
    // Further names the server is reached by (any port).
    std::vector<std::string> publicNames;
    // Failed checks, and unranked games, that one client address may send a minute.
    int triesPerMinute = kTriesPerMinute;
    // One line on standard error per refusal.
    bool logRefusals = true;
};

// True when `host` (a Host header) names this server: the listen address
// with its port; for a loopback or wildcard listen address also localhost,
// 127.0.0.1 and [::1]; for a wildcard one any address literal; or one of the
// public names. Any other name may be a stranger's that points here (DNS
// rebinding), so it is refused.
bool HostAllowed(const std::string& host, const ScoreServiceSettings& settings);

class ScoreService final : public HttpService {
public:
    ScoreService(ScoreStore& store, ScoreServiceSettings settings);

    bool Screen(const HttpRequest& head, HttpAnswer* refusal) override;
    HttpAnswer Answer(const HttpRequest& request) override;

    // When the last request came (or the service was made).
    std::chrono::steady_clock::time_point LastRequest() const;

private:
    HttpAnswer ShowNameForm(const HttpRequest& request);
    HttpAnswer Register(const HttpRequest& request);
    // Reads and checks the game the fields name, as ReadRegistration does;
    // a wrong check costs the client one of its tries.
    int ReadCheckedRegistration(const HttpRequest& request, const FieldMap& fields, Registration* game,
                                std::string* problem);
    HttpAnswer ShowTable();
    HttpAnswer AlreadyRegistered(const ScoreEntry& entry);
    void Log(const HttpRequest& request, int status, const std::string& reason) const;
    HttpAnswer Refuse(const HttpRequest& request, int status, const std::string& title, const std::string& message,
                      const std::string& reason = "");
    HttpAnswer TooManyTries(const HttpRequest& request, int retryAfter, const char* what);

    ScoreStore& store_;
    const ScoreServiceSettings settings_;
    AddressBudget failedChecks_;
    AddressBudget uncheckedGames_;
    std::atomic<int64_t> lastRequest_;
};
