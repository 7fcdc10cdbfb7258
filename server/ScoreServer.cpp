#include "server/ScoreServer.h"

#include "server/Pages.h"
#include "server/Registration.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kHtml = "text/html; charset=utf-8";
constexpr const char* kUnavailable = "The score table is not available";
// Addresses remembered at most; past this the ones with a full allowance go.
constexpr size_t kMaxAccounts = 100000;

const char* RefusalTitle(int status)
{
    return status == 403 ? "This score cannot be registered" : "This address cannot be registered";
}

HttpAnswer Page(int status, std::string body)
{
    HttpAnswer answer;
    answer.status = status;
    answer.body = std::move(body);
    // The pages need no script, no frames and nothing from elsewhere; the
    // registration address is not passed on to other sites.
    answer.headers = {
        {"Content-Type", kHtml},
        {"Content-Security-Policy",
         "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; base-uri 'none'; frame-ancestors 'none'"},
        {"X-Content-Type-Options", "nosniff"},
        {"Referrer-Policy", "no-referrer"},
        {"Cache-Control", "no-store"},
    };
    return answer;
}

std::string Lower(std::string text)
{
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return text;
}

// Splits a Host value into its name (brackets of an IPv6 address dropped)
// and port (-1 when it names none). False when malformed.
bool SplitHost(const std::string& host, std::string* name, int* port)
{
    std::string rest;
    if (!host.empty() && host[0] == '[') {
        size_t close = host.find(']');
        if (close == std::string::npos) return false;
        *name = host.substr(1, close - 1);
        rest = host.substr(close + 1);
    } else {
        size_t colon = host.find(':');
        *name = host.substr(0, colon);
        rest = colon == std::string::npos ? "" : host.substr(colon);
    }
    *port = -1;
    if (rest.empty()) return !name->empty();
    if (rest[0] != ':' || rest.size() < 2 || rest.size() > 6 || rest[1] == '0') return false;
    int value = 0;
    for (size_t i = 1; i < rest.size(); ++i) {
        if (rest[i] < '0' || rest[i] > '9') return false;
        value = value * 10 + (rest[i] - '0');
    }
    *port = value;
    return !name->empty() && value <= 65535;
}

bool IsAddressLiteral(const std::string& name, bool* loopback)
{
    in_addr v4{};
    in6_addr v6{};
    if (inet_pton(AF_INET, name.c_str(), &v4) == 1) {
        *loopback = (ntohl(v4.s_addr) >> 24) == 127;
        return true;
    }
    if (inet_pton(AF_INET6, name.c_str(), &v6) == 1) {
        *loopback = IN6_IS_ADDR_LOOPBACK(&v6);
        return true;
    }
    return false;
}

// A client's word as it may go into the log: letters, digits and a few
// signs; anything else (escapes for a terminal among them) as '?'.
std::string Printable(std::string text)
{
    for (char& c : text) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!plain) c = '?';
    }
    return text;
}

bool IsWildcard(const std::string& host)
{
    return host == "0.0.0.0" || host == "::";
}

// Where an entry stands, as the pages say it.
int64_t RankOf(ScoreStore& store, const ScoreEntry& entry)
{
    int64_t better = -1;
    if (!entry.ranked || !store.CountBetter(entry.score, &better)) return 0;
    return better + 1;
}

int64_t Now()
{
    return Clock::now().time_since_epoch().count();
}

}  // namespace

AddressBudget::AddressBudget(int allowance, std::chrono::seconds refill)
    : allowance_(allowance), perSecond_(static_cast<double>(allowance) / static_cast<double>(refill.count()))
{
}

double AddressBudget::Refilled(const Account& account, Clock::time_point now) const
{
    double seconds = std::chrono::duration<double>(now - account.updated).count();
    return std::min(allowance_, account.tries + std::max(0.0, seconds) * perSecond_);
}

bool AddressBudget::Available(const std::string& client, Clock::time_point now, int* retryAfter)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = accounts_.find(client);
    if (found == accounts_.end()) return true;
    double tries = Refilled(found->second, now);
    if (tries >= 1.0) return true;
    // (Less a hair, so that a whole second is not counted as two.)
    *retryAfter = std::max(1, static_cast<int>(std::ceil((1.0 - tries) / perSecond_ - 1e-6)));
    return false;
}

