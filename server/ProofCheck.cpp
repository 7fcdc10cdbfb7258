/*
 * Runs the external proof checker on one proof in a forked child and turns its exit code, signal
 * and output into a ProofCheckResult. RunProofCheck makes three pipes, forks, and the child
 * (BecomeChecker) wires them to its standard streams, sets limits and a socket filter, then execs
 * the checker. The parent feeds the proof to stdin while draining stdout and stderr through Drain
 * in one poll loop, until both outputs close, the wall deadline passes or `stop` is set.
 * VerdictGames and VerdictRules later parse the stdout text kept as the verdict.
 */
#include "server/ProofCheck.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

using Clock = std::chrono::steady_clock;

// File name that FindProofChecker looks for in the folder of the running executable.
constexpr const char* kCheckerName = "lilyfling-proof-check";
// What the checker may say: its end screens, or a line of why not.
constexpr size_t kLargestVerdict = 64 * 1024;
// Output past these caps is read and dropped, so the pipes keep draining and the checker never
// blocks on a full pipe.
constexpr size_t kLargestReason = 4 * 1024;

// The checker's exit codes (tools/replay/ProofCheckMain.cpp).
constexpr int kPlayed = 0;
constexpr int kOtherRules = 3;
// The child also exits with this code itself when any setup step or execve fails, so the parent
// files that case as Queued rather than as a refusal.
constexpr int kNotRun = 127;

#if defined(__x86_64__)
// On builds for neither architecture the macro stays undefined and the child runs without the
// socket filter.
#define LILY_SECCOMP_ARCH AUDIT_ARCH_X86_64
#elif defined(__aarch64__)
#define LILY_SECCOMP_ARCH AUDIT_ARCH_AARCH64
#endif

// The replay needs no network: no socket of any kind can be made (the
// call fails with EACCES). A call of another system call convention than
// the program's own (x32 on x86-64) ends the process.
#ifdef LILY_SECCOMP_ARCH
sock_filter kNoSockets[] = {
    BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, LILY_SECCOMP_ARCH, 1, 0),
    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
    BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
#if defined(__x86_64__)
    BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 0x40000000, 0, 1),
    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
#endif
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_socket, 0, 1),
    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EACCES),
    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
};
#endif

// npos from find makes substr keep the whole text; only an empty first line gets the fallback
// wording.
std::string FirstLine(const std::string& text)
{
    std::string line = text.substr(0, text.find('\n'));
    return line.empty() ? "the checker gave no reason" : line;
}

// In the child, between fork and exec: system calls only.
[[noreturn]] void BecomeChecker(const char* checker, char* const* argv, int in, int out, int err,
                                const ProofCheckLimits& limits, pid_t parent)
{
    // dup2 clears close-on-exec on the new descriptor, so these three survive execve while the
    // O_CLOEXEC pipe ends do not.
    if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(kNotRun);
    // None of the server's descriptors (its sockets, its table) goes along.
    syscall(SYS_close_range, 3u, ~0u, 0u);
    sigset_t none;
    sigemptyset(&none);
    // The signal mask is inherited across fork and execve, so the checker starts with none
    // blocked.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // A replay never outlives the server that waits for it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before PR_SET_PDEATHSIG took effect, no signal would come; a changed
    // parent pid catches that case.
    if (getppid() != parent) _exit(kNotRun);
    const rlim_t cpu = static_cast<rlim_t>(limits.cpuSeconds);
    // Soft limit sends SIGXCPU at the budget and the hard one SIGKILL a second later; with 60
    // seconds, SIGXCPU at 60 and SIGKILL at 61.
    const rlimit cpuLimit{cpu, cpu + 1};
    const rlimit memory{limits.memoryBytes, limits.memoryBytes};
    const rlimit nothing{0, 0};
    const rlimit files{16, 16};
    // prlimit rather than setrlimit: the service's system call filter lets
    // prlimit64 through.
    if (prlimit(0, RLIMIT_CPU, &cpuLimit, nullptr) != 0 || prlimit(0, RLIMIT_AS, &memory, nullptr) != 0 ||
        prlimit(0, RLIMIT_CORE, &nothing, nullptr) != 0 || prlimit(0, RLIMIT_FSIZE, &nothing, nullptr) != 0 ||
        prlimit(0, RLIMIT_NOFILE, &files, nullptr) != 0) {
        _exit(kNotRun);
    }
    // The kernel refuses a seccomp filter from an unprivileged process unless no-new-privs is set
    // first.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) _exit(kNotRun);
#ifdef LILY_SECCOMP_ARCH
    sock_fprog program{static_cast<unsigned short>(sizeof kNoSockets / sizeof kNoSockets[0]), kNoSockets};
    if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) _exit(kNotRun);
