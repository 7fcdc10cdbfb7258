#include "server/ScoreServer.h"

#include "server/Log.h"
#include "server/Pages.h"
#include "server/Parse.h"
#include "server/Registration.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <ctime>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kHtml = "text/html; charset=utf-8";
constexpr const char* kUnavailable = "The score table is not available";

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
    // registration address is not passed on to other sites. (Not
    // "no-referrer": under it a browser sends "Origin: null" with the name
    // form's own POST, which could then not be told from another site's.)
    answer.headers = {
        {"Content-Type", kHtml},
        {"Content-Security-Policy",
         "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; base-uri 'none'; frame-ancestors 'none'"},
        {"X-Content-Type-Options", "nosniff"},
        {"Referrer-Policy", "same-origin"},
        {"Cache-Control", "no-store"},
    };
    return answer;
}

std::string Lower(std::string text)
{
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return text;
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

AddressBudget::AddressBudget(int allowance, std::chrono::seconds refill, size_t capacity)
    : allowance_(allowance),
      perSecond_(static_cast<double>(allowance) / static_cast<double>(refill.count())),
      capacity_(std::max<size_t>(capacity, 1))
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
    double tries = Refilled(*found->second, now);
    if (tries >= 1.0) return true;
    // (Less a hair, so that a whole second is not counted as two.)
    *retryAfter = std::max(1, static_cast<int>(std::ceil((1.0 - tries) / perSecond_ - 1e-6)));
    return false;
}

void AddressBudget::Spend(const std::string& client, Clock::time_point now)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = accounts_.find(client);
    if (found == accounts_.end()) {
        if (accounts_.size() >= capacity_) {
            // The least recent spender makes room, its account reused.
            accounts_.erase(order_.front().client);
            order_.front() = Account{client, allowance_, now};
            order_.splice(order_.end(), order_, order_.begin());
        } else {
            order_.push_back(Account{client, allowance_, now});
        }
        found = accounts_.emplace(client, std::prev(order_.end())).first;
    } else {
        order_.splice(order_.end(), order_, found->second);
    }
    Account& account = *found->second;
    account.tries = std::max(0.0, Refilled(account, now) - 1.0);
    account.updated = now;
}

size_t AddressBudget::Size() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return accounts_.size();
}

NestedBudget::NestedBudget(int perAddress, int perKey, std::chrono::seconds refill)
    : address_(perAddress, refill), key_(perKey, refill)
{
}

bool NestedBudget::Available(const std::string& address, const std::string& key,
                             AddressBudget::Clock::time_point now, int* retryAfter)
{
    return address_.Available(address, now, retryAfter) && key_.Available(key, now, retryAfter);
}

void NestedBudget::Spend(const std::string& address, const std::string& key, AddressBudget::Clock::time_point now)
{
    address_.Spend(address, now);
    key_.Spend(key, now);
}

