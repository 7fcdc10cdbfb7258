/*
 * Answers the score server's HTTP requests in two stages. Screen looks at a request's head and
 * refuses what must not go further: bad syntax, a wrong host, method or path, a form from another
 * site, an unreadable length, or a client out of tries. Answer then routes what is left to the
 * table, the name form, a registration, a proof upload or a recording download, and every refusal
 * goes through Refuse, which writes one log line. AddressBudget is a refilling allowance of tries
 * per client, kept for a bounded number of clients with the least recent dropped first, and
 * NestedBudget charges a client's address and its key together. A registration reads its fields
 * through Registration.cpp, judges any proof with JudgeProof, binds the proof in the store, and
 * may ask the ProofReferee to settle it at once.
 */
#include "server/ScoreServer.h"

#include "server/Log.h"
#include "server/Options.h"
#include "server/Pages.h"
#include "server/Parse.h"
#include "server/Registration.h"

#include "score/Proof.h"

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

// 403 is the status for check values or a proof that do not match the game; every other refusal
// concerns the address itself.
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

// ASCII only: bytes outside A to Z are left as they are, whatever the locale.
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

// Where an entry stands among the proved scores, or among those not proved,
// as the pages say it; 0 for one that is being checked.
int64_t RankOf(ScoreStore& store, const ScoreEntry& entry)
{
    // Pending and unranked entries get 0 before the store is asked. Otherwise the rank is one more
    // than what CountBetter reports within the entry's group, so 4 gives rank 5; a failed count
    // gives 0 too.
    int64_t better = -1;
    if (!entry.ranked || entry.proof == ProofState::Pending) return 0;
    if (!store.CountBetter(entry.score, entry.proof == ProofState::Proved, &better)) return 0;
    return better + 1;
}

// A plain answer for the game, which reads the body itself.
HttpAnswer Text(int status, std::string text)
{
    HttpAnswer answer;
    answer.status = status;
    answer.body = std::move(text);
    answer.headers = {
        {"Content-Type", "text/plain; charset=utf-8"},
        {"X-Content-Type-Options", "nosniff"},
        {"Cache-Control", "no-store"},
    };
    return answer;
}

// "/proofs/ID.rec.gz": the id, or "" for any other path.
std::string RecordingPathId(const std::string& path)
{
    // The part between the prefix and the suffix must itself be a proof id, so "/proofs/x.rec.gz"
    // gives "".
    const std::string prefix = std::string(kProofsPath) + "/";
    constexpr std::string_view kSuffix = ".rec.gz";
    if (!path.starts_with(prefix) || !path.ends_with(kSuffix)) return "";
    std::string id = path.substr(prefix.size(), path.size() - prefix.size() - kSuffix.size());
    return IsProofId(id) ? id : "";
}

// The version a recording's header names in a "rules" line, or "".
std::string RulesOf(const std::string& head)
{
    // Reads whole lines only, and stops at the first "step " line, so a rules line after it, or a
    // last line without '\n', is not seen. A trailing CR is dropped first, and the version ends at
    // the first blank or tab: "rules X extra" gives "X".
    size_t at = 0;
    while (at < head.size()) {
        size_t end = head.find('\n', at);
        if (end == std::string::npos) break;
        std::string line = head.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("rules ", 0) == 0) return line.substr(6, line.find_first_of(" \t", 6) - 6);
        if (line.rfind("step ", 0) == 0) break;
    }
    return "";
}

// Steady-clock ticks as a plain integer, so that the value fits the atomic lastRequest_;
// LastRequest turns it back into a time point.
int64_t Now()
{
    return Clock::now().time_since_epoch().count();
}

}  // namespace

// A refilling allowance: each client starts with `allowance` tries and gains allowance / refill
// per second, so 10 tries per 60 s is one try every 6 s. At most `capacity` clients are tracked,
// and never fewer than one.
AddressBudget::AddressBudget(int allowance, std::chrono::seconds refill, size_t capacity)
    : allowance_(allowance),
      perSecond_(static_cast<double>(allowance) / static_cast<double>(refill.count())),
      capacity_(std::max<size_t>(capacity, 1))
{
}

// The tries the account holds at `now`: the stored tries plus what has accrued since `updated`,
// capped at the allowance. A clock reading earlier than `updated` adds nothing.
double AddressBudget::Refilled(const Account& account, Clock::time_point now) const
{
    double seconds = std::chrono::duration<double>(now - account.updated).count();
    return std::min(allowance_, account.tries + std::max(0.0, seconds) * perSecond_);
}

