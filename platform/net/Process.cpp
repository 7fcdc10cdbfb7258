#include "platform/net/Process.h"

#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdint>

extern char** environ;

namespace {

// Children whose watcher thread could not start; reaped without waiting on
// the next start.
constexpr int kMaxUnwatched = 32;
pid_t gUnwatched[kMaxUnwatched] = {};

void ReapUnwatched()
{
    for (pid_t& pid : gUnwatched) {
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) != 0) pid = 0;
    }
}

void RememberUnwatched(pid_t child)
{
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

}  // namespace

bool StartDetachedProcess(const char* const argv[])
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

    pid_t child = 0;
    int result = posix_spawnp(&child, argv[0], nullptr, &attributes, const_cast<char* const*>(argv), environ);
    posix_spawnattr_destroy(&attributes);
    if (result != 0) return false;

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
    return true;
}
