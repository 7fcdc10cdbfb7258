#pragma once
// The start-up request: one HTTP GET line to the maker's web site, sent over
// a non-blocking socket when the machine is online. The answer is only traced;
// nothing in the game waits for it or depends on it.
#include <cstddef>
#include <cstdint>

#include "platform/net/ClientSocket.h"

enum class WebTrackState : int32_t {
    Connecting = 0,
    ReadyToSend = 1,
    Sent = 2,
    Receiving = 3,
    ReplyComplete = 4,
    Finished = 5,
    Failed = 6,
    Offline = 7,
};

constexpr int kWebTrackReplySize = 4096;    // reply bytes kept, plus a terminator
constexpr int kWebTrackReplyReuse = 256;    // tail overwritten once the buffer is full
constexpr int kWebTrackRequestSize = 512;   // request characters, plus a terminator
// How long the exchange may take from the socket's opening before it is given
// up (lookup, connection and reply together).
constexpr uint32_t kWebTrackTimeoutMs = 20000;

// Whether the machine looks online: a non-loopback interface that is up and
// running with an address, and a default route. Traces what it found.
bool CheckInternetConnection();

// Writes "GET http://" host "/" path "?" number "\r\n" (no '/' added when the
// path has one) into `out`. False, with `out` empty, when the text would not
// fit in `outSize` - 1 or kWebTrackRequestSize characters.
bool FormatTrackRequest(char* out, size_t outSize, const char* host, const char* path, unsigned number);

class TWebTrack : public IClientSocketEvents {
public:
    // `host` may start with "http://" and end with ':' and a port (80 when
    // none is given); an IPv6 address is in brackets. The last argument is
    // kept for the start-up call's form and changes nothing.
    TWebTrack(const char* host, const char* path, int unused = 1);
    ~TWebTrack();
    TWebTrack(const TWebTrack&) = delete;
    TWebTrack& operator=(const TWebTrack&) = delete;

    // Run once per animation step on the main thread: acts on the state, then
    // lets the socket raise its events. Never waits.
    void Poll();
    // Whether Poll still has work: the exchange has neither ended nor failed.
    bool Busy() const
    {
        return State != WebTrackState::Finished && State != WebTrackState::Failed && State != WebTrackState::Offline;
    }
    void SendRequest();
    void ReadReply();

    // What the socket reports: traced, and each moves the state on.
    void OnLookup(TClientSocket&) override;
    void OnConnecting(TClientSocket&) override;
    void OnConnect(TClientSocket&) override;
    void OnWrite(TClientSocket&) override;
    void OnRead(TClientSocket&) override;
    void OnDisconnect(TClientSocket&) override;
    void OnError(TClientSocket&, int& errorCode) override;

    char* ReplyBuffer = nullptr;  // kWebTrackReplySize + 1 bytes, always terminated
    char* Request = nullptr;      // kWebTrackRequestSize + 1 bytes
    int32_t ReplyLength = 0;
    WebTrackState State = WebTrackState::Offline;
    TClientSocket Socket;
};

// The one request; the socket-error procedure reaches it through this.
extern TWebTrack* TheWebTrack;

// Test seams: the port the request connects to (0 restores 80) and the
// connectivity check (null restores CheckInternetConnection).
void SetWebTrackPortForTests(uint16_t port);
void SetInternetCheckForTests(bool (*check)());
