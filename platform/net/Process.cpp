#include "platform/net/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>

extern char** environ;

namespace {

// Children whose watcher thread could not start; reaped without waiting on
// the next start. Starts may come from a worker thread as well as the main one.
constexpr int kMaxUnwatched = 32;
pid_t gUnwatched[kMaxUnwatched] = {};
std::mutex gUnwatchedLock;

void ReapUnwatched()
{
    std::lock_guard<std::mutex> hold(gUnwatchedLock);
    for (pid_t& pid : gUnwatched) {
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) != 0) pid = 0;
    }
}

void RememberUnwatched(pid_t child)
{
    std::lock_guard<std::mutex> hold(gUnwatchedLock);
    for (pid_t& pid : gUnwatched) {
        if (pid == 0) {
            pid = child;
            return;
        }
    }
    // The table is full of live children: this one stays a zombie until the
    // game ends, which is harmless and not worth a wait on the main thread.
}

// One small thread per child waits for that child alone, so it never becomes
// a zombie for long and no other code's children are touched.
void* WatchChild(void* arg)
{
    pid_t pid = static_cast<pid_t>(reinterpret_cast<intptr_t>(arg));
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return nullptr;
}

void Watch(pid_t child)
{
    pthread_attr_t threadAttributes;
    pthread_t watcher;
    bool watched = false;
    if (pthread_attr_init(&threadAttributes) == 0) {
        pthread_attr_setdetachstate(&threadAttributes, PTHREAD_CREATE_DETACHED);
        pthread_attr_setstacksize(&threadAttributes, 64 * 1024);
        watched = pthread_create(&watcher, &threadAttributes, &WatchChild,
                                 reinterpret_cast<void*>(static_cast<intptr_t>(child))) == 0;
        pthread_attr_destroy(&threadAttributes);
    }
    if (!watched) RememberUnwatched(child);
}

// Where a child's standard streams go.
struct Streams {
    // -1 leaves the standard streams as the game has them; otherwise standard
    // input becomes /dev/null, output and error this descriptor, and the
    // child starts in the root folder.
    int server = -1;
    // -1 leaves standard error as the game has it; otherwise this descriptor.
    int error = -1;
};

// Starts the child; `watch` has it reaped by a watcher thread of its own.
// Returns its pid, or 0 when it could not be started.
pid_t Spawn(const char* const argv[], Streams streams, bool watch)
{
    if (!argv || !argv[0]) return 0;
    ReapUnwatched();

    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0) return false;
    // The child starts with no blocked signals, default SIGPIPE handling and
    // a session of its own, so the game's terminal and signal set stay ours.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        posix_spawnattr_destroy(&attributes);
        return 0;
    }
    bool ready = true;
    if (streams.server >= 0) {
        // A server that outlives the game must not hold on to the folder the
        // game was started in either.
        ready = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
                posix_spawn_file_actions_adddup2(&actions, streams.server, 1) == 0 &&
                posix_spawn_file_actions_adddup2(&actions, streams.server, 2) == 0 &&
                posix_spawn_file_actions_addchdir_np(&actions, "/") == 0;
    }
    if (streams.error >= 0) ready = ready && posix_spawn_file_actions_adddup2(&actions, streams.error, 2) == 0;
    // Whatever the game holds open (the display connection, sockets, files)
    // is none of the child's business, and a long-lived child would keep it.
    ready = ready && posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0;

    pid_t child = 0;
    int result = ready ? posix_spawnp(&child, argv[0], &actions, &attributes, const_cast<char* const*>(argv), environ)
                       : -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (result != 0) return 0;
    if (watch) Watch(child);
    return child;
}

// Keeps the last `size` - 1 bytes written to it, NUL bytes left out.
struct Tail {
    char* text;
    size_t size;
    size_t used = 0;

    void Add(const char* data, size_t length)
    {
        for (size_t i = 0; i < length; ++i) {
            if (data[i] == '\0') continue;
            if (used + 1 == size) {
                std::memmove(text, text + size / 2, used - size / 2);
                used -= size / 2;
            }
            text[used++] = data[i];
        }
        text[used] = '\0';
    }
};

// What is left of a watched child once the watch is over: its end, and its
// standard error until every program that holds it has closed it.
struct Leftover {
    pid_t child;  // 0 when it has been reaped already
    int pipe;
};

