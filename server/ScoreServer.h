#pragma once
// The score server's pages on a cpp-httplib server: the high-score table at
// "/", and the registration address with its name form. Also sets the limits
// every request is held to.
#include "server/ScoreStore.h"

#include <cstddef>

namespace httplib {
class Server;
}

// Bodies (the name form) larger than this are refused with 413; request lines
// longer than cpp-httplib's 8192 bytes get 414.
constexpr size_t kMaxBodyBytes = 4096;
// Requests answered at once; the others wait for a free worker.
constexpr size_t kWorkers = 16;

// Puts the pages and limits on `server`. `store` must outlive it.
void SetUpScoreServer(httplib::Server& server, ScoreStore& store);
