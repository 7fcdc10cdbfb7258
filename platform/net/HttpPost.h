#pragma once
// One HTTP or HTTPS POST and its answer, through libcurl: what the game
// sends the score server besides opening pages in the browser.
#include <cstddef>
#include <string>

struct HttpPostAnswer {
    long status = 0;       // the answer's status, 0 when none came
    std::string body;      // at most the size asked for; more is a failure
    int retryAfter = -1;   // seconds of a Retry-After header, -1 without one
    std::string problem;   // why no answer came, one line
};

// POSTs `body` as `contentType` to `url` (http:// or https:// only; no
// redirect is followed) and waits up to `timeoutMs` in all. True when an
// answer came (any status), with at most `largestAnswer` bytes of body.
// Blocks: call it off the animation. Safe from any thread.
bool HttpPost(const std::string& url, const char* contentType, const std::string& body, int timeoutMs,
              size_t largestAnswer, HttpPostAnswer* answer);
