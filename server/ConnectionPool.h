#pragma once
// Database connections are not for two threads at once, so each request
// borrows one of its own. Idle connections are kept for the next request; a
// connection that failed is dropped rather than returned, so a lost database
// link is reopened on the next request. At most `limit` connections are open
// at once: a database server shared by several score servers has only so
// many to give, and a request beyond them waits for one to come back, for a
// bounded time well inside the request's own deadline.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

template <class Connection>
class ConnectionPool {
public:
    using Opener = std::function<std::unique_ptr<Connection>()>;

    ConnectionPool(Opener open, size_t limit, std::chrono::milliseconds longestWait = std::chrono::seconds(2))
        : open_(std::move(open)), limit_(limit), longestWait_(longestWait)
    {
    }

    // A connection for the caller alone; null when none can be opened, when
    // all are in use for longer than the wait allows, or once stopped.
    std::unique_ptr<Connection> Borrow()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        auto deadline = std::chrono::steady_clock::now() + longestWait_;
        if (!available_.wait_until(lock, deadline, [this] { return stopped_ || !idle_.empty() || opened_ < limit_; }) ||
            stopped_) {
            return nullptr;
        }
        std::unique_ptr<Connection> connection;
        if (!idle_.empty()) {
            connection = std::move(idle_.back());
            idle_.pop_back();
            lent_.insert(connection.get());
            return connection;
        }
        ++opened_;
        lock.unlock();
        connection = open_();
        lock.lock();
        if (!connection) {
            --opened_;
            available_.notify_one();
            return nullptr;
        }
        lent_.insert(connection.get());
        return connection;
    }

    // Takes a connection back; a broken one is closed and its place freed.
    void Return(std::unique_ptr<Connection> connection, bool healthy)
    {
        if (!connection) return;
        std::unique_lock<std::mutex> lock(mutex_);
        lent_.erase(connection.get());
        if (!healthy || stopped_) {
            --opened_;
            available_.notify_one();
            lock.unlock();
            connection.reset();
            return;
        }
        idle_.push_back(std::move(connection));
        available_.notify_one();
    }

    // Puts a connection that was opened elsewhere (the first one) in the pool.
    void Keep(std::unique_ptr<Connection> connection)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++opened_;
            lent_.insert(connection.get());
        }
        Return(std::move(connection), true);
    }

    // Calls `act` with each connection lent out now, under the pool's lock
    // (so none is returned or closed meanwhile): to cancel what they run.
    void ForEachLent(const std::function<void(Connection&)>& act)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (Connection* connection : lent_) act(*connection);
    }

    // Ends every wait and every later borrowing; connections coming back
    // are closed.
    void Stop()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopped_ = true;
        available_.notify_all();
    }

    // Connections open now, lent or idle.
    size_t Opened() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return opened_;
    }

private:
    Opener open_;
    const size_t limit_;
    const std::chrono::milliseconds longestWait_;
    mutable std::mutex mutex_;
    std::condition_variable available_;
    std::vector<std::unique_ptr<Connection>> idle_;
    std::unordered_set<Connection*> lent_;
    size_t opened_ = 0;
    bool stopped_ = false;
};

// Borrows a connection for one operation and gives it back when the scope
// ends; MarkBroken() keeps a failed connection from going back.
template <class Connection>
class BorrowedConnection {
public:
    explicit BorrowedConnection(ConnectionPool<Connection>& pool) : pool_(pool), connection_(pool.Borrow()) {}
    ~BorrowedConnection() { pool_.Return(std::move(connection_), healthy_); }
    BorrowedConnection(const BorrowedConnection&) = delete;
    BorrowedConnection& operator=(const BorrowedConnection&) = delete;

    Connection* operator->() const { return connection_.get(); }
    Connection& operator*() const { return *connection_; }
    explicit operator bool() const { return connection_ != nullptr; }
    void MarkBroken() { healthy_ = false; }

private:
    ConnectionPool<Connection>& pool_;
    std::unique_ptr<Connection> connection_;
    bool healthy_ = true;
};
