#pragma once
// The score server's pages on 127.0.0.1, on a free port and threads of
// their own, for as long as the object lives; and the requests tests send.
// Tests talk to it with cpp-httplib's client.
#include "score/ScoreCheck.h"
#include "server/HttpServer.h"
#include "server/ScoreServer.h"
#include "server/ScoreStore.h"

#include <httplib.h>

#include <memory>

#include <string>
#include <thread>
#include <utility>
#include <vector>

// The key the test servers check with; not the build setting's, so a check
// made with that one is refused.
const ScoreKey& TestKey();

class RunningServer {
public:
    // Most tests send many refused requests: their allowance per client
    // address is large unless they ask for the real one.
    // With `proofs`, proofs are taken and replayed as they say (their
    // workers started), and `requireProof` as they say too.
    explicit RunningServer(ScoreStore& store, int triesPerMinute = 100000, const HttpLimits& limits = HttpLimits(),
                           const ProofSettings* proofs = nullptr);
    ~RunningServer();
    RunningServer(const RunningServer&) = delete;
    RunningServer& operator=(const RunningServer&) = delete;

    int Port() const { return port_; }
    bool Started() const { return port_ > 0; }

    ProofReferee* Referee() const { return referee_.get(); }

private:
    std::unique_ptr<ProofReferee> referee_;
    std::unique_ptr<ScoreService> service_;
    HttpServer server_;
    int port_ = -1;
};

using FieldList = std::vector<std::pair<std::string, std::string>>;

// Percent-encodes every byte that is not a letter, digit or "-._~".
std::string FormEncode(const std::string& text);
std::string FormBody(const FieldList& fields);

// The six fields the game sends for this game, with the check values the
// game computes with `key`.
FieldList GameFields(int score, int round, int stamp, const ScoreKey& key = TestKey());
// The same with "-1" for both checks, as after the helper figure was used.
FieldList UncheckedGameFields(int score, int round, int stamp);

// Sends `bytes` on a new connection and returns the server's answer: once
// the first response is whole, the connection closes or `seconds` pass.
std::string RawExchange(int port, const std::string& bytes, int seconds = 10);
