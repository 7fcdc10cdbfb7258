/*
 * Checks whether a numeric address and port answer like a web server. It connects without
 * blocking, sends a minimal GET and reads five bytes to compare with "HTTP/". One deadline, set at
 * the start, covers the connect, the send and the read, so timeoutMs bounds the whole probe. A
 * failure before the connection is made gives Refused; any failure after it gives NotHttp.
 */
#include "platform/net/HttpProbe.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Clamped to 0 so that poll returns at once after the deadline, never -1, which would wait
    // forever.
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for `events` on `fd` until the deadline; false when it passed first.
bool WaitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        pollfd entry{fd, events, 0};
        int ready = poll(&entry, 1, MillisecondsLeft(deadline));
        if (ready > 0) return true;
        if (ready == 0) return false;
        // An interrupted poll retries with the time recomputed; any other error counts as the
        // deadline passing.
        if (errno != EINTR) return false;
    }
}

// Closes the socket on every return path of the probe.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0) close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

bool IsNumericAddress(const char* text, bool ipv6)
{
    if (!text) return false;
    // Sized for an IPv6 address, so either family fits.
    unsigned char buffer[sizeof(in6_addr)];
    return inet_pton(ipv6 ? AF_INET6 : AF_INET, text, buffer) == 1;
}

HttpProbeResult ProbeHttpServer(const char* address, uint16_t port, const char* hostHeader, int timeoutMs)
{
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    sockaddr_storage target{};
    socklen_t targetSize = 0;
    // Any colon selects IPv6; host names are never resolved. A null address takes the IPv4 branch
    // and is refused there.
    bool ipv6 = address && std::strchr(address, ':');
    if (ipv6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&target);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        if (inet_pton(AF_INET6, address, &in6->sin6_addr) != 1) return HttpProbeResult::Refused;
        targetSize = sizeof *in6;
    } else {
        auto* in4 = reinterpret_cast<sockaddr_in*>(&target);
        in4->sin_family = AF_INET;
        in4->sin_port = htons(port);
        if (!address || inet_pton(AF_INET, address, &in4->sin_addr) != 1) return HttpProbeResult::Refused;
        targetSize = sizeof *in4;
    }

    Descriptor socket(::socket(target.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket.get() < 0) return HttpProbeResult::Refused;
    // A connect that succeeds at once skips the wait.
    if (connect(socket.get(), reinterpret_cast<sockaddr*>(&target), targetSize) != 0) {
        if (errno != EINPROGRESS) return HttpProbeResult::Refused;
        if (!WaitFor(socket.get(), POLLOUT, deadline)) return HttpProbeResult::Refused;
        int error = 0;
        socklen_t size = sizeof error;
        // Once the socket is writable, SO_ERROR holds the result of the connect.
        if (getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
            return HttpProbeResult::Refused;
    }

    char request[512];
    int length = std::snprintf(request, sizeof request,
                               "GET / HTTP/1.1\r\nHost: %s\r\nConnection: close\r\n\r\n", hostHeader ? hostHeader : "");
    // A Host value too long for the buffer gives NotHttp instead of sending a truncated request.
    if (length < 0 || size_t(length) >= sizeof request) return HttpProbeResult::NotHttp;
    int sent = 0;
    while (sent < length) {
        ssize_t n = send(socket.get(), request + sent, size_t(length - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += int(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!WaitFor(socket.get(), POLLOUT, deadline)) return HttpProbeResult::NotHttp;
        } else {
            return HttpProbeResult::NotHttp;
        }
    }

    // The status line's first five bytes tell a web server from anything else.
    char reply[5];
    size_t got = 0;
    while (got < sizeof reply) {
        if (!WaitFor(socket.get(), POLLIN, deadline)) return HttpProbeResult::NotHttp;
        // recv may return fewer bytes than asked; the loop gathers exactly five. A close before
        // that is NotHttp.
        ssize_t n = recv(socket.get(), reply + got, sizeof reply - got, 0);
        if (n > 0)
            got += size_t(n);
        else if (n == 0 || (errno != EAGAIN && errno != EINTR))
            return HttpProbeResult::NotHttp;
    }
    // Exactly five bytes are compared; the reply has no terminator.
    return std::memcmp(reply, "HTTP/", sizeof reply) == 0 ? HttpProbeResult::Answers : HttpProbeResult::NotHttp;
}