void AddressBudget::Spend(const std::string& client, Clock::time_point now)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (accounts_.size() >= kMaxAccounts) {
        std::erase_if(accounts_, [&](const auto& entry) { return Refilled(entry.second, now) >= allowance_; });
    }
    auto [account, added] = accounts_.try_emplace(client, Account{allowance_, now});
    account->second.tries = std::max(0.0, Refilled(account->second, now) - 1.0);
    account->second.updated = now;
}

bool HostAllowed(const std::string& host, const ScoreServiceSettings& settings)
{
    std::string name;
    int port = -1;
    if (!SplitHost(Lower(host), &name, &port)) return false;
    for (const std::string& publicName : settings.publicNames) {
        if (name == Lower(publicName)) return true;
    }
    if (port != settings.port && !(port == -1 && settings.port == 80)) return false;
    std::string listen = Lower(settings.listenHost);
    if (name == listen) return true;
    bool literalLoopback = false, listenLoopback = false;
    bool literal = IsAddressLiteral(name, &literalLoopback);
    bool wildcard = IsWildcard(listen);
    if (wildcard && literal) return true;
    if (wildcard || (IsAddressLiteral(listen, &listenLoopback) && listenLoopback)) {
        return name == "localhost" || name == "127.0.0.1" || name == "::1";
    }
    return false;
}

ScoreService::ScoreService(ScoreStore& store, ScoreServiceSettings settings)
    : store_(store),
      settings_(std::move(settings)),
      failedChecks_(settings_.triesPerMinute, std::chrono::seconds(60)),
      uncheckedGames_(settings_.triesPerMinute, std::chrono::seconds(60)),
      lastRequest_(Now())
{
}

Clock::time_point ScoreService::LastRequest() const
{
    return Clock::time_point(Clock::duration(lastRequest_.load()));
}

void ScoreService::Log(const HttpRequest& request, int status, const std::string& reason) const
{
    // One line per refusal, so that an operator sees who is guessing; the
    // values sent (check values among them) are never written.
    if (settings_.logRefusals) {
        std::fprintf(stderr, "lilyfling-scores: refused %s %d: %s\n", request.client.c_str(), status, reason.c_str());
    }
}

HttpAnswer ScoreService::Refuse(const HttpRequest& request, int status, const std::string& title,
                                const std::string& message, const std::string& reason)
{
    Log(request, status, reason.empty() ? message : reason);
    return Page(status, ErrorPage(title, message));
}

HttpAnswer ScoreService::TooManyTries(const HttpRequest& request, int retryAfter, const char* what)
{
    HttpAnswer answer = Refuse(request, 429, "Too many tries",
                               std::string("Too many ") + what + " came from your address. Please try again in " +
                                   std::to_string(retryAfter) + " seconds.",
                               std::string("too many ") + what);
    answer.headers.emplace_back("Retry-After", std::to_string(retryAfter));
    return answer;
}

bool ScoreService::Screen(const HttpRequest& head, HttpAnswer* refusal)
{
    lastRequest_ = Now();
    if (head.headBytes > kMaxHeadBytes || head.headers.size() > static_cast<size_t>(kMaxHeaderLines)) {
        *refusal = Refuse(head, 431, "Request too large", "The request's headers are larger than this server takes.");
        return true;
    }
    std::string host;
    int hosts = head.Count("Host", &host);
    if (hosts != 1) {
        *refusal = Refuse(head, 400, "Bad request", "The request must name its host once.");
        return true;
    }
    if (!HostAllowed(host, settings_)) {
        *refusal = Refuse(head, 421, "Wrong address", "This server does not answer for that address.",
                          "Host not served here");
        return true;
    }
    std::string path = head.Path();
    bool registration = path == kRegistrationPath;
    if (head.method != "GET" && head.method != "HEAD" && !(head.method == "POST" && registration)) {
        *refusal = Refuse(head, 405, "Method not allowed", "This page cannot be changed that way.",
                          "method " + Printable(head.method.substr(0, 16)));
        refusal->headers.emplace_back("Allow", registration ? "GET, HEAD, POST" : "GET, HEAD");
        return true;
    }
    if (!registration && path != "/") {
        *refusal = Refuse(head, 404, "Page not found", "There is no page at this address.");
        return true;
    }
    std::string length;
    int lengths = head.Count("Content-Length", &length);
    if (head.method == "POST" && lengths == 0 && head.Count("Transfer-Encoding") == 0) {
        *refusal = Refuse(head, 411, "Length required", "The form must be sent with its length.");
        return true;
    }
    if (lengths > 1 ||
        (lengths == 1 && (length.empty() || length.find_first_not_of("0123456789") != std::string::npos))) {
        *refusal = Refuse(head, 400, "Bad request", "The length of the form sent cannot be read.");
        return true;
    }
    if (lengths == 1 && (length.size() > 9 || std::stoul(length) > kMaxBodyBytes)) {
        *refusal = Refuse(head, 413, "Request too large", "The form sent is larger than this server takes.");
        return true;
    }
    int retryAfter = 0;
    if (registration && !failedChecks_.Available(head.clientKey, Clock::now(), &retryAfter)) {
        *refusal = TooManyTries(head, retryAfter, "scores that did not check out");
        return true;
    }
    return false;
}

