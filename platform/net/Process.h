#pragma once
// Starting another program (a browser, its launcher, the score server)
// without a shell and without waiting for it.
#include <cstddef>

// Starts argv[0] (searched on PATH when it holds no '/') with the arguments of
// the null-terminated `argv`, each passed exactly as given, in a session of
// its own and with none of the game's descriptors beyond the standard three.
// Returns at once: true when the program was started, false when it could
// not be (missing, not executable). The child is reaped when it ends,
// without the caller waiting.
bool StartDetachedProcess(const char* const argv[]);

// What became of a program started to be watched for a while.
struct WatchedRun {
    bool started = false;   // it could be started at all
    bool ended = false;     // it ended within the watch
    int status = 0;         // once ended: its exit status, or 128 + the signal that ended it
    bool signalled = false; // ended by a signal
    // The last of what it wrote on standard error until it ended or the watch
    // did, without NUL bytes; always terminated.
    char errorOutput[2048] = {};
};

// Starts argv[0] as StartDetachedProcess does, with its standard error
// caught, and waits up to `watchMs` for it to end. A program still running
// then goes on running: it is reaped when it ends, and what it (or a program
// it started) writes on standard error from then on is read and dropped, so
// that no writer ever meets a closed pipe.
WatchedRun RunWatched(const char* const argv[], int watchMs);

// The same for a program that outlives the game: standard input is
// /dev/null, standard output and error are appended to `logPath` (or go to
// /dev/null when it is null, empty or cannot be opened), and it starts in
// the root folder, so relative paths in `argv` do not work.
bool StartDetachedServer(const char* const argv[], const char* logPath);

// The folder of the running program's own executable, without a trailing
// '/'. False when it cannot be read or does not fit.
bool OwnExecutableFolder(char* out, size_t size);

// Whether `path` names a file this process may run.
bool IsExecutableFile(const char* path);
