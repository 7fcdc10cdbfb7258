/*
 * Runs a non-blocking TCP client as a state machine driven by Poll. Open starts a resolver thread
 * that shares a Lookup record with the socket. Each Poll moves through the phases LookupStarting,
 * LookingUp, Connecting and Connected, raising the matching events on the polling thread. Every
 * Open and Close bumps generation_, so code that raised an event can tell that the handler closed
 * or reopened the socket and stop. Every failure goes through Fail, which closes the socket,
 * offers the code to OnError and then passes it to the thread-local error procedure.
 */
#include "platform/net/ClientSocket.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/Platform.h"

namespace {

// Per thread, so each polling thread can install its own procedure without locking.
thread_local TSocketErrorProc tErrorProc = nullptr;

void ReportSocketError(int errorCode)
{
    // Nobody handled it and nothing may be raised: the procedure is the only
    // channel, and without one the error is dropped.
    if (errorCode != 0 && tErrorProc) tErrorProc(errorCode);
}

// The platform clock when one is installed (tests run a virtual one),
// otherwise the monotonic system clock.
uint32_t NowMs()
{
    if (IClock* clock = ThePlatform().clock) return clock->TickCount();
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Wraps after about 49 days of uptime; TimedOut subtracts unsigned values, so a span across
    // the wrap still comes out right.
    return static_cast<uint32_t>(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

int PendingSocketError(int fd)
{
    int error = 0;
    socklen_t length = sizeof error;
    // If getsockopt itself fails, its errno stands in for the socket's error.
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
    return error;
}

}  // namespace

TSocketErrorProc SetSocketErrorProc(TSocketErrorProc proc)
{
    TSocketErrorProc previous = tErrorProc;
    tErrorProc = proc;
    return previous;
}

int SocketTimeoutError() { return ETIMEDOUT; }

// What the resolver thread hands back. The thread holds its own reference,
// so a socket that goes away mid-lookup leaves the thread to finish alone.
struct TClientSocket::Lookup {
    // Keeps the record alive from thread creation until Run takes it over, even if the socket
    // drops lookup_ first.
    std::shared_ptr<Lookup> self;  // the thread's reference, moved out on start
    pthread_t thread{};
    bool joinable = false;
    std::atomic<bool> done{false};
    char host[256] = "";
    char port[8] = "";
    int error = 0;  // errno, or the resolver's own (negative) code
    int count = 0;
    unsigned char addresses[kMaxAddresses][kAddressSize] = {};
    uint32_t lengths[kMaxAddresses] = {};

    static void* Run(void* arg)
    {
        // Moving the reference into a local means the thread's share is released exactly when Run
        // returns.
        std::shared_ptr<Lookup> lookup = std::move(static_cast<Lookup*>(arg)->self);
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_NUMERICSERV;
        addrinfo* found = nullptr;
        int result = getaddrinfo(lookup->host, lookup->port, &hints, &found);
        if (result != 0) {
            // EAI_SYSTEM puts the real cause in errno; other resolver failures keep their EAI
            // code.
            lookup->error = result == EAI_SYSTEM ? errno : result;
        } else {
            for (addrinfo* a = found; a && lookup->count < kMaxAddresses; a = a->ai_next) {
                // An address too long for a slot is skipped, not truncated.
                if (a->ai_addrlen > kAddressSize) continue;
                std::memcpy(lookup->addresses[lookup->count], a->ai_addr, a->ai_addrlen);
                lookup->lengths[lookup->count] = a->ai_addrlen;
                ++lookup->count;
            }
            freeaddrinfo(found);
            // An empty result, or one where every address was skipped, becomes a failure, so
            // PollLookup never starts connecting with no addresses.
            if (lookup->count == 0) lookup->error = EAI_NONAME;
        }
        // The release store pairs with the acquire loads in PollLookup and ReleaseLookup, so
        // everything written above is visible once done reads true.
        lookup->done.store(true, std::memory_order_release);
        return nullptr;
    }
};

TClientSocket::TClientSocket() = default;

TClientSocket::~TClientSocket() { Close(); }

void TClientSocket::SetHost(const char* host)
{
    // snprintf truncates to the buffer and always terminates; a null host becomes empty.
    std::snprintf(host_, sizeof host_, "%s", host ? host : "");
}

void TClientSocket::Open()
{
    if (Active()) return;
    // If Open runs inside an event handler, this makes the outer Raise return false.
    ++generation_;
    addressCount_ = 0;
    nextAddress_ = 0;
    writeWanted_ = false;
    startError_ = 0;
    // The timeout is measured from here, so it covers lookup, connect and the whole exchange.
    openedAt_ = NowMs();
    phase_ = Phase::LookupStarting;

    // The lookup starts at once; its events follow from the polls.
    auto lookup = std::make_shared<Lookup>();
    std::snprintf(lookup->host, sizeof lookup->host, "%s", host_);
    std::snprintf(lookup->port, sizeof lookup->port, "%u", static_cast<unsigned>(Port));
    lookup->self = lookup;
    int result = pthread_create(&lookup->thread, nullptr, &Lookup::Run, lookup.get());
    // The failure is not reported here: the first Poll raises OnLookup and then fails with
    // startError_. Dropping self frees the record, because no thread will ever take it.
    if (result != 0) {
        lookup->self.reset();
        startError_ = result;
        return;
    }
    lookup->joinable = true;
    lookup_ = std::move(lookup);
}

void TClientSocket::Close()
{
    // Close bumps generation_ as well, so a handler that closes the socket stops the caller's
    // remaining steps.
    ++generation_;
    CloseDescriptor();
    ReleaseLookup();
    phase_ = Phase::Closed;
    writeWanted_ = false;
}

void TClientSocket::CloseDescriptor()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = kNoDescriptor;
}

void TClientSocket::ReleaseLookup()
{
    if (!lookup_) return;
    // joinable is set only after a successful pthread_create and cleared here, so each thread is
    // joined or detached at most once.
    if (lookup_->joinable) {
        // A finished thread is joined; one still waiting on the resolver is
        // left to end by itself and free the shared record.
        if (lookup_->done.load(std::memory_order_acquire))
            pthread_join(lookup_->thread, nullptr);
        else
            pthread_detach(lookup_->thread);
        lookup_->joinable = false;
    }
    lookup_.reset();
}

bool TClientSocket::TimedOut()
{
    if (TimeoutMs == 0) return false;
    return NowMs() - openedAt_ >= TimeoutMs;
}

// Compares the generation before and after the handler runs; a change means Open or Close was
// called from inside it.
bool TClientSocket::Raise(void (IClientSocketEvents::*event)(TClientSocket&))
{
    uint32_t generation = generation_;
    if (Events) (Events->*event)(*this);
    return generation == generation_;
}

void TClientSocket::Fail(int errorCode)
{
    // The socket closes before OnError runs, so the handler sees it inactive and may Open it
    // again. If the handler sets the code to 0, ReportSocketError drops it.
    Close();
    int code = errorCode;
    if (Events) Events->OnError(*this, code);
    ReportSocketError(code);
}

void TClientSocket::Poll()
{
    if (phase_ == Phase::Closed) return;
    if (TimedOut()) {
        Fail(SocketTimeoutError());
        return;
    }
    // Each step below may fail or trigger a reopen; the checks keep later steps from running on a
    // different exchange.
    uint32_t generation = generation_;
    // OnLookup is raised once, on the first Poll after Open, even when the resolver thread never
    // started.
    if (phase_ == Phase::LookupStarting) {
        phase_ = Phase::LookingUp;
        if (!Raise(&IClientSocketEvents::OnLookup)) return;
        if (startError_ != 0) {
            Fail(startError_);
            return;
        }
    }
    if (phase_ == Phase::LookingUp) PollLookup();
    if (generation != generation_) return;
    if (phase_ == Phase::Connecting) PollConnecting();
    if (generation != generation_) return;
    if (phase_ == Phase::Connected) PollConnected();
}

void TClientSocket::PollLookup()
{
    // While the thread is still resolving, nothing happens; a later Poll checks again.
    if (!lookup_ || !lookup_->done.load(std::memory_order_acquire)) return;
    int error = lookup_->error;
    addressCount_ = lookup_->count;
    // The whole arrays are copied; slots past the count stay zero.
    std::memcpy(addresses_, lookup_->addresses, sizeof addresses_);
    std::memcpy(addressLengths_, lookup_->lengths, sizeof addressLengths_);
    // Released before Fail, so the finished thread is joined rather than detached.
    ReleaseLookup();
    if (error != 0) {
        Fail(error);
        return;
    }
    phase_ = Phase::Connecting;
    if (!Raise(&IClientSocketEvents::OnConnecting)) return;
    // Passing 0 means no earlier error: if every address fails without setting errno, ECONNREFUSED
    // is reported.
    ConnectNext(0);
}

// Tries the looked-up addresses in turn until one connects or is under way.
void TClientSocket::ConnectNext(int lastError)
{
    while (nextAddress_ < addressCount_) {
        const auto* address = reinterpret_cast<const sockaddr*>(addresses_[nextAddress_]);
        socklen_t length = addressLengths_[nextAddress_];
        ++nextAddress_;
        int fd = ::socket(address->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            lastError = errno;
            continue;
        }
        if (::connect(fd, address, length) == 0) {
            fd_ = fd;
            BecomeConnected();
            return;
        }
        // EINTR is treated like EINPROGRESS: the connect goes on, and PollConnecting checks the
        // result.
        if (errno == EINPROGRESS || errno == EINTR) {
            fd_ = fd;
            phase_ = Phase::Connecting;
            return;
        }
        lastError = errno;
        ::close(fd);
    }
    // Reports the error of the last address tried.
    Fail(lastError != 0 ? lastError : ECONNREFUSED);
}

void TClientSocket::BecomeConnected()
{
    phase_ = Phase::Connected;
    if (!Raise(&IClientSocketEvents::OnConnect)) return;
    // A fresh connection can take data: say so once, as the system would.
    Raise(&IClientSocketEvents::OnWrite);
}

void TClientSocket::PollConnecting()
{
    if (fd_ < 0) return;
    pollfd p{fd_, POLLOUT, 0};
    // A timeout of 0 makes poll only check readiness, so Poll never blocks.
    int ready = ::poll(&p, 1, 0);
    if (ready < 0) {
        if (errno != EINTR) Fail(errno);
        return;
    }
    if (ready == 0) return;
    // Writability alone does not mean success: SO_ERROR holds the connect result. On failure the
    // next address is tried, carrying this error forward.
    int error = PendingSocketError(fd_);
    if (error != 0) {
        CloseDescriptor();
        ConnectNext(error);
        return;
    }
    BecomeConnected();
}

void TClientSocket::PollConnected()
{
    // POLLOUT is watched only after SendBuf left data unsent; otherwise a writable socket would
    // raise OnWrite on every poll.
    pollfd p{fd_, static_cast<short>(POLLIN | (writeWanted_ ? POLLOUT : 0)), 0};
    int ready = ::poll(&p, 1, 0);
    if (ready < 0) {
        if (errno != EINTR) Fail(errno);
        return;
    }
    if (ready == 0) return;
    if (p.revents & POLLNVAL) {
        Fail(EBADF);
        return;
    }
    // POLLERR without a pending error falls through to the write and read checks.
    if (p.revents & POLLERR) {
        int error = PendingSocketError(fd_);
        if (error != 0) {
            Fail(error);
            return;
        }
    }
    if ((p.revents & POLLOUT) && writeWanted_) {
        writeWanted_ = false;
        if (!Raise(&IClientSocketEvents::OnWrite)) return;
    }
    if (p.revents & (POLLIN | POLLHUP)) {
        // Data first: the close is reported only once everything sent before
        // it has been read.
        char byte;
        // Peeking does not consume data. More than 0 means data is waiting. 0 means an orderly
        // close with nothing left to read, so all data is read before the disconnect is reported.
        ssize_t peeked = ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (peeked > 0) {
            Raise(&IClientSocketEvents::OnRead);
        } else if (peeked == 0) {
            // Closed before OnDisconnect, so the handler may reopen the socket.
            Close();
            Raise(&IClientSocketEvents::OnDisconnect);
        } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            Fail(errno);
        }
    }
}

