#pragma once
// Database connections are not for two threads at once, so each request
// borrows one of its own. Idle connections are kept for the next request; a
// connection that failed is dropped rather than returned, so a lost database
// link is reopened on the next request.
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

template <class Connection>
class ConnectionPool {
public:
    using Opener = std::function<std::unique_ptr<Connection>()>;

    explicit ConnectionPool(Opener open) : open_(std::move(open)) {}

    // A connection for the caller alone; null when none can be opened.
    std::unique_ptr<Connection> Borrow()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!idle_.empty()) {
                std::unique_ptr<Connection> connection = std::move(idle_.back());
                idle_.pop_back();
                return connection;
            }
        }
        return open_();
    }

    // Takes a healthy connection back; a broken one is simply let go.
    void Return(std::unique_ptr<Connection> connection, bool healthy)
    {
        if (!connection || !healthy) return;
        std::lock_guard<std::mutex> lock(mutex_);
        if (idle_.size() < kMaxIdle) idle_.push_back(std::move(connection));
    }

    // Puts a connection that was opened elsewhere (the first one) in the pool.
    void Keep(std::unique_ptr<Connection> connection) { Return(std::move(connection), true); }

private:
    static constexpr size_t kMaxIdle = 32;
    Opener open_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Connection>> idle_;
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
