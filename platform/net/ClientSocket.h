#pragma once
// A non-blocking TCP client in the manner of a desktop socket component: the
// owner opens it and then calls Poll from its main loop; Poll raises the
// events (lookup, connecting, connect, write, read, disconnect, error) on the
// calling thread and never blocks. Name lookup runs on a worker thread.
//
// The events go to an IClientSocketEvents the owner implements, so the
// socket knows nothing of who uses it.
//
// Failures never escape as exceptions: asynchronous ones go to OnError, and
// when the handler leaves the error code non-zero (or a direct call fails)
// the code goes to the socket-error procedure instead.
#include <cstdint>
#include <memory>

class TClientSocket;

// What the socket reports, each on the thread that polls it. An event not
// overridden is ignored; an error not handled goes on to the socket-error
// procedure.
class IClientSocketEvents {
public:
    virtual ~IClientSocketEvents() = default;
    virtual void OnLookup(TClientSocket&) {}
    virtual void OnConnecting(TClientSocket&) {}
    virtual void OnConnect(TClientSocket&) {}
    // The socket can take data.
    virtual void OnWrite(TClientSocket&) {}
    // Data waits to be read.
    virtual void OnRead(TClientSocket&) {}
    virtual void OnDisconnect(TClientSocket&) {}
    // The handler may set `errorCode` to 0 to mark the error as handled.
    virtual void OnError(TClientSocket&, int& /*errorCode*/) {}
};
// Receives failures nobody handled; replaces raising an exception.
using TSocketErrorProc = void (*)(int errorCode);

// The calling thread's socket-error procedure; returns the previous one.
TSocketErrorProc SetSocketErrorProc(TSocketErrorProc proc);

enum TClientType { ctBlocking, ctNonBlocking };

// Error code reported through OnError when the exchange outlives its time limit.
int SocketTimeoutError();

class TClientSocket {
public:
    TClientSocket();
    ~TClientSocket();
    TClientSocket(const TClientSocket&) = delete;
    TClientSocket& operator=(const TClientSocket&) = delete;

    // Host name or numeric address; at most 255 characters are kept.
    void SetHost(const char* host);
    const char* Host() const { return host_; }

    uint16_t Port = 80;
    TClientType ClientType = ctNonBlocking;  // only the non-blocking mode exists
    char Name[32] = "";
    // Whole-exchange limit in milliseconds from Open (0: none). When it runs
    // out the socket is closed and OnError reports SocketTimeoutError().
    uint32_t TimeoutMs = 0;

    // Receives every event; none are raised without it.
    IClientSocketEvents* Events = nullptr;

    // Starts the lookup; the events follow from later polls. Does nothing
    // when the socket is already active.
    void Open();
    // Drops the connection (or the pending lookup) without raising events.
    void Close();
    bool Active() const { return phase_ != Phase::Closed; }
    bool Connected() const { return phase_ == Phase::Connected; }

    // Raises whatever events are due. Never waits.
    void Poll();

    // Bytes that can be read at once (0 when not connected).
    int ReceiveLength();
    // Reads up to `count` bytes; returns the number read (0 when none).
    int ReceiveBuf(void* buffer, int count);
    // Sends up to `count` bytes; returns the number taken (0 when none). When
    // the system could not take everything, OnWrite follows once it can.
    int SendBuf(const void* buffer, int count);

private:
    enum class Phase { Closed, LookupStarting, LookingUp, Connecting, Connected };
    struct Lookup;  // shared with the resolver thread
    static constexpr int kMaxAddresses = 8;
    static constexpr int kAddressSize = 128;  // holds any socket address

    // Raises `event`; false when the handler closed or reopened the socket.
    bool Raise(void (IClientSocketEvents::*event)(TClientSocket&));
    void Fail(int errorCode);
    void PollLookup();
    void ConnectNext(int lastError);
    void BecomeConnected();
    void PollConnecting();
    void PollConnected();
    void CloseDescriptor();
    void ReleaseLookup();
    bool TimedOut();
    static constexpr int kNoDescriptor = -1;

    char host_[256] = "";
    Phase phase_ = Phase::Closed;
    int fd_ = kNoDescriptor;
    uint32_t generation_ = 0;  // counts opens and closes
    int startError_ = 0;       // the resolver thread could not start
    bool writeWanted_ = false;
    uint32_t openedAt_ = 0;
    std::shared_ptr<Lookup> lookup_;
    unsigned char addresses_[kMaxAddresses][kAddressSize] = {};
    uint32_t addressLengths_[kMaxAddresses] = {};
    int addressCount_ = 0;
    int nextAddress_ = 0;
};
