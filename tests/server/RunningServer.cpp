/*
 * Runs the score service on a loopback port the system picks, with an optional proof referee
 * started first, and stops both when the object is destroyed. Started is true only when every step
 * worked. The free functions build what tests send: percent-encoded form bodies and the game's six
 * fields, with or without check values. RawExchange writes raw bytes on a new connection and uses
 * ResponseComplete to stop once the first response is whole, without waiting for the server to
 * close.
 */
#include "tests/server/RunningServer.h"

#include "server/Registration.h"
#include "server/ScoreServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

const ScoreKey& TestKey()
{
    // The lambda runs only once, on the first call, so every server and every GameFields default
    // share one parsed key.
    static const ScoreKey key = [] {
        ScoreKey k{};
        ParseScoreKey("000102030405060708090a0b0c0d0e0f", &k);
        return k;
    }();
    return key;
}

RunningServer::RunningServer(ScoreStore& store, int triesPerMinute, const HttpLimits& limits,
                             const ProofSettings* proofs)
{
    int port = 0;
    // Port 0 lets the system choose a free port, which is written back into `port`; on failure
    // port_ stays -1.
    int listening = ListenOn("127.0.0.1", 0, &port);
    if (listening < 0) return;
    ScoreServiceSettings settings;
    settings.key = TestKey();
    settings.port = port;
    settings.triesPerMinute = triesPerMinute;
    settings.rankedGamesPerMinute = 1000000;
    if (proofs) {
        // The referee is started before the service receives its pointer.
        referee_ = std::make_unique<ProofReferee>(store, *proofs);
        settings.requireProof = proofs->requireProof;
        referee_->Start();
    }
    service_ = std::make_unique<ScoreService>(store, settings, referee_.get());
    // The server did not take the listening socket, so it is closed here.
    if (!server_.Start(listening, *service_, limits)) {
        close(listening);
        return;
    }
    // This is set only after every step succeeded, which is what Started tests.
    port_ = port;
}

RunningServer::~RunningServer()
{
    // The server stops first, so no request still being answered reaches a referee that has
    // stopped.
    server_.Stop();
    if (referee_) referee_->Stop();
}

std::string FormEncode(const std::string& text)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High nibble, then low nibble: a space (0x20) becomes "%20".
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string FormBody(const FieldList& fields)
{
    std::string body;
    for (const auto& [name, value] : fields) {
        // The '&' goes only between pairs, e.g. {{"a b","1"},{"x","&"}} gives "a%20b=1&x=%26".
        if (!body.empty()) body += '&';
        body += FormEncode(name) + "=" + FormEncode(value);
    }
    return body;
}

FieldList GameFields(int score, int round, int stamp, const ScoreKey& key)
{
    return {{"game", "lilyheave"},
            {"score", std::to_string(score)},
            {"key1", std::to_string(stamp)},
            {"key2", std::to_string(ScoreCheck(score, stamp, key))},
            {"round", std::to_string(round)},
            {"roundkey", std::to_string(ScoreCheck(round, stamp, key))}};
}

FieldList UncheckedGameFields(int score, int round, int stamp)
{
    return {{"game", "lilyheave"}, {"score", std::to_string(score)}, {"key1", std::to_string(stamp)},
            {"key2", "-1"},        {"round", std::to_string(round)}, {"roundkey", "-1"}};
}

namespace {

// True once `answer` holds a whole response with a Content-Length body, so a
// test need not wait for the server to close a connection it keeps open.
bool ResponseComplete(const std::string& answer)
{
    size_t end = answer.find("\r\n\r\n");
    if (end == std::string::npos) return false;
    size_t length = answer.find("Content-Length: ");
    if (length == std::string::npos || length > end) return false;
    // 16 is the length of "Content-Length: " and 4 is the length of the blank line. With the
    // header ending at offset 40 and a length of 5, the answer is whole at 49 bytes.
    return answer.size() >= end + 4 + std::strtoul(answer.c_str() + length + 16, nullptr, 10);
}

}  // namespace

std::string RawExchange(int port, const std::string& bytes, int seconds)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return answer;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    size_t sent = 0;
    // Sends and reads together: the server may answer (and stop reading)
    // before a long request is all sent.
    while (std::chrono::steady_clock::now() < deadline) {
        // POLLOUT is asked for only while bytes remain, so once everything is sent, poll waits for
        // the answer alone.
        pollfd p{fd, static_cast<short>(POLLIN | (sent < bytes.size() ? POLLOUT : 0)), 0};
        if (poll(&p, 1, 100) <= 0) continue;
        if (p.revents & POLLIN) {
            char buffer[4096];
            ssize_t got = recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            answer.append(buffer, static_cast<size_t>(got));
            if (ResponseComplete(answer)) break;
        } else if (p.revents & POLLOUT) {
            // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of
            // SIGPIPE.
            ssize_t put = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            // A failed send counts everything as sent, so the loop stops writing but keeps reading
            // what the server answered.
            if (put <= 0) sent = bytes.size();
            else sent += static_cast<size_t>(put);
        } else if (p.revents & (POLLERR | POLLHUP)) {
            break;
        }
    }
    close(fd);
    return answer;
}
