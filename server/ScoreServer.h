#pragma once
// The score server's pages: the high-score table at "/", and the
// registration address with its name form. Every request is screened on its
// head first (size, Host, method, length) and every refusal is one line on
// standard error. Failed checks and unranked registrations cost a client
// address part of an allowance that comes back over a minute.
#include "score/ScoreCheck.h"
#include "server/HttpServer.h"
#include "server/Pages.h"
#include "server/Proofs.h"
#include "server/Registration.h"
#include "server/ScoreStore.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

// Where the game sends the proof of its score (a POST of the gzip
// recording, answered 201 with the proof's id), and where a proved entry's
// recording is fetched (PATH/ID.rec.gz).
constexpr const char* kProofsPath = "/proofs";

// A request line and headers larger than this, or with more header lines,
// are refused with 431; a body larger than kMaxBodyBytes (a proof: larger
// than kMaxProofBytes) with 413.
constexpr size_t kMaxHeadBytes = 8192;
constexpr int kMaxHeaderLines = 100;

// So many wrong checks an address may send in a minute; they come back one by
// one over the minute. Its IPv6 /64 as a whole may send kPrefixShare times as
// many, so that one machine guessing costs its neighbours nothing.
constexpr int kTriesPerMinute = 10;
constexpr int kPrefixShare = 6;
// So many ranked games one address may register in a minute: no player ends
// a game every few seconds.
constexpr int kRankedGamesPerMinute = 20;
// Addresses an allowance remembers at most.
constexpr size_t kMaxAccounts = 100000;

// An allowance per client: `allowance` tries, each coming back after
// `refill` / `allowance`. At most `capacity` clients are remembered: past
// that the one that spent least recently is forgotten (its allowance is back
// in full unless `capacity` others spent since). Every call takes the same
// short time however many are remembered. Safe to call from several threads.
class AddressBudget {
public:
    using Clock = std::chrono::steady_clock;

    AddressBudget(int allowance, std::chrono::seconds refill, size_t capacity = kMaxAccounts);
    // True when `client` has a try left; otherwise `*retryAfter` is the whole
    // seconds until it has one.
    bool Available(const std::string& client, Clock::time_point now, int* retryAfter);
    void Spend(const std::string& client, Clock::time_point now);
    // Clients remembered now.
    size_t Size() const;

private:
    struct Account {
        std::string client;
        double tries;
        Clock::time_point updated;
    };
    double Refilled(const Account& account, Clock::time_point now) const;

    const double allowance_;
    const double perSecond_;
    const size_t capacity_;
    mutable std::mutex mutex_;
    std::list<Account> order_;  // the least recent spender first
    std::unordered_map<std::string, std::list<Account>::iterator> accounts_;
};

// An allowance per address inside a larger one per client key (an IPv6 /64;
// an IPv4 address is its own key).
class NestedBudget {
public:
    NestedBudget(int perAddress, int perKey, std::chrono::seconds refill);
    bool Available(const std::string& address, const std::string& key, AddressBudget::Clock::time_point now,
                   int* retryAfter);
    void Spend(const std::string& address, const std::string& key, AddressBudget::Clock::time_point now);

private:
    AddressBudget address_, key_;
};

struct ScoreServiceSettings {
    ScoreKey key{};
    // The address the server listens on, and its port: the Host a request
    // names must be one of this server's own.
    std::string listenHost = "127.0.0.1";
    int port = 8650;
    // Further names the server is reached by (any port).
    std::vector<std::string> publicNames;
    // This machine's own names (its host name, with and without ".local"),
    // taken with the port when the server listens on every address.
    std::vector<std::string> hostNames;
    // Failed checks, and unranked games, that one client address may send a minute.
    int triesPerMinute = kTriesPerMinute;
    int rankedGamesPerMinute = kRankedGamesPerMinute;
    // One line in the log per refusal (repeats summed up).
    bool logRefusals = true;
    // Registrations whose score is not proved by its game's recording are
    // refused, instead of being kept apart from the ranking.
    bool requireProof = false;
};