HttpAnswer ScoreService::Answer(const HttpRequest& request)
{
    if (request.Path() == "/") return ShowTable();
    if (request.method == "POST") return Register(request);
    return ShowNameForm(request);
}

HttpAnswer ScoreService::ShowTable()
{
    std::vector<ScoreEntry> best;
    if (!store_.Top(kTableSize, &best)) {
        return Page(503, ErrorPage(kUnavailable, "The high-score table cannot be read just now. Please try again later."));
    }
    return Page(200, TablePage(best));
}

HttpAnswer ScoreService::AlreadyRegistered(const ScoreEntry& entry)
{
    return Page(200, AlreadySavedPage(entry, RankOf(store_, entry)));
}

int ScoreService::ReadCheckedRegistration(const HttpRequest& request, const FieldMap& fields, Registration* game,
                                          std::string* problem)
{
    const int status = ReadRegistration(fields, settings_.key, game, problem);
    if (status == 403) failedChecks_.Spend(request.clientKey, Clock::now());
    return status;
}

HttpAnswer ScoreService::ShowNameForm(const HttpRequest& request)
{
    // The query is read like the form's body, so that the address and the
    // form are held to the same rules.
    FieldMap fields = ParseFormFields(request.Query());
    Registration game;
    std::string problem;
    const int status = ReadCheckedRegistration(request, fields, &game, &problem);
    if (status != 200) return Refuse(request, status, RefusalTitle(status), problem);
    // A game on the table already says so at once. When the table cannot be
    // read the form is shown all the same: storing it says what happened.
    ScoreEntry stored;
    bool found = false;
    if (store_.Find(game.stamp, game.score, game.ranked, &stored, &found) && found) return AlreadyRegistered(stored);
    return Page(200, NamePage(game, "", ""));
}

HttpAnswer ScoreService::Register(const HttpRequest& request)
{
    if (request.body.size() > kMaxBodyBytes) {
        return Refuse(request, 413, "Request too large", "The form sent is larger than this server takes.");
    }
    FieldMap fields = ParseFormFields(request.body);
    Registration game;
    std::string problem;
    const int status = ReadCheckedRegistration(request, fields, &game, &problem);
    if (status != 200) return Refuse(request, status, RefusalTitle(status), problem);
    ScoreEntry entry;
    if (!ReadPlayerName(fields, &entry.name, &problem)) {
        auto sent = fields.find("name");
        Log(request, 400, problem);
        return Page(400, NamePage(game, problem, sent == fields.end() ? "" : sent->second));
    }
    int retryAfter = 0;
    if (!game.ranked && !uncheckedGames_.Available(request.clientKey, Clock::now(), &retryAfter)) {
        return TooManyTries(request, retryAfter, "unranked games");
    }
    entry.score = game.score;
    entry.round = game.round;
    entry.stamp = game.stamp;
    entry.ranked = game.ranked;
    entry.created = static_cast<int64_t>(std::time(nullptr));
    switch (store_.Add(&entry)) {
    case StoreResult::Added:
        if (!entry.ranked) uncheckedGames_.Spend(request.clientKey, Clock::now());
        return Page(200, SavedPage(entry, RankOf(store_, entry)));
    case StoreResult::Duplicate: {
        ScoreEntry stored;
        bool found = false;
        if (store_.Find(game.stamp, game.score, game.ranked, &stored, &found) && found) return AlreadyRegistered(stored);
        entry.ranked = game.ranked;
        return Page(200, AlreadySavedPage(entry, 0));
    }
    case StoreResult::Failed: break;
    }
    return Page(503, ErrorPage(kUnavailable, "The score could not be stored just now. Please try again later."));
}
