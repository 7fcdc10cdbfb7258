#pragma once
// The server's log on standard error, which must never hold up a request: a
// terminal in a paused pager or a supervisor that stopped reading would
// otherwise stop every thread that writes a line. Lines go through a bounded
// queue to a writer thread of their own; when the queue is full they are
// dropped and counted, and the count is written once it drains. Refusals are
// summarised: the first of a kind from one client in a window is written
// whole, the rest of the window only as a count.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>

class ServerLog {
public:
    using Clock = std::chrono::steady_clock;

    struct Limits {
        size_t queuedLines = 1024;
        std::chrono::milliseconds window{10000};
        // Clients with a window open at once; refusals from further ones
        // share one count.
        size_t clients = 4096;
    };

    // Writes to `fd`, which stays open and the caller's.
    explicit ServerLog(int fd, Limits limits);
    explicit ServerLog(int fd) : ServerLog(fd, Limits()) {}
    // Ends the writer once the queue is written: only for a descriptor that
    // drains (the program's own log is never destroyed).
    ~ServerLog();
    ServerLog(const ServerLog&) = delete;
    ServerLog& operator=(const ServerLog&) = delete;

    // One line (without its end), queued as it is.
    void Line(std::string text);
    // A refusal of `client` (an address, or the key its limits count
    // against), of a `kind` such as "429 wrong checks": the first in a
    // window is queued as `text`, the others counted until the window ends.
    void Refusal(std::string_view client, std::string_view kind, std::string text, Clock::time_point now = Clock::now());
    // Ends the windows that began a window's length before `now`, queueing
    // "... N more like this from CLIENT in 10 s" for those with a count. The
    // writer does this by itself as windows end.
    void CloseWindows(Clock::time_point now);
    // Lines dropped because the queue was full, since the start.
    uint64_t Dropped() const;
    // Waits up to `wait` for every queued line to be written; false when
    // some are left (the descriptor is not being read).
    bool Flush(std::chrono::milliseconds wait);

private:
    struct Window {
        Clock::time_point start;
        uint64_t more = 0;
        std::string client, kind;
    };
    void QueueLocked(std::string text);
    void CloseWindowsLocked(Clock::time_point now);
    void Write();

    const int fd_;
    const Limits limits_;
    mutable std::mutex mutex_;
    std::condition_variable wake_, drained_;
    std::deque<std::string> queue_;
    bool writing_ = false;
    uint64_t dropped_ = 0, droppedUnsaid_ = 0;
    std::unordered_map<std::string, Window> windows_;
    std::deque<std::string> windowOrder_;  // oldest window first: all are equally long
    Window others_;                        // refusals from clients past the limit
    bool stopping_ = false;
    std::thread writer_;
};

// The program's log, on standard error; made at its first use and never
// destroyed, so that a writer stuck on a descriptor nobody reads cannot hold
// up the end of the program.
ServerLog& TheLog();