void* DrainLeftover(void* arg)
{
    Leftover leftover = *static_cast<Leftover*>(arg);
    delete static_cast<Leftover*>(arg);
    if (leftover.pipe >= 0) {
        char sink[4096];
        for (;;) {
            ssize_t got = read(leftover.pipe, sink, sizeof sink);
            if (got == 0 || (got < 0 && errno != EINTR)) break;
        }
        close(leftover.pipe);
    }
    if (leftover.child > 0) {
        while (waitpid(leftover.child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    return nullptr;
}

void HandOver(pid_t child, int pipe)
{
    pthread_attr_t threadAttributes;
    pthread_t drainer;
    auto* leftover = new Leftover{child, pipe};
    bool handed = false;
    if (pthread_attr_init(&threadAttributes) == 0) {
        pthread_attr_setdetachstate(&threadAttributes, PTHREAD_CREATE_DETACHED);
        pthread_attr_setstacksize(&threadAttributes, 64 * 1024);
        handed = pthread_create(&drainer, &threadAttributes, &DrainLeftover, leftover) == 0;
        pthread_attr_destroy(&threadAttributes);
    }
    if (handed) return;
    delete leftover;
    // Without a thread the pipe is closed (a writer that does not ignore
    // SIGPIPE may end with it) and the child reaped on a later start.
    if (pipe >= 0) close(pipe);
    if (child > 0) RememberUnwatched(child);
}

}  // namespace

bool StartDetachedProcess(const char* const argv[]) { return Spawn(argv, Streams{}, true) != 0; }

WatchedRun RunWatched(const char* const argv[], int watchMs)
{
    WatchedRun run;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        run.started = StartDetachedProcess(argv);
        return run;
    }
    pid_t child = Spawn(argv, Streams{-1, ends[1]}, false);
    close(ends[1]);
    if (child == 0) {
        close(ends[0]);
        return run;
    }
    run.started = true;
    Tail tail{run.errorOutput, sizeof run.errorOutput};
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(watchMs > 0 ? watchMs : 0);
    bool open = true;
    for (;;) {
        int status = 0;
        pid_t reaped = waitpid(child, &status, WNOHANG);
        if (reaped == child) {
            run.ended = true;
            run.signalled = WIFSIGNALED(status);
            run.status = run.signalled ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
            child = 0;
        } else if (reaped < 0 && errno != EINTR) {
            child = 0;  // not ours to wait for after all
        }
        // What is waiting in the pipe, then (while it runs) a short wait for
        // more or for its end, which no descriptor tells.
        long left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd ready{ends[0], POLLIN, 0};
        int timeout = child > 0 && left > 0 ? int(std::min<long>(left, 20)) : 0;
        while (open && poll(&ready, 1, timeout) > 0) {
            char chunk[512];
            ssize_t got = read(ends[0], chunk, sizeof chunk);
            if (got > 0) {
                tail.Add(chunk, size_t(got));
            } else if (got == 0 || errno != EINTR) {
                open = false;
            }
            timeout = 0;
        }
        if (child == 0 || left <= 0) break;
        if (!open) std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long>(left, 20)));
    }
    // The drain owns the pipe from here while a writer may be left.
    int pipe = ends[0];
    if (!open) {
        close(pipe);
        pipe = -1;
    }
    if (pipe >= 0 || child > 0) HandOver(child, pipe);
    return run;
}

bool StartDetachedServer(const char* const argv[], const char* logPath)
{
    int streams = -1;
    if (logPath && *logPath) streams = open(logPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (streams < 0) streams = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (streams < 0) return false;
    bool started = Spawn(argv, Streams{streams}, true) != 0;
    close(streams);
    return started;
}

bool OwnExecutableFolder(char* out, size_t size)
{
    if (!out || size == 0) return false;
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return false;
    path[length] = '\0';
    char* slash = std::strrchr(path, '/');
    if (!slash) return false;
    size_t folderLength = size_t(slash - path);
    if (folderLength + 1 > size) return false;
    std::memcpy(out, path, folderLength);
    out[folderLength] = '\0';
    return true;
}

bool IsExecutableFile(const char* path)
{
    struct stat info;
    return path && stat(path, &info) == 0 && S_ISREG(info.st_mode) && access(path, X_OK) == 0;
}