namespace {

// RFC 7230's token characters, which a method and a header's name are made of.
bool TokenCharacter(unsigned char c)
{
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    return c != 0 && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool Token(std::string_view text)
{
    if (text.empty()) return false;
    for (unsigned char c : text) {
        if (!TokenCharacter(c)) return false;
    }
    return true;
}

bool ControlCharacter(unsigned char c, bool tabAllowed)
{
    return (c < 0x20 && !(tabAllowed && c == '\t')) || c == 0x7F;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

int ScreenRequestSyntax(const HttpRequest& head, std::string* reason)
{
    for (unsigned char c : head.target) {
        if (c <= ' ' || c == 0x7F) {
            *reason = "the request's target holds a blank or a control character";
            return 400;
        }
    }
    size_t accounted = head.method.size() + 1 + head.target.size() + 1 + head.version.size() + 2 + 2;
    for (const auto& [name, value] : head.headers) {
        if (!Token(name)) {
            *reason = "a header's name holds a blank or a character a name may not have";
            return 400;
        }
        for (unsigned char c : value) {
            if (ControlCharacter(c, true)) {
                *reason = "a header's value holds a control character (a bare CR or a NUL)";
                return 400;
            }
        }
        accounted += name.size() + 2 + value.size() + 2;
    }
    if (head.headBytes > accounted) {
        *reason = "the head holds bytes its lines do not account for (a NUL, a folded line or extra blanks)";
        return 400;
    }
    std::string coding;
    int codings = head.Count("Transfer-Encoding", &coding);
    if (codings > 0 && head.Count("Content-Length") > 0) {
        *reason = "Content-Length and Transfer-Encoding together";
        return 400;
    }
    if (codings > 1) {
        *reason = "Transfer-Encoding more than once";
        return 400;
    }
    if (codings == 1 && !EqualsIgnoringCase(coding, "chunked")) {
        *reason = "a transfer coding other than chunked";
        return 501;
    }
    return 0;
}

std::vector<std::string> OwnHostNames()
{
    char name[256] = "";
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return {};
    std::string host = Lower(name);
    std::vector<std::string> names{host};
    if (host.ends_with(".local")) names.push_back(host.substr(0, host.size() - 6));
    else if (host.find('.') == std::string::npos) names.push_back(host + ".local");
    return names;
}

bool HostAllowed(const std::string& host, const ScoreServiceSettings& settings)
{
    std::string name;
    int port = -1;
    if (!SplitHostPort(Lower(host), &name, &port)) return false;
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
    if (wildcard) {
        for (const std::string& own : settings.hostNames) {
            if (name == Lower(own)) return true;
        }
    }
    if (wildcard || (IsAddressLiteral(listen, &listenLoopback) && listenLoopback)) {
        return name == "localhost" || name == "127.0.0.1" || name == "::1";
    }
    return false;
}

std::string ServedAddresses(const ScoreServiceSettings& settings)
{
    // Appended, not ":" + std::to_string(...): GCC 12 at -O3 takes that
    // insertion for an overlapping copy (-Wrestrict).
    std::string port(1, ':');
    port += std::to_string(settings.port);
    std::string listen = settings.listenHost.find(':') != std::string::npos ? "[" + settings.listenHost + "]"
                                                                             : settings.listenHost;
    bool loopback = false;
    std::string names;
    auto add = [&](const std::string& name) { names += (names.empty() ? "" : ", ") + name; };
    if (IsWildcard(settings.listenHost)) {
        add("any address of this machine" + port);
        for (const std::string& own : settings.hostNames) add(own + port);
        add("localhost" + port);
    } else {
        add(listen + port);
        if (IsAddressLiteral(settings.listenHost, &loopback) && loopback) {
            add("localhost" + port);
            add("127.0.0.1" + port);
            add("[::1]" + port);
        }
    }
    for (const std::string& publicName : settings.publicNames) add(publicName);
    return names;
}

bool SameOriginPost(const HttpRequest& head)
{
    std::string site;
    if (head.Count("Sec-Fetch-Site", &site) > 0 && EqualsIgnoringCase(site, "cross-site")) return false;
    std::string origin, host;
    int origins = head.Count("Origin", &origin);
    if (origins == 0) return true;
    if (origins > 1 || head.Count("Host", &host) != 1) return false;
    // "null" (a sandboxed page, a redirect from elsewhere) is no origin of ours.
    constexpr std::string_view kScheme = "http://";
    if (origin.size() <= kScheme.size() || !EqualsIgnoringCase(origin.substr(0, kScheme.size()), kScheme)) {
        return false;
    }
    std::string originName, hostName;
    int originPort = -1, hostPort = -1;
    if (!SplitHostPort(Lower(origin.substr(kScheme.size())), &originName, &originPort) ||
        !SplitHostPort(Lower(host), &hostName, &hostPort)) {
        return false;
    }
    return originName == hostName && (originPort == -1 ? 80 : originPort) == (hostPort == -1 ? 80 : hostPort);
}

ScoreService::ScoreService(ScoreStore& store, ScoreServiceSettings settings)
    : store_(store),
      settings_(std::move(settings)),
      failedChecks_(settings_.triesPerMinute, settings_.triesPerMinute * kPrefixShare, std::chrono::seconds(60)),
      uncheckedGames_(settings_.triesPerMinute, std::chrono::seconds(60)),
      rankedGames_(settings_.rankedGamesPerMinute, settings_.rankedGamesPerMinute * kPrefixShare,
                   std::chrono::seconds(60)),
      lastRequest_(Now())
{
}

Clock::time_point ScoreService::LastRequest() const
{
    return Clock::time_point(Clock::duration(lastRequest_.load()));
}

void ScoreService::Log(const HttpRequest& request, int status, const std::string& reason) const
{
    // One line per refusal, so that an operator sees who is guessing, with
    // repeats of a status from one client summed up; the values sent (check
    // values among them) are never written.
    if (settings_.logRefusals) {
        TheLog().Refusal(request.clientKey, std::to_string(status),
                         "refused " + request.client + " " + std::to_string(status) + ": " + reason);
    }
}

bool ScoreService::ProvesItsGame(const HttpRequest&)
{
    return false;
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
    std::string reason;
    if (int status = ScreenRequestSyntax(head, &reason)) {
        *refusal = Refuse(head, status, status == 501 ? "Not implemented" : "Bad request",
                          "This server cannot read the request as it was sent.", reason);
        refusal->close = true;
        return true;
    }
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
        *refusal = Refuse(head, 421, "Wrong address",
                          "This server does not answer for that address. It answers for " + ServedAddresses(settings_) +
                              ". Whoever runs it can add a name with --public-name NAME.",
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
    if (head.method == "POST" && !SameOriginPost(head)) {
        // A page on another site may send a player's browser here with a
        // form of its own: only this server's own form may register.
        *refusal = Refuse(head, 403, "This score cannot be registered",
                          "Scores can only be registered with the form on this server's own page.",
                          "a form sent from another site");
        return true;
    }
    std::string length;
    int lengths = head.Count("Content-Length", &length);
    if (head.method == "POST" && lengths == 0 && head.Count("Transfer-Encoding") == 0) {
        *refusal = Refuse(head, 411, "Length required", "The form must be sent with its length.");
        return true;
    }
    uint64_t bytes = 0;
    NumberRead read = lengths == 1 ? ReadPlainNumber(length, kMaxBodyBytes, &bytes) : NumberRead::Ok;
    if (lengths > 1 || read == NumberRead::NotANumber || read == NumberRead::LeadingZero) {
        *refusal = Refuse(head, 400, "Bad request", "The length of the form sent cannot be read.");
        refusal->close = true;
        return true;
    }
    if (read == NumberRead::TooLarge) {
        *refusal = Refuse(head, 413, "Request too large", "The form sent is larger than this server takes.");
        return true;
    }
    int retryAfter = 0;
    if (registration && !ProvesItsGame(head) &&
        !failedChecks_.Available(head.client, head.clientKey, Clock::now(), &retryAfter)) {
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
    if (status == 403) failedChecks_.Spend(request.client, request.clientKey, Clock::now());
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
        // (A chunked body, whose length could not be screened.)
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
    if (game.ranked && !rankedGames_.Available(request.client, request.clientKey, Clock::now(), &retryAfter)) {
        return TooManyTries(request, retryAfter, "games");
    }
    entry.score = game.score;
    entry.round = game.round;
    entry.stamp = game.stamp;
    entry.ranked = game.ranked;
    entry.created = static_cast<int64_t>(std::time(nullptr));
    switch (store_.Add(&entry)) {
    case StoreResult::Added:
        if (entry.ranked) rankedGames_.Spend(request.client, request.clientKey, Clock::now());
        else uncheckedGames_.Spend(request.clientKey, Clock::now());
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
