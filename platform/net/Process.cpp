#include "platform/net/Process.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>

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

// `streams`: -1 leaves the standard streams as the game has them; otherwise
// standard input becomes /dev/null and output and error this descriptor.
bool Spawn(const char* const argv[], int streams)
{
    if (!argv || !argv[0]) return false;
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
        return false;
    }
    bool ready = true;
    if (streams >= 0) {
        // A server that outlives the game must not hold on to the folder the
        // game was started in either.
        ready = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
                posix_spawn_file_actions_adddup2(&actions, streams, 1) == 0 &&
                posix_spawn_file_actions_adddup2(&actions, streams, 2) == 0 &&
                posix_spawn_file_actions_addchdir_np(&actions, "/") == 0;
    }
    // Whatever the game holds open (the display connection, sockets, files)
    // is none of the child's business, and a long-lived child would keep it.
    ready = ready && posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0;

    pid_t child = 0;
    int result = ready ? posix_spawnp(&child, argv[0], &actions, &attributes, const_cast<char* const*>(argv), environ)
                       : -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (result != 0) return false;
    Watch(child);
    return true;
}

}  // namespace

bool StartDetachedProcess(const char* const argv[]) { return Spawn(argv, -1); }

bool StartDetachedServer(const char* const argv[], const char* logPath)
{
    int streams = -1;
    if (logPath && *logPath) streams = open(logPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (streams < 0) streams = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (streams < 0) return false;
    bool started = Spawn(argv, streams);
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