#endif
    // The checker gets this one variable and nothing of the server's environment.
    char* const environment[] = {const_cast<char*>("LC_ALL=C"), nullptr};
    execve(checker, argv, environment);
    _exit(kNotRun);
}

// Reads until the pipe is empty (EAGAIN leaves it open) or closed; end of file or any other error
// marks it closed.
void Drain(int fd, std::string* into, size_t largest, bool* open)
{
    char buffer[16384];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0) {
            // Appends only what fits under `largest`: with 65530 bytes held, a cap of 65536 and 16
            // read, 6 are kept.
            into->append(buffer, std::min(static_cast<size_t>(got), largest - std::min(largest, into->size())));
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got == 0 || errno != EAGAIN) *open = false;
        return;
    }
}

}  // namespace

// A configured path that cannot be executed returns "" at once, without trying the other places.
std::string FindProofChecker(const std::string& configured)
{
    if (!configured.empty()) return access(configured.c_str(), X_OK) == 0 ? configured : "";
    char self[PATH_MAX];
    // readlink adds no terminator, hence one byte kept free and the explicit '\0' below.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        self[length] = '\0';
        std::string beside(self);
        // A path without '/' gives npos + 1 = 0, leaving just the checker name; /opt/x/server
        // becomes /opt/x/lilyfling-proof-check.
        beside = beside.substr(0, beside.rfind('/') + 1) + kCheckerName;
        if (access(beside.c_str(), X_OK) == 0) return beside;
    }
#ifdef LILYFLING_PROOF_CHECKER
    if (access(LILYFLING_PROOF_CHECKER, X_OK) == 0) return LILYFLING_PROOF_CHECKER;
#endif
    return "";
}