int TClientSocket::ReceiveLength()
{
    if (!Connected()) return 0;
    int waiting = 0;
    // A failure here goes straight to the error procedure, not through OnError, and the socket
    // stays open.
    if (::ioctl(fd_, FIONREAD, &waiting) != 0) {
        ReportSocketError(errno);
        return 0;
    }
    return waiting > 0 ? waiting : 0;
}

int TClientSocket::ReceiveBuf(void* buffer, int count)
{
    if (!Connected() || !buffer || count <= 0) return 0;
    ssize_t got = ::recv(fd_, buffer, static_cast<size_t>(count), MSG_DONTWAIT);
    if (got > 0) return static_cast<int>(got);
    // 0 is the peer's close, which the next poll reports.
    if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) Fail(errno);
    return 0;
}

int TClientSocket::SendBuf(const void* buffer, int count)
{
    if (!Connected() || !buffer || count <= 0) return 0;
    // MSG_NOSIGNAL stops a closed peer from raising SIGPIPE; the error comes back as errno and
    // goes through Fail.
    ssize_t sent = ::send(fd_, buffer, static_cast<size_t>(count), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
            writeWanted_ = true;
            return 0;
        }
        Fail(errno);
        return 0;
    }
    // For example, if 1000 bytes are asked and 600 taken, it returns 600, and the next polls watch
    // POLLOUT until OnWrite fires.
    if (sent < count) writeWanted_ = true;
    return static_cast<int>(sent);
}