// A client without an account has never spent, so it has its full allowance. Otherwise *retryAfter
// is the whole seconds until one try has accrued: 0.5 tries at 1/6 per second gives 3 s, and the
// wait is at least 1 s.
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

// Takes one try whether Available was asked or not; an account at zero stays at zero and its
// refill restarts from `now`. The accounts live in order_ with the least recent spender at the
// front, and accounts_ maps each client to its list node, so a spend moves that node to the back
// by splicing.
void AddressBudget::Spend(const std::string& client, Clock::time_point now)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = accounts_.find(client);
    if (found == accounts_.end()) {
        if (accounts_.size() >= capacity_) {
            // The least recent spender makes room, its account reused.
            accounts_.erase(order_.front().client);
            // The front node is overwritten rather than freed, so its old client must leave the
            // map first, while the node still names it.
            order_.front() = Account{client, allowance_, now};
            order_.splice(order_.end(), order_, order_.begin());
        } else {
            order_.push_back(Account{client, allowance_, now});
        }
        // A new account starts full, so the spend below leaves it at allowance minus one.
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

// Both budgets must have a try. The address is asked first and the key only if the address passes,
// so *retryAfter is the wait of whichever budget ran out.
bool NestedBudget::Available(const std::string& address, const std::string& key,
                             AddressBudget::Clock::time_point now, int* retryAfter)
{
    return address_.Available(address, now, retryAfter) && key_.Available(key, now, retryAfter);
}

// Charges one try to each budget, whether or not Available was asked first.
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

// A tab passes only when tabAllowed is set, as it is for header values; DEL and every other byte
// below 0x20 are refused.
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

// Returns 0 when the head passes, or else 400 or 501 with *reason set.
int ScreenRequestSyntax(const HttpRequest& head, std::string* reason)
{
    for (unsigned char c : head.target) {
        if (c <= ' ' || c == 0x7F) {
            *reason = "the request's target holds a blank or a control character";
            return 400;
        }
    }
    // Rebuilds the head's length from its parts in the shortest form: the request line with two
    // blanks and a CRLF, the final CRLF, and each header as name, ": ", value and CRLF. "GET /
    // HTTP/1.1" with one "Host: a" header gives 16 + 2 + 9 = 27. If headBytes is larger, the head
    // held bytes that the parsed parts dropped.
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
    // The body's length may be given one way only, so Content-Length beside Transfer-Encoding, or
    // the coding given twice, is refused. The single coding allowed is chunked, compared without
    // regard to case.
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
    // The buffer is one byte longer than gethostname may fill and starts zeroed, so the name
    // always ends in a NUL. A failure or an empty name gives no names.
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return {};
    std::string host = Lower(name);
    std::vector<std::string> names{host};
    // Both the bare and the ".local" form of the machine's name are kept: "box" adds "box.local",
    // and "box.local" adds "box". Any other dotted name stays alone.
    if (host.ends_with(".local")) names.push_back(host.substr(0, host.size() - 6));
    else if (host.find('.') == std::string::npos) names.push_back(host + ".local");
    return names;
}

bool HostAllowed(const std::string& host, const ScoreServiceSettings& settings)
{
    std::string name;
    int port = -1;
    // Names are compared in lower case. A public name matches on any port; every other match needs
    // the served port, where a Host without a port counts as port 80.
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
    // An IPv6 listen address is bracketed so that the port after it reads apart, as in
    // "[::1]:8080".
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
    // Public names are listed without a port, since HostAllowed takes them on any port.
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

// uncheckedGames_ is a single budget keyed by the client key alone. Failed checks and ranked games
// are charged to the address and the key together, and all three refill over one minute.
ScoreService::ScoreService(ScoreStore& store, ScoreServiceSettings settings, ProofReferee* referee)
    : store_(store),
      settings_(std::move(settings)),
      referee_(referee),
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

// Lets a client that is out of tries through when its request names a proof that has already been
// replayed. Without a score field, any game in the verdict is enough. With one, the whole claim
// must read, its checks must match, and JudgeProof must find it proved. A store failure or an
// unknown proof gives false.
bool ScoreService::ProvesItsGame(const HttpRequest& request)
{
    FieldMap fields = ParseFormFields(request.Query());
    std::string id, problem;
    if (ReadProofField(fields, &id, &problem) != 200 || id.empty()) return false;
    ProofRecord proof;
    bool found = false;
    if (!store_.FindProof(id, &proof, &found) || !found || proof.status != ProofStatus::Replayed) return false;
    // The form's own address has only the proof; the name form's holds the
    // claim, which must be the proof's game, its checks right.
    if (fields.count("score") == 0) return !VerdictGames(proof.verdict).empty();
    Registration claim;
    return ReadRegistration(fields, settings_.key, &claim, &problem) == 200 &&
           JudgeProof(proof, claim, &problem) == ProofJudgement::Proved;
}

HttpAnswer ScoreService::Refuse(const HttpRequest& request, int status, const std::string& title,
                                const std::string& message, const std::string& reason)
{
    // When `reason` is empty, the player's sentence is logged instead.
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
    // Stamped for every request, refused ones included, before any check runs.
    lastRequest_ = Now();
    std::string reason;
    // A head that fails the syntax screen also closes the connection, since where its body would
    // end is not known.
    if (int status = ScreenRequestSyntax(head, &reason)) {
        *refusal = Refuse(head, status, status == 501 ? "Not implemented" : "Bad request",
                          "This server cannot read the request as it was sent.", reason);
        refusal->close = true;
        return true;
    }
    // The size limits come after the syntax screen, so an oversized head that is also malformed
    // gets 400 or 501 and is closed rather than answered 431.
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
    bool proofs = path == kProofsPath;
    bool recording = !RecordingPathId(path).empty();
    bool reading = head.method == "GET" || head.method == "HEAD";
    // POST is allowed only on the registration and proofs paths, and GET or HEAD everywhere except
    // the proofs path; a GET on the proofs path gets 405 with "Allow: POST".
    bool allowed = head.method == "POST" ? registration || proofs : reading && !proofs;
    if (!allowed && (registration || proofs || recording || path == "/")) {
        *refusal = Refuse(head, 405, "Method not allowed", "This page cannot be changed that way.",
                          "method " + Printable(head.method.substr(0, 16)));
        refusal->headers.emplace_back("Allow", registration ? "GET, HEAD, POST" : proofs ? "POST" : "GET, HEAD");
        return true;
    }
    // On any other path, a method that does not read still gets 405, and only a read gets 404.
    if (!registration && !proofs && !recording && path != "/") {
        if (!reading) {
            *refusal = Refuse(head, 405, "Method not allowed", "This page cannot be changed that way.",
                              "method " + Printable(head.method.substr(0, 16)));
            refusal->headers.emplace_back("Allow", "GET, HEAD");
            return true;
        }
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
    // A POST must state its length, by Content-Length or by a transfer coding; ScreenRequestSyntax
    // has already refused both together.
    if (head.method == "POST" && lengths == 0 && head.Count("Transfer-Encoding") == 0) {
        *refusal = Refuse(head, 411, "Length required", "The form must be sent with its length.");
        return true;
    }
    uint64_t bytes = 0;
    // The length is read against the limit for this kind of request, which is larger for a proof
    // upload. Two Content-Length headers, or one with a leading zero or no number, close the
    // connection because the body's end is then unknown.
    NumberRead read = lengths == 1 ? ReadPlainNumber(length, BodyLimit(head), &bytes) : NumberRead::Ok;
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
    // A proof that cannot be read costs its sender a try: a flood of them
    // (each read to its end, a stream made to inflate far among them) is
    // held back as a flood of wrong checks is.
    if (proofs && !failedChecks_.Available(head.client, head.clientKey, Clock::now(), &retryAfter)) {
        *refusal = TooManyTries(head, retryAfter, "proofs that could not be read");
        // The connection is closed when a body would follow the head.
        if (head.Count("Content-Length") > 0 || head.Count("Transfer-Encoding") > 0) refusal->close = true;
        return true;
    }
    // (The proof is looked up only for a client out of tries: the table is
    // not asked on the event loop's thread for every request.)
    if (registration && !failedChecks_.Available(head.client, head.clientKey, Clock::now(), &retryAfter) &&
        !ProvesItsGame(head)) {
        *refusal = TooManyTries(head, retryAfter, "scores that did not check out");
        return true;
    }
    return false;
}

// Screen has already refused every other method and path, so a path that is none of these three is
// a recording's, and the registration path sees only POST, GET or HEAD.
HttpAnswer ScoreService::Answer(const HttpRequest& request)
{
    const std::string path = request.Path();
    if (path == "/") return ShowTable();
    if (path == kProofsPath) return ReceiveProof(request);
    if (path != kRegistrationPath) return SendRecording(request);
    if (request.method == "POST") return Register(request);
    return ShowNameForm(request);
}

size_t ScoreService::BodyLimit(const HttpRequest& head) const
{
    // Only a POST to the proofs path may be as large as a proof; every other body, a
    // registration's included, has the smaller limit.
    return head.method == "POST" && head.Path() == kProofsPath ? kMaxProofBytes : kMaxBodyBytes;
}

HttpAnswer ScoreService::ReceiveProof(const HttpRequest& request)
{
    // Without a checker nothing could replay the proof, so it is not stored at all.
    if (!referee_ || !referee_->CanReplay()) {
        Log(request, 501, "a proof, but this server has no proof checker");
        return Text(501, "This server cannot play proofs again: its checker (lilyfling-proof-check) is missing.\n");
    }
    // Checked again here because a chunked body had no length for Screen to check.
    if (request.body.size() > kMaxProofBytes) {
        Log(request, 413, "a proof larger than a proof may be");
        return Text(413, "A proof is at most " + std::to_string(kMaxProofBytes / 1024) + " KB.\n");
    }
    std::string id, head;
    size_t textBytes = 0;
    const ProofRead read = ReadProof(request.body, &id, &head, &textBytes);
    // Only a proof that cannot be read, or one whose head is no recording, spends a failed-check
    // try.
    if (read != ProofRead::Ok || !head.starts_with("lilyfling-recording ")) {
        failedChecks_.Spend(request.client, request.clientKey, Clock::now());
        const std::string why = read != ProofRead::Ok ? DescribeProofRead(read) : "the proof is no recording of a game";
        Log(request, 400, why);
        return Text(400, read != ProofRead::Ok ? why + ".\n" : "The proof is no recording of a Lilyfling game.\n");
    }
    // A game of another version is kept, but not queued: its rules are not
    // the ones this server plays, which the name form will say.
    const std::string rules = RulesOf(head);
    ProofStatus status = ProofStatus::Queued;
    std::string verdict;
    // A missing rules line counts as this server's rules; only a named other version is stored as
    // OtherRules, with the reason as its verdict.
    if (!rules.empty() && rules != ServerVersion()) {
        status = ProofStatus::OtherRules;
        verdict = "the game was played by version " + rules + " of Lilyfling, and this server plays version " +
                  ServerVersion() + " again only";
    }
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    // Known (a proof stored already) gets the same 201 as a new one, with the id and its watch
    // link, but only a newly queued proof wakes the referee.
    switch (store_.AddProof(id, request.body, request.clientKey, status, verdict, now, kProofQueueLimit,
                            kProofsPerClient)) {
    case ProofAdd::Added:
        if (status == ProofStatus::Queued) referee_->Wake();
        [[fallthrough]];
    case ProofAdd::Known: {
        HttpAnswer answer = Text(201, id);
        answer.headers.emplace_back("Location", WatchLink(id));
        return answer;
    }
    case ProofAdd::QueueFull:
        return TryAgainLater(request, 503, "a proof, with the queue full",
                             "The server has as many games to play again as it queues.");
    case ProofAdd::ClientFull:
        return TryAgainLater(request, 429, "a proof, with the sender's own proofs queued to their limit",
                             "Your earlier games are still waiting to be played again.");
    case ProofAdd::Failed: break;
    }
    // A store failure arrives here from the Failed case and gets 503 without Retry-After.
    return Text(503, "The proof could not be stored just now. Please try again later.\n");
}

HttpAnswer ScoreService::TryAgainLater(const HttpRequest& request, int status, const std::string& reason,
                                       const std::string& sentence)
{
    constexpr int kRetrySeconds = 5;
    Log(request, status, reason);
    HttpAnswer answer =
        Text(status, sentence + " Please try again in " + std::to_string(kRetrySeconds) + " seconds.\n");
    answer.headers.emplace_back("Retry-After", std::to_string(kRetrySeconds));
    return answer;
}

HttpAnswer ScoreService::SendRecording(const HttpRequest& request)
{
    // Only the recording behind a proved entry is shown: other proofs are
    // nobody's business but their senders'.
    const std::string id = RecordingPathId(request.Path());
    ProofRecord proof;
    bool found = false;
    std::vector<ScoreEntry> entries;
    std::string body;
    // The proof must be in the store, and at least one entry registered with it must be proved. A
    // store failure counts as not shown, and every one of these cases gets the same 404.
    bool shown = store_.FindProof(id, &proof, &found) && found && store_.EntriesOfProof(id, &entries);
    shown = shown && std::any_of(entries.begin(), entries.end(),
                                 [](const ScoreEntry& entry) { return entry.proof == ProofState::Proved; });
    if (!shown || !store_.ProofBody(id, &body, &found) || !found)
        return Refuse(request, 404, "Page not found", "There is no proved game at this address.");
    HttpAnswer answer;
    answer.body = std::move(body);
    // The file name carries only the first 16 characters of the id.
    answer.headers = {
        {"Content-Type", "application/gzip"},
        {"Content-Disposition", "attachment; filename=\"lilyfling-" + id.substr(0, 16) + ".rec.gz\""},
        {"X-Content-Type-Options", "nosniff"},
        {"Cache-Control", "public, max-age=86400, immutable"},
    };
    return answer;
}

int ScoreService::LookAtProof(const HttpRequest&, const Registration& game, ProofNote* note,
                              std::string* detail, std::string* problem)
{
    // Only a ranked game can be required to carry a proof; an unranked one is kept without one
    // whatever requireProof says.
    const bool mustProve = settings_.requireProof && game.ranked;
    if (game.proof.empty()) {
        *note = ProofNote::NoProof;
        if (!mustProve) return 200;
        *problem = "This server ranks only scores that the game proves with its recording, and this registration "
                   "came without one (from an older version of the game?).";
        return 403;
    }
    ProofRecord proof;
    bool found = false;
    // A failed store read does not refuse the game; the game is noted as pending, to be settled
    // later.
    if (!store_.FindProof(game.proof, &proof, &found)) {
        *note = ProofNote::Pending;
        return 200;
    }
    if (!found) {
        *problem = "The proof this address names is not on this server.";
        return 403;
    }
    // Once bound, a proof serves only the stamp and score it was bound to, so a second game with
    // another score that names the same proof is refused here before any judging.
    if (proof.bound && (proof.boundStamp != game.stamp || proof.boundScore != game.score)) {
        *problem = "The proof this address names proves another game, which is registered already.";
        return 403;
    }
    std::string reason;
    // Waiting and Proved pass, and OtherRules passes unless a proof is required. Refused leaves
    // the switch and reaches the refusal below.
    switch (JudgeProof(proof, game, &reason)) {
    case ProofJudgement::Waiting: *note = ProofNote::Pending; return 200;
    case ProofJudgement::Proved: *note = ProofNote::Proved; return 200;
    case ProofJudgement::OtherRules:
        *note = ProofNote::OtherRules;
        *detail = reason;
        if (!mustProve) return 200;
        *problem = "This server ranks only proved scores, and it cannot prove this one: " + reason + ".";
        return 403;
    case ProofJudgement::Refused: break;
    }
    *problem = "The proof does not prove this score: " + reason + ".";
    return 403;
}

HttpAnswer ScoreService::ShowTable()
{
    std::vector<ScoreEntry> proved, unproved;
    int64_t checking = 0;
    // The unproved list is read only without requireProof, and the count of proofs being checked
    // only when this server can replay. Any of these reads failing makes the whole page a 503.
    if (!store_.Top(kTableSize, true, &proved) ||
        (!settings_.requireProof && !store_.Top(kTableSize, false, &unproved)) ||
        (referee_ && referee_->CanReplay() && !store_.QueuedProofs(&checking))) {
        return Page(503, ErrorPage(kUnavailable, "The high-score table cannot be read just now. Please try again later."));
    }
    return Page(200, TablePage(proved, unproved, checking));
}

HttpAnswer ScoreService::AlreadyRegistered(const ScoreEntry& entry)
{
    return Page(200, AlreadySavedPage(entry, RankOf(store_, entry)));
}

int ScoreService::ReadCheckedRegistration(const HttpRequest& request, const FieldMap& fields, Registration* game,
                                          ProofNote* note, std::string* detail, std::string* problem)
{
    // Only a 403 (checks or a proof that do not match) spends a failed-check try; a malformed
    // address, answered 400, spends none.
    int status = ReadRegistration(fields, settings_.key, game, problem);
    if (status == 200) status = LookAtProof(request, *game, note, detail, problem);
    if (status == 403) failedChecks_.Spend(request.client, request.clientKey, Clock::now());
    return status;
}

HttpAnswer ScoreService::ShowNameForm(const HttpRequest& request)
{
    // The query is read like the form's body, so that the address and the
    // form are held to the same rules.
    FieldMap fields = ParseFormFields(request.Query());
    Registration game;
    std::string problem, detail;
    ProofNote note = ProofNote::NoProof;
    const int status = ReadCheckedRegistration(request, fields, &game, &note, &detail, &problem);
    if (status != 200) return Refuse(request, status, RefusalTitle(status), problem);
    // A game on the table already says so at once. When the table cannot be
    // read the form is shown all the same: storing it says what happened.
    ScoreEntry stored;
    bool found = false;
    if (store_.Find(game.stamp, game.score, game.ranked, &stored, &found) && found) return AlreadyRegistered(stored);
    return Page(200, NamePage(game, "", "", note, detail));
}

HttpAnswer ScoreService::Register(const HttpRequest& request)
{
    if (request.body.size() > kMaxBodyBytes) {
        // (A chunked body, whose length could not be screened.)
        return Refuse(request, 413, "Request too large", "The form sent is larger than this server takes.");
    }
    FieldMap fields = ParseFormFields(request.body);
    Registration game;
    std::string problem, detail;
    ProofNote note = ProofNote::NoProof;
    const int status = ReadCheckedRegistration(request, fields, &game, &note, &detail, &problem);
    if (status != 200) return Refuse(request, status, RefusalTitle(status), problem);
    ScoreEntry entry;
    // A bad name shows the form again with the player's own text and the problem. It spends no
    // try, and the game's fields are checked again on the next POST.
    if (!ReadPlayerName(fields, &entry.name, &problem)) {
        auto sent = fields.find("name");
        Log(request, 400, problem);
        return Page(400, NamePage(game, problem, sent == fields.end() ? "" : sent->second, note, detail));
    }
    int retryAfter = 0;
    // Unranked games are counted by client key alone, ranked ones by address and key. Both budgets
    // are only looked at here and are spent once the entry is added.
    if (!game.ranked && !uncheckedGames_.Available(request.clientKey, Clock::now(), &retryAfter)) {
        return TooManyTries(request, retryAfter, "unranked games");
    }
    if (game.ranked && !rankedGames_.Available(request.client, request.clientKey, Clock::now(), &retryAfter)) {
        return TooManyTries(request, retryAfter, "games");
    }
    if (!game.proof.empty()) {
        // One proof proves one registration: it is this game's from now on.
        switch (store_.BindProof(game.proof, game.stamp, game.score)) {
        case ProofBind::Bound: break;
        case ProofBind::OtherGame:
            failedChecks_.Spend(request.client, request.clientKey, Clock::now());
            return Refuse(request, 403, RefusalTitle(403),
                          "The proof this form names proves another game, which is registered already.");
        case ProofBind::Missing:
            failedChecks_.Spend(request.client, request.clientKey, Clock::now());
            return Refuse(request, 403, RefusalTitle(403), "The proof this form names is not on this server.");
        case ProofBind::Failed:
            return Page(503, ErrorPage(kUnavailable, "The score could not be stored just now. Please try again later."));
        }
    }
    entry.score = game.score;
    entry.round = game.round;
    entry.stamp = game.stamp;
    entry.ranked = game.ranked;
    entry.created = static_cast<int64_t>(std::time(nullptr));
    entry.proofId = game.proof;
    // A proof from another version (OtherRules) is stored as Unproved, as is a game without any
    // proof.
    entry.proof = note == ProofNote::Proved ? ProofState::Proved
                  : note == ProofNote::Pending ? ProofState::Pending
                                               : ProofState::Unproved;
    switch (store_.Add(&entry)) {
    case StoreResult::Added: {
        if (entry.ranked) rankedGames_.Spend(request.client, request.clientKey, Clock::now());
        else uncheckedGames_.Spend(request.clientKey, Clock::now());
        // Settle may remove the entry when the replay refutes it. Looking the entry up again tells
        // a removal apart from a settled entry, whose new state the saved page then shows; a
        // failed look-up keeps the entry as it was stored.
        if (entry.proof == ProofState::Pending && referee_) {
            // The replay may have ended between the look above and the
            // entry's storing: settle it now, as the replay's end would have.
            referee_->Settle(entry.proofId);
            ScoreEntry settled;
            bool found = false;
            if (store_.Find(entry.stamp, entry.score, entry.ranked, &settled, &found) && !found) {
                // Settling it wrote the refusal's line in the log.
                return Page(403, ErrorPage(RefusalTitle(403), "The proof does not prove this score: its recording "
                                                              "replays to another game."));
            }
            if (found) entry = settled;
        }
        return Page(200, SavedPage(entry, RankOf(store_, entry)));
    }
    // Shows the entry already stored; if it cannot be read back, the page shows this game with
    // rank 0.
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
