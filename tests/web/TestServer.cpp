#include "tests/web/TestServer.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace {

// Bound on every wait of the server thread, so a client that never connects or sends cannot hold a
// test.
constexpr auto kLimit = std::chrono::seconds(10);

int BindLoopback(int* port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname then reads which one.
    address.sin_port = 0;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    *port = ntohs(address.sin_port);
    return fd;
}

int CountEntries(const char* path)
{
    DIR* dir = opendir(path);
    if (!dir) return -1;
    int count = 0;
    while (dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') ++count;
    closedir(dir);
    return count;
}

}  // namespace

int OpenDescriptorCount() { return CountEntries("/proc/self/fd"); }
int ThreadCount() { return CountEntries("/proc/self/task"); }

TestServer::TestServer(Mode mode, std::string reply) : mode_(mode), reply_(std::move(reply))
{
    listener_ = BindLoopback(&port_);
    listen(listener_, 4);
    // Started last, once listener_ and port_ are set, since Run reads them.
    thread_ = std::thread([this] { Run(); });
}

TestServer::~TestServer() { Stop(); }

void TestServer::Stop()
{
    // Every loop of the thread checks stop_ at least every 10 ms, so the join returns soon after.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) close(listener_);
    listener_ = -1;
}

std::string TestServer::Received()
{
    // received_ is read only once receivedReady_ shows the thread has finished writing it.
    return receivedReady_ ? received_ : std::string();
}

bool TestServer::WaitFor(const std::atomic<bool>& gate)
{
    auto end = std::chrono::steady_clock::now() + kLimit;
    while (!gate && !stop_ && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return gate;
}

// Reads until the first line has ended (and a little more, to catch doubles).
void TestServer::ReadRequest(int client)
{
    auto end = std::chrono::steady_clock::now() + kLimit;
    std::string text;
    while (!stop_ && std::chrono::steady_clock::now() < end) {
        pollfd p{client, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0) {
            // Once the line's end has been seen, 10 ms without data ends the read; before that,
            // silence is waited out.
            if (requestArrived_) break;  // nothing more came after the line
            continue;
        }
        char buffer[1024];
        ssize_t got = recv(client, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        text.append(buffer, static_cast<size_t>(got));
        if (text.find("\r\n") != std::string::npos) requestArrived_ = true;
    }
    received_ = text;
    receivedReady_ = true;
}

void TestServer::Run()
{
    auto end = std::chrono::steady_clock::now() + kLimit;
    int client = -1;
    while (client < 0 && !stop_ && std::chrono::steady_clock::now() < end) {
        pollfd p{listener_, POLLIN, 0};
        if (poll(&p, 1, 10) > 0) client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    }
    if (client < 0) return;
    ++connections_;
    ReadRequest(client);
    switch (mode_) {
    case Mode::Reply:
        // The close gate is awaited whether or not the reply went out, so the connection stays
        // open until the test allows it.
        if (WaitFor(replyGate_)) send(client, reply_.data(), reply_.size(), MSG_NOSIGNAL);
        WaitFor(closeGate_);
        break;
    case Mode::Reset: {
        // Lingering for zero seconds makes the close below send a reset instead of an orderly end.
        linger abort{1, 0};
        setsockopt(client, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        break;
    }
    case Mode::Silent:
        // Until the client goes away or the test ends.
        while (!stop_ && std::chrono::steady_clock::now() < end) {
            pollfd p{client, POLLIN, 0};
            char byte;
            // Ends when the client closes or fails; anything it sends is read and dropped.
            if (poll(&p, 1, 10) > 0 && recv(client, &byte, 1, 0) <= 0) break;
        }
        break;
    }
    close(client);
}

// Bound but never listening, so a connection to this port is refused.
RefusingPort::RefusingPort() { fd_ = BindLoopback(&port_); }

RefusingPort::~RefusingPort() { close(fd_); }
