#pragma once
// Database connections are not for two threads at once, so each request
// borrows one of its own. Idle connections are kept for the next request; a
// connection that failed is dropped rather than returned, so a lost database
// link is reopened on the next request. At most `limit` connections are open
// at once: a database server shared by several score servers has only so
// many to give, and a request beyond them waits for one to come back.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

template <class Connection>
class ConnectionPool {
public:
    using Opener = std::function<std::unique_ptr<Connection>()>;

    ConnectionPool(Opener open, size_t limit) : open_(std::move(open)), limit_(limit) {}

    // A connection for the caller alone; null when none can be opened, or
    // when all are in use for longer than the wait allows.
    std::unique_ptr<Connection> Borrow()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        auto deadline = std::chrono::steady_clock::now() + kLongestWait;
        while (idle_.empty() && opened_ >= limit_) {
            if (available_.wait_until(lock, deadline) == std::cv_status::timeout && idle_.empty() &&
                opened_ >= limit_) {
                return nullptr;
            }
        }
        if (!idle_.empty()) {
            std::unique_ptr<Connection> connection = std::move(idle_.back());
            idle_.pop_back();
            return connection;
        }
        ++opened_;
        lock.unlock();
        std::unique_ptr<Connection> connection = open_();
        if (!connection) Forget();
        return connection;
    }

    // Takes a connection back; a broken one is closed and its place freed.
    void Return(std::unique_ptr<Connection> connection, bool healthy)
    {
        if (!connection) return;
        if (!healthy) {
            connection.reset();
            Forget();
            return;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        idle_.push_back(std::move(connection));
        available_.notify_one();
    }

    // Puts a connection that was opened elsewhere (the first one) in the pool.
    void Keep(std::unique_ptr<Connection> connection)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++opened_;
        }
        Return(std::move(connection), true);
    }

private:
    static constexpr std::chrono::seconds kLongestWait{10};

    void Forget()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        --opened_;
        available_.notify_one();
    }

    Opener open_;
    const size_t limit_;
    std::mutex mutex_;
    std::condition_variable available_;
    std::vector<std::unique_ptr<Connection>> idle_;
    size_t opened_ = 0;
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
