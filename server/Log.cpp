/*
 * Log lines are queued in memory and written to a descriptor by one thread of their own, and
 * refusals are summarised by client and kind over fixed windows. Every public call takes `mutex_`,
 * queues through QueueLocked and wakes the writer. Refusal opens a window per client and kind,
 * queues its first line and counts the rest. CloseWindowsLocked turns each ended window into one
 * count line. The writer drains the queue, reports lines dropped once it empties, and sleeps until
 * a line comes or the oldest window ends; Flush waits on `drained_` for it.
 */
#include "server/Log.h"

#include <unistd.h>

#include <cerrno>

namespace {

constexpr const char* kPrefix = "lilyfling-scores: ";

// Whole seconds when the span divides evenly, milliseconds otherwise: 10000 ms gives "10 s", 1500
// ms gives "1500 ms".
std::string Seconds(std::chrono::milliseconds span)
{
    auto whole = span.count() / 1000;
    if (whole * 1000 == span.count()) return std::to_string(whole) + " s";
    return std::to_string(span.count()) + " ms";
}

}  // namespace

ServerLog::ServerLog(int fd, Limits limits) : fd_(fd), limits_(limits)
{
    others_.client = "other clients";
    writer_ = std::thread([this] { Write(); });
}

ServerLog::~ServerLog()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    writer_.join();
}

void ServerLog::QueueLocked(std::string text)
{
    // A full queue drops the line. It is counted both in the total Dropped() reports and in the
    // count the writer owes the log.
    if (queue_.size() >= limits_.queuedLines) {
        ++dropped_;
        ++droppedUnsaid_;
        return;
    }
    queue_.push_back(kPrefix + std::move(text) + "\n");
    wake_.notify_one();
}

void ServerLog::Line(std::string text)
{
    std::lock_guard<std::mutex> lock(mutex_);
    QueueLocked(std::move(text));
}

void ServerLog::Refusal(std::string_view client, std::string_view kind, std::string text, Clock::time_point now)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Ended windows are closed first, so a refusal that comes after its window ended opens a new
    // one and is written whole.
    CloseWindowsLocked(now);
    std::string key;
    key.reserve(client.size() + kind.size() + 1);
    // The NUL between client and kind keeps pairs apart that would join to the same text, such as
    // "a"+"bc" and "ab"+"c".
    key.append(client).append(1, '\0').append(kind);
    auto found = windows_.find(key);
    if (found != windows_.end()) {
        ++found->second.more;
        return;
    }
    // Past the client limit, refusals share the one `others_` count; its window starts with the
    // first of them.
    if (windows_.size() >= limits_.clients) {
        if (others_.more++ == 0) others_.start = now;
        return;
    }
    bool first = windows_.empty();
    windows_.emplace(key, Window{now, 0, std::string(client), std::string(kind)});
    // Windows are appended in the order they open, and all last equally long, so the front one
    // always ends first.
    windowOrder_.push_back(std::move(key));
    QueueLocked(std::move(text));
    // The writer sleeps without a timeout while no window is open.
    if (first) wake_.notify_one();
}

void ServerLog::CloseWindowsLocked(Clock::time_point now)
{
    while (!windowOrder_.empty()) {
        auto found = windows_.find(windowOrder_.front());
        // The first window still open stops the loop, because every window behind it opened later.
        if (now - found->second.start < limits_.window) break;
        const Window& w = found->second;
        if (w.more > 0) {
            QueueLocked("... " + std::to_string(w.more) + " more like this from " + w.client + " in " +
                        Seconds(limits_.window) + " (" + w.kind + ")");
        }
        windows_.erase(found);
        windowOrder_.pop_front();
    }
    if (others_.more > 0 && now - others_.start >= limits_.window) {
        QueueLocked("... " + std::to_string(others_.more) + " more refusals from other clients in " +
                    Seconds(limits_.window));
        others_.more = 0;
    }
}

void ServerLog::CloseWindows(Clock::time_point now)
{
    std::lock_guard<std::mutex> lock(mutex_);
    CloseWindowsLocked(now);
}

uint64_t ServerLog::Dropped() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return dropped_;
}

bool ServerLog::Flush(std::chrono::milliseconds wait)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // `writing_` covers a line taken off the queue but not yet written, so an empty queue alone
    // does not count as drained.
    return drained_.wait_for(lock, wait, [this] { return queue_.empty() && !writing_; });
}

void ServerLog::Write()
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        // The dropped count is queued only once the queue is empty, so its own line is not dropped
        // for lack of room.
        if (queue_.empty() && droppedUnsaid_ > 0) {
            QueueLocked(std::to_string(droppedUnsaid_) + " lines of log dropped: standard error was not being read");
            droppedUnsaid_ = 0;
        }
        if (queue_.empty()) {
            drained_.notify_all();
            // Stopping is honoured only with the queue empty, so the destructor returns after
            // every queued line is written.
            if (stopping_) return;
            // Asleep until a line comes or the oldest window ends.
            if (windowOrder_.empty() && others_.more == 0) {
                wake_.wait(lock);
            } else {
                Clock::time_point end = Clock::time_point::max();
                if (!windowOrder_.empty()) end = windows_.find(windowOrder_.front())->second.start + limits_.window;
                if (others_.more > 0 && others_.start + limits_.window < end) end = others_.start + limits_.window;
                wake_.wait_until(lock, end);
                // Early or spurious wakes are harmless: closing by the current time closes only
                // the windows that have really ended.
                CloseWindowsLocked(Clock::now());
            }
            continue;
        }
        std::string text = std::move(queue_.front());
        queue_.pop_front();
        writing_ = true;
        // Unlocked while writing, so other threads keep queueing, or dropping, while the
        // descriptor blocks.
        lock.unlock();
        // Blocking: only this thread ever waits for the descriptor.
        for (size_t done = 0; done < text.size();) {
            ssize_t wrote = ::write(fd_, text.data() + done, text.size() - done);
            if (wrote < 0 && errno == EINTR) continue;
            // On an error or a zero-byte write, the rest of the line is given up.
            if (wrote <= 0) break;
            done += static_cast<size_t>(wrote);
        }
        lock.lock();
        writing_ = false;
    }
}

ServerLog& TheLog()
{
    // A function-local static is made once, even with several threads calling at first use; the
    // pointer is never deleted, so nothing joins the writer at exit.
    static ServerLog* log = new ServerLog(STDERR_FILENO);
    return *log;
}
