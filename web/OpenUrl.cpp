/*
 * Opens a url by running xdg-open or, when that cannot be started, by walking the default web
 * handlers with StartEntry until one of them starts. The outcome, the program's name and its
 * watched run all end up in one BrowserResult. LogFailure, DescribeBrowserFailure and LastWordsOf
 * turn that result into log lines and short texts.
 */
#include "web/OpenUrl.h"

#include <cstdio>
#include <cstring>

#include "base/Diagnostics.h"
#include "web/DesktopLaunch.h"

namespace {

struct EntryStart {
    const char* url;
    BrowserResult* result;
};

bool StartEntry(const char* entryPath, void* context)
{
    // Returning false sends ForEachWebHandler on to the next handler. Only an entry whose command
    // actually started ends the search, whatever that command does afterwards.
    auto& start = *static_cast<EntryStart*>(context);
    DesktopEntry entry;
    if (!ReadDesktopEntry(entryPath, &entry)) return false;
    ExecCommand command;
    if (!BuildExecCommand(entry.exec, start.url, &entry, entryPath, &command)) return false;
    WatchedRun run = RunWatched(command.argv, kBrowserWatchMs);
    if (!run.started) return false;
    std::snprintf(start.result->program, sizeof start.result->program, "%s", command.argv[0]);
    start.result->run = run;
    return true;
}

// The program's words in the debug log, each line indented under the line
// that says what happened.
void LogFailure(const BrowserResult& result, const char* url)
{
    char what[128];
    DescribeBrowserFailure(result, what, sizeof what);
    DebugLog("Browser: %s for %s.\n", what, url);
    if (result.outcome != BrowserResult::Outcome::Failed) return;
    const char* text = result.run.errorOutput;
    if (!*text) {
        DebugLog("  (it wrote nothing on standard error)\n");
        return;
    }
    while (*text) {
        size_t length = std::strcspn(text, "\n");
        // Each non-empty line of standard error is logged under the program name, and blank lines
        // are left out.
        if (length > 0) DebugLog("  %s: %.*s\n", result.program, int(length), text);
        text += length;
        if (*text == '\n') ++text;
    }
}

}  // namespace

bool OpenUrl(const char* url, BrowserResult* out)
{
    BrowserResult local;
    BrowserResult& result = out ? *out : local;
    result = BrowserResult{};
    // An address is never an option of the program that opens it.
    if (!url || !*url || *url == '-') {
        result.outcome = BrowserResult::Outcome::Refused;
        return false;
    }
    const char* argv[] = {"xdg-open", url, nullptr};
    result.run = RunWatched(argv, kBrowserWatchMs);
    // An xdg-open that started is final: if it fails later, the desktop entries are not tried.
    if (result.run.started) {
        std::snprintf(result.program, sizeof result.program, "xdg-open");
    } else {
        EntryStart start{url, &result};
        if (!ForEachWebHandler(&StartEntry, &start)) {
            result.outcome = BrowserResult::Outcome::NotFound;
            LogFailure(result, url);
            return false;
        }
    }
    // A launcher that fails says so with its exit status (xdg-open: 3 no
    // tool found, 4 the action failed) or is ended by a signal.
    if (result.run.ended && result.run.status != 0) {
        result.outcome = BrowserResult::Outcome::Failed;
        LogFailure(result, url);
        return false;
    }
    result.outcome = BrowserResult::Outcome::Opened;
    DebugLog("Browser: %s %s %s.\n", result.program, result.run.ended ? "opened" : "is still running with", url);
    return true;
}

void DescribeBrowserFailure(const BrowserResult& result, char* out, size_t size)
{
    if (!out || size == 0) return;
    switch (result.outcome) {
    case BrowserResult::Outcome::Opened: out[0] = '\0'; break;
    case BrowserResult::Outcome::Refused: std::snprintf(out, size, "the address cannot be opened"); break;
    case BrowserResult::Outcome::NotTried: std::snprintf(out, size, "the page was not opened"); break;
    case BrowserResult::Outcome::NotFound:
        std::snprintf(out, size, "neither xdg-open nor a default web browser was found");
        break;
    case BrowserResult::Outcome::Failed: {
        // A program's path is long and says little: its name is enough.
        const char* slash = std::strrchr(result.program, '/');
        const char* name = slash ? slash + 1 : result.program;
        // For a signalled run the status holds 128 plus the signal number, so 137 reads as signal
        // 9.
        if (result.run.signalled)
            std::snprintf(out, size, "%s was ended by signal %d", name, result.run.status - 128);
        else
            std::snprintf(out, size, "%s ended with %d", name, result.run.status);
        break;
    }
    }
}

void LastWordsOf(const BrowserResult& result, char* out, size_t size)
{
    if (!out || size == 0) return;
    out[0] = '\0';
    const char* text = result.run.errorOutput;
    // Trailing line endings and blanks are dropped, then the start of the last line is found by
    // stepping back to the previous newline; for "a\nb\n" the result is "b".
    size_t end = std::strlen(text);
    while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r' || text[end - 1] == ' ')) --end;
    size_t start = end;
    while (start > 0 && text[start - 1] != '\n') --start;
    size_t n = 0;
    for (size_t i = start; i < end && n + 1 < size; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // Control characters, tabs included, and DEL become blanks.
        out[n++] = c < 0x20 || c == 0x7f ? ' ' : char(c);
    }
    out[n] = '\0';
}
