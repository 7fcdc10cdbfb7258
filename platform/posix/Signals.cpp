#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <pthread.h>

#include "platform/Platform.h"

namespace {

volatile sig_atomic_t gExitCode = 0;
volatile pid_t gProcess = 0;

void EndAtOnce(int) { _exit(gExitCode); }

// SDL shows its X11 message box from a child process of its own. Should the
// program end on a signal while that box is up, the box would stay on the
// screen with nobody left to answer it, so a child forked while the exit code
// says failure (a fatal error is being reported) ends with the program.
void ChildAfterFork()
{
    if (gExitCode == 0) return;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != gProcess) _exit(gExitCode);  // the program ended before prctl took effect
}

}  // namespace

void EndProcessOnTerminationSignals()
{
    gProcess = getpid();
    struct sigaction action = {};
    action.sa_handler = &EndAtOnce;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    pthread_atfork(nullptr, nullptr, &ChildAfterFork);
}

void SetTerminationExitCode(int code) { gExitCode = code; }