ProofCheckResult RunProofCheck(const std::string& checker, const std::string& proof, const ProofCheckLimits& limits,
                               const std::atomic<bool>* stop)
{
    ProofCheckResult result;
    int in[2], out[2], err[2];
    // Any failure before the child exists is the server's trouble, so the proof comes back Queued.
    if (pipe2(in, O_CLOEXEC) != 0) {
        result.status = ProofStatus::Queued;
        result.verdict = "no pipe for the checker";
        return result;
    }
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        result.status = ProofStatus::Queued;
        result.verdict = "no pipe for the checker";
        return result;
    }
    // argv holds pointers into this string and into `checker`, so both must live until fork has
    // copied them.
    const std::string maxSteps = std::to_string(limits.maxSteps);
    std::vector<char*> argv{const_cast<char*>(checker.c_str())};
    if (limits.maxSteps > 0) {
        argv.push_back(const_cast<char*>("--max-steps"));
        argv.push_back(const_cast<char*>(maxSteps.c_str()));
    }
    argv.push_back(nullptr);
    // Taken before fork so the child can compare it with getppid.
    const pid_t parent = getpid();
    const Clock::time_point started = Clock::now();
    const pid_t child = fork();
    if (child == 0) BecomeChecker(checker.c_str(), argv.data(), in[0], out[1], err[1], limits, parent);
    // The parent must close the child's ends, or end of file on stdout and stderr would never
    // arrive.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (child < 0) {
        close(in[1]);
        close(out[0]);
        close(err[0]);
        result.status = ProofStatus::Queued;
        result.verdict = "the checker could not be started";
        return result;
    }
    // Nonblocking ends let the loop try writing and both Drain calls every round, whichever
    // descriptors poll reported ready.
    for (int fd : {in[1], out[0], err[0]}) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);

    const Clock::time_point deadline = started + std::chrono::seconds(limits.wallSeconds);
    std::string verdict, reason;
    size_t written = 0;
    bool writing = true, outOpen = true, errOpen = true, late = false, stopped = false;
    // Writing stdin in the same loop that reads the outputs keeps the child from stalling on a
    // full stdout while the parent waits to write.
    while (outOpen || errOpen) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || (stop && stop->load())) {
            (left <= 0 ? late : stopped) = true;
            kill(child, SIGKILL);
            break;
        }
        pollfd watched[3];
        nfds_t count = 0;
        if (writing) watched[count++] = {in[1], POLLOUT, 0};
        if (outOpen) watched[count++] = {out[0], POLLIN, 0};
        if (errOpen) watched[count++] = {err[0], POLLIN, 0};
        // A tenth of a second at most, so that a server told to stop does not wait.
        if (poll(watched, count, static_cast<int>(std::min<long long>(left, 100))) < 0 && errno != EINTR) break;
        if (writing) {
            const ssize_t sent = write(in[1], proof.data() + written, proof.size() - written);
            if (sent > 0) written += static_cast<size_t>(sent);
            // Closing the write end once all is sent gives the checker end of file; an empty proof
            // closes on the first round.
            if ((sent < 0 && errno != EAGAIN && errno != EINTR) || written == proof.size()) {
                writing = false;
                close(in[1]);
            }
        }
        if (outOpen) Drain(out[0], &verdict, kLargestVerdict, &outOpen);
        if (errOpen) Drain(err[0], &reason, kLargestReason, &errOpen);
    }
    if (writing) close(in[1]);
    close(out[0]);
    close(err[0]);
    int status = 0;
    rusage usage{};
    // Blocks until the child is reaped, which a SIGKILL above makes prompt; its rusage supplies
    // the CPU and memory figures.
    while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    result.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // On Linux ru_maxrss is in kilobytes.
    result.peakKilobytes = usage.ru_maxrss;

    // The leading newline keeps the first line from matching; "rules x\nsteps 1200\nplayed 90000"
    // gives steps 1200 and playedMs 90000, and a missing line gives 0.
    for (const char* word : {"steps ", "played "}) {
        const size_t at = verdict.find(std::string("\n") + word);
        const long long value = at == std::string::npos ? 0 : std::atoll(verdict.c_str() + at + 1 + std::strlen(word));
        if (word[0] == 's') result.steps = static_cast<uint64_t>(value);
        else result.playedMs = value;
    }
    // Checks run in priority order: stop, wall time, signal, then exit code; every branch not
    // setting a status leaves Refused.
    result.status = ProofStatus::Refused;
    if (stopped) {
        result.status = ProofStatus::Queued;
        result.verdict = "the server stopped during the replay";
    } else if (late) {
        result.verdict = "the replay ran past its " + std::to_string(limits.wallSeconds) + " seconds";
    } else if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        // SIGKILL with CPU used at or past the budget is the hard CPU limit; a kill from the wall
        // deadline was already taken by `late`.
        if (signal == SIGXCPU || (signal == SIGKILL && result.cpuSeconds >= limits.cpuSeconds))
            result.verdict = "the replay ran past its budget of " + std::to_string(limits.cpuSeconds) + " CPU seconds";
        else
            result.verdict = "the replay stopped with signal " + std::to_string(signal);
    } else if (WEXITSTATUS(status) == kPlayed) {
        result.status = ProofStatus::Replayed;
        // The whole stdout, up to 64 KiB, becomes the verdict the parsers read.
        result.verdict = verdict;
    } else if (WEXITSTATUS(status) == kOtherRules) {
        result.status = ProofStatus::OtherRules;
        result.verdict = FirstLine(reason);
    } else if (WEXITSTATUS(status) == kNotRun) {
        // The server's own trouble (a checker missing or a limit it cannot
        // set), not the proof's: it waits in the queue.
        result.status = ProofStatus::Queued;
        result.verdict = "the checker " + checker + " could not be run";
    } else {
        result.verdict = FirstLine(reason);
    }
    return result;
}

// sscanf returns 4 only for exactly four integers with nothing but spaces after; "end-screen 1200
// 3 17 0" gives score 1200, round 3, stamp 17, no cheat mark, while a trailing word makes 5 and
// the line is skipped.
std::vector<ProvedGame> VerdictGames(const std::string& verdict)
{
    std::vector<ProvedGame> games;
    std::istringstream lines(verdict);
    for (std::string line; std::getline(lines, line);) {
        ProvedGame game;
        int mark = 0;
        char extra = 0;
        if (std::sscanf(line.c_str(), "end-screen %d %d %d %d %c", &game.score, &game.round, &game.stamp, &mark,
                        &extra) == 4) {
            game.cheatMark = mark != 0;
            games.push_back(game);
        }
    }
    return games;
}

std::string VerdictRules(const std::string& verdict)
{
    std::istringstream lines(verdict);
    for (std::string line; std::getline(lines, line);) {
        // rfind at position 0 is a prefix test; the first matching line wins and its six-character
        // prefix is cut off.
        if (line.rfind("rules ", 0) == 0) return line.substr(6);
    }
    return "";
}
