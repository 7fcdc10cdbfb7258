#pragma once
// A one-connection TCP server on 127.0.0.1 for the request tests, run on a
// thread of its own. The test opens gates to let it reply and close, so the
// client's states can be watched one by one. Every wait is bounded.
#include <atomic>
#include <string>
#include <thread>

class TestServer {
public:
    enum class Mode {
        Reply,   // read the request; at the gates, send the reply, then close
        Reset,   // read the request, then close with a reset
        Silent,  // read the request and say nothing until the client leaves
    };

    explicit TestServer(Mode mode, std::string reply = "");
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    int Port() const { return port_; }
    void AllowReply() { replyGate_ = true; }
    void AllowClose() { closeGate_ = true; }
    // Waits (bounded) for the thread to end and closes every descriptor.
    void Stop();

    // What arrived before the reply was sent, once the first line ended.
    std::string Received();
    bool RequestLineArrived() const { return requestArrived_; }
    int Connections() const { return connections_; }

private:
    void Run();
    bool WaitFor(const std::atomic<bool>& gate);
    void ReadRequest(int client);

    Mode mode_;
    std::string reply_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false}, replyGate_{false}, closeGate_{false};
    std::atomic<bool> requestArrived_{false};
    std::atomic<int> connections_{0};
    std::atomic<bool> receivedReady_{false};
    std::string received_;
};

// A port on 127.0.0.1 that refuses connections: bound, never listening.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Entries in /proc/self/fd and /proc/self/task.
int OpenDescriptorCount();
int ThreadCount();
