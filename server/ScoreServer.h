#pragma once
// The score server's pages on a cpp-httplib server: the high-score table at
// "/", and the registration address with its name form. Also sets the limits
// every request is held to.
#include "score/ScoreCheck.h"
#include "server/ScoreStore.h"

#include <httplib.h>

#include <cstddef>
#include <string>

// Bodies (the name form) larger than this are refused with 413; request lines
// longer than cpp-httplib's 8192 bytes get 414.
constexpr size_t kMaxBodyBytes = 4096;
// Requests answered at once; the others wait for a free worker.
constexpr size_t kWorkers = 64;
// Connections the system holds for the server before it accepts them.
constexpr int kListenBacklog = 128;

// cpp-httplib listens with a backlog of 5: a burst of new connections
// overflows it, and each one left out waits a second or more for the system
// to retry its handshake. This server listens with a longer queue.
class ScoreHttpServer : public httplib::Server {
public:
    // Binds to `host`:`port` (port 0: any free port) and listens. Returns
    // the port, or -1 when the address cannot be had.
    int Bind(const std::string& host, int port);
};

// Puts the pages and limits on `server`; registrations are checked with
// `key`. `store` must outlive the server.
void SetUpScoreServer(httplib::Server& server, ScoreStore& store, const ScoreKey& key);