// The rules of HTTP/1.1 this server holds a request's head to, beyond what
// its HTTP library checks: a name is a token (no blank before the colon, no
// control character); a value holds no control character but a tab (no bare
// CR, no NUL); the target no blank or control character; Content-Length and
// Transfer-Encoding never together; the only transfer coding is "chunked"
// (501 for another); and the head's size, as the library counted it, is
// accounted for by what it reports (one blank after each colon), since the
// library cuts a value at a NUL without saying so. Returns 0, or the status
// to refuse with and `reason`. Such a refusal closes the connection.
int ScreenRequestSyntax(const HttpRequest& head, std::string* reason);

// This machine's names for the Host rule: the host name, and that name with
// ".local" added or taken off.
std::vector<std::string> OwnHostNames();

// True when `host` (a Host header) names this server: the listen address
// with its port; for a loopback or wildcard listen address also localhost,
// 127.0.0.1 and [::1]; for a wildcard one any address literal and the
// machine's own names; or one of the public names (any port). Any other name
// may be a stranger's that points here (DNS rebinding), so it is refused.
bool HostAllowed(const std::string& host, const ScoreServiceSettings& settings);

// The addresses HostAllowed takes, as a sentence for the 421 page.
std::string ServedAddresses(const ScoreServiceSettings& settings);

// True when a POST may change the table: its Origin, when sent, is this
// server (the scheme http and the Host it names), and Sec-Fetch-Site, when
// sent, is not "cross-site". A browser that sends neither is let through.
bool SameOriginPost(const HttpRequest& head);

class ScoreService final : public HttpService {
public:
    // Without a `referee` no proof is taken (POST /proofs answers 501).
    ScoreService(ScoreStore& store, ScoreServiceSettings settings, ProofReferee* referee = nullptr);

    bool Screen(const HttpRequest& head, HttpAnswer* refusal) override;
    HttpAnswer Answer(const HttpRequest& request) override;
    size_t BodyLimit(const HttpRequest& head) const override;

    // When the last request came (or the service was made).
    std::chrono::steady_clock::time_point LastRequest() const;

private:
    HttpAnswer ShowNameForm(const HttpRequest& request);
    HttpAnswer Register(const HttpRequest& request);
    // Reads and checks the game the fields name, as ReadRegistration does,
    // and its proof, as LookAtProof does; a wrong check, or a proof that
    // proves something else, costs the client one of its tries.
    int ReadCheckedRegistration(const HttpRequest& request, const FieldMap& fields, Registration* game,
                                ProofNote* note, std::string* detail, std::string* problem);
    HttpAnswer ShowTable();
    HttpAnswer ReceiveProof(const HttpRequest& request);
    // A plain refusal for the game, which tries again after Retry-After.
    HttpAnswer TryAgainLater(const HttpRequest& request, int status, const std::string& reason,
                             const std::string& sentence);
    HttpAnswer SendRecording(const HttpRequest& request);
    // Looks at the proof a registration names, for the name form and the
    // registration alike. Returns 200 with `note` (and `detail`) for the
    // page, or the status to refuse with and `problem`: a proof that is not
    // here, backs another game, or does not replay to the claim (403, which
    // costs a try as a wrong check does), or none where proofs are required.
    int LookAtProof(const HttpRequest& request, const Registration& game, ProofNote* note, std::string* detail,
                    std::string* problem);
    HttpAnswer AlreadyRegistered(const ScoreEntry& entry);
    void Log(const HttpRequest& request, int status, const std::string& reason) const;
    HttpAnswer Refuse(const HttpRequest& request, int status, const std::string& title, const std::string& message,
                      const std::string& reason = "");
    HttpAnswer TooManyTries(const HttpRequest& request, int retryAfter, const char* what);
    // Whether the request carries proof of its game: its address names a
    // proof the server has replayed, which (for the name form, whose address
    // holds the claim) reaches the claimed score. Such a registration is
    // never refused for wrong checks that other addresses sent (it goes on
    // to its own check): a proof is a game played, which no guesser has.
    bool ProvesItsGame(const HttpRequest& request);

    ScoreStore& store_;
    const ScoreServiceSettings settings_;
    ProofReferee* referee_;
    NestedBudget failedChecks_;
    AddressBudget uncheckedGames_;
    NestedBudget rankedGames_;
    std::atomic<int64_t> lastRequest_;
};
