#pragma once
// Shows a web page in the user's browser, and tells whether that worked.
#include <cstddef>

#include "platform/net/Process.h"

// How long a browser that was started is watched for failing. A launcher may
// stay as long as the browser it started (xdg-open without a desktop runs the
// browser in the foreground), so one still running by then counts as opened.
constexpr int kBrowserWatchMs = 5000;

// What became of one attempt to show a page.
struct BrowserResult {
    enum class Outcome {
        Opened,    // started, and did not fail within the watch
        Refused,   // the address was empty or read as an option
        NotFound,  // neither xdg-open nor a default browser's entry could be started
        Failed,    // the program started and ended with a failure within the watch
        NotTried,  // the caller did not open the page (see its reasons)
    };
    Outcome outcome = Outcome::NotFound;
    char program[256] = {};  // what was started: "xdg-open", or the browser entry's command
    WatchedRun run;          // its end and its own words, for Failed
};

// Runs `xdg-open url` and watches it for kBrowserWatchMs; when xdg-open
// cannot be started, runs the desktop entry registered as the default web
// browser the same way. The url is always one argument of its own and never
// passes through a shell; one that begins with '-' is refused, so it can
// never read as an option. A failure is written to the debug log with the
// program's own words. Blocks up to kBrowserWatchMs: call it off the
// animation. True when the page was opened.
bool OpenUrl(const char* url, BrowserResult* result = nullptr);

// What went wrong, in a few words for the player: "xdg-open ended with 4",
// "no web browser was found". Empty for Opened.
void DescribeBrowserFailure(const BrowserResult& result, char* out, size_t size);

// The last line the program wrote on standard error, control characters
// made blanks, at most `size` - 1 characters; empty when it wrote nothing.
void LastWordsOf(const BrowserResult& result, char* out, size_t size);
