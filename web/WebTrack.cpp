/*
 * Sends one HTTP GET line over a non-blocking client socket and traces whatever comes back. The
 * constructor checks for a host and a connection, allocates the request and reply buffers, formats
 * the request and opens the socket. After that, socket events move State forward, and each Poll
 * call acts on State: it sends at ReadyToSend, reads while Receiving and logs the reply once a
 * disconnect follows receiving. TheWebTrack points at the live instance so the socket-error
 * procedure, which gets no object, can mark it Failed.
 */
#include "web/WebTrack.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/net/NetworkState.h"
#include "base/Diagnostics.h"
#include "base/Random.h"

// Set by the constructor; the destructor clears it only if it still points at that instance.
TWebTrack* TheWebTrack = nullptr;

namespace {

constexpr uint16_t kHttpPort = 80;
constexpr size_t kMaxHost = 255;
uint16_t gPort = kHttpPort;
// Null means CheckInternetConnection decides.
bool (*gInternetCheck)() = nullptr;

void SocketErrorHook(int errorCode)
{
    if (TheWebTrack) TheWebTrack->State = WebTrackState::Failed;
    DebugLog("Socket Error %d.\n", errorCode);
}

// "name", "name:port", "[v6]" or "[v6]:port" into the name or address and
// the port (left as it is when none is given).
void SplitHostAndPort(const char* host, char* name, size_t size, uint16_t* port)
{
    const char* end = host + std::strlen(host);
    const char* colon = nullptr;
    // For "[::1]:8080", close is the ']' and close[1] is ':', so the name becomes "::1" and the
    // port 8080. Without a ']', the whole text is the name and no port is read.
    if (*host == '[') {
        const char* close = std::strchr(host, ']');
        if (close) {
            colon = close[1] == ':' ? close + 1 : nullptr;
            ++host;
            end = close;
        }
    } else {
        // Unbracketed text is cut at its first ':', so "host:8080" gives the name "host".
        colon = std::strchr(host, ':');
        if (colon) end = colon;
    }
    std::snprintf(name, size, "%.*s", int(end - host), host);
    if (colon) {
        long value = std::strtol(colon + 1, nullptr, 10);
        // A port that is non-numeric or out of range, as in "host:abc" (strtol gives 0), leaves
        // *port as it was.
        if (value >= 1 && value <= 65535) *port = uint16_t(value);
    }
}

}  // namespace

void TWebTrack::OnLookup(TClientSocket&) { DebugLog("Looking Up Host.\n"); }

void TWebTrack::OnConnecting(TClientSocket&) { DebugLog("Connecting to Host...\n"); }

void TWebTrack::OnConnect(TClientSocket&) { DebugLog("Connection established.\n"); }

void TWebTrack::OnWrite(TClientSocket&)
{
    DebugLog("Socket Write...\n");
    State = WebTrackState::ReadyToSend;
}

void TWebTrack::OnRead(TClientSocket&)
{
    DebugLog("Socket Read...\n");
    State = WebTrackState::Receiving;
}

void TWebTrack::OnDisconnect(TClientSocket&)
{
    DebugLog("Disconnected from Host.\n");
    // A disconnect counts as a complete reply only after a read event has set Receiving. In any
    // other state, for example before anything arrived, it is Failed.
    State = State == WebTrackState::Receiving ? WebTrackState::ReplyComplete : WebTrackState::Failed;
}

void TWebTrack::OnError(TClientSocket&, int& errorCode)
{
    DebugLog("Internet error %d\n", errorCode);
    State = WebTrackState::Failed;
    errorCode = 0;  // handled: nothing goes further
}

void SetWebTrackPortForTests(uint16_t port) { gPort = port ? port : kHttpPort; }

void SetInternetCheckForTests(bool (*check)()) { gInternetCheck = check; }

bool CheckInternetConnection()
{
    NetworkState network = QueryNetworkState();
    if (!network.interfacesReadable) {
        DebugLog("Network interfaces not readable.  No Internet connection.\n");
        return false;
    }
    if (!network.interfaceName[0]) {
        DebugLog("No network interface up.  No Internet connection.\n");
        return false;
    }
    // Either default route is enough.
    bool online = network.defaultRouteV4 || network.defaultRouteV6;
    DebugLog("Network state = %d (interface %s, default route IPv4 %d, IPv6 %d)\n", online ? 1 : 0,
             network.interfaceName, network.defaultRouteV4 ? 1 : 0, network.defaultRouteV6 ? 1 : 0);
    return online;
}

bool FormatTrackRequest(char* out, size_t outSize, const char* host, const char* path, unsigned number)
{
    if (!out || outSize == 0) return false;
    out[0] = '\0';
    if (!host) host = "";
    if (!path) path = "";
    // snprintf returns the full length even when it truncates, so comparing with limit catches
    // both overflow cases. For example, outSize 513 gives limit 512.
    size_t limit = outSize - 1 < size_t(kWebTrackRequestSize) ? outSize - 1 : size_t(kWebTrackRequestSize);
    int length = std::snprintf(out, outSize, "GET http://%s%s%s?%u\r\n", host, path[0] == '/' ? "" : "/", path,
                               number);
    if (length < 0 || size_t(length) > limit) {
        out[0] = '\0';
        return false;
    }
    return true;
}

TWebTrack::TWebTrack(const char* host, const char* path, int)
{
    TheWebTrack = this;
    ReplyLength = 0;
    if (!host) host = "";
    // Only the lowercase prefix is removed.
    if (std::strncmp(host, "http://", 7) == 0) host += 7;
    Request = nullptr;
    ReplyBuffer = nullptr;
    State = WebTrackState::Offline;

    // With no host named there is no request: no lookup, no socket, not even
    // a look at the network.
    if (!*host) {
        DebugLog("No host set for the start-up request.  Nothing sent.\n");
        return;
    }
    // Without a connection, State stays Offline and no socket is set up.
    if (!(gInternetCheck ? gInternetCheck() : CheckInternetConnection())) return;

    SetSocketErrorProc(&SocketErrorHook);
    Socket.ClientType = ctNonBlocking;

    Request = static_cast<char*>(TrackedAlloc(kWebTrackRequestSize + 1, "TWebTrack"));
    ReplyBuffer = static_cast<char*>(TrackedAlloc(kWebTrackReplySize + 1, "TWebTrack"));
    // If only one allocation succeeded, the destructor still frees both pointers.
    if (!Request || !ReplyBuffer) {
        State = WebTrackState::Failed;
        return;
    }
    ReplyBuffer[0] = '\0';
    // The number keeps caches from answering in the server's place.
    unsigned number = static_cast<unsigned>(Random(100000));
    // Capping the host at kMaxHost keeps it inside name below, so SplitHostAndPort never cuts it
    // short.
    if (std::strlen(host) > kMaxHost ||
        !FormatTrackRequest(Request, kWebTrackRequestSize + 1, host, path, number)) {
        DebugLog("Request too long.  Nothing sent.\n");
        State = WebTrackState::Failed;
        return;
    }
    State = WebTrackState::Connecting;

    // The host as the setting names it, with its port when it has one; the
    // lookup takes the name or address alone ([::1] without its brackets).
    char name[kMaxHost + 1];
    uint16_t port = gPort;
    SplitHostAndPort(host, name, sizeof name, &port);
    Socket.SetHost(name);
    Socket.Port = port;
    std::snprintf(Socket.Name, sizeof Socket.Name, "%s", "ClientSocket");
    Socket.TimeoutMs = kWebTrackTimeoutMs;
    Socket.Events = this;
    // Open does not wait; lookup, connection and data arrive later as events raised from
    // Socket.Poll.
    Socket.Open();
}

TWebTrack::~TWebTrack()
{
    // The socket is closed first because its Events still point at this object.
    Socket.Close();
    TrackedFree(Request);
    TrackedFree(ReplyBuffer);
    Request = nullptr;
    ReplyBuffer = nullptr;
    if (TheWebTrack == this) TheWebTrack = nullptr;
}

void TWebTrack::Poll()
{
    switch (State) {
    case WebTrackState::ReadyToSend:
        SendRequest();
        // A send that failed has already marked the request Failed.
        if (State == WebTrackState::ReadyToSend) State = WebTrackState::Sent;
        break;
    case WebTrackState::Receiving:
        ReadReply();
        break;
    case WebTrackState::ReplyComplete:
        DebugLog("Received: %s\n", ReplyBuffer);
        State = WebTrackState::Finished;
        break;
    default:
        break;
    }
    // Events raised here change State, and the next Poll acts on them.
    Socket.Poll();
}

void TWebTrack::SendRequest()
{
    if (!Request) return;
    Socket.SendBuf(Request, static_cast<int>(std::strlen(Request)));
    DebugLog("Requesting: %s", Request);
}

void TWebTrack::ReadReply()
{
    if (!ReplyBuffer) return;
    int waiting = Socket.ReceiveLength();
    if (waiting < 1) return;
    // room is 0 once the buffer is full; the check below then keeps it from staying full.
    int room = kWebTrackReplySize - ReplyLength;
    int wanted = waiting < room ? waiting : room;
    int got = wanted > 0 ? Socket.ReceiveBuf(ReplyBuffer + ReplyLength, wanted) : 0;
    ReplyLength += got;
    ReplyBuffer[ReplyLength] = '\0';
    // Once the buffer is full, later data keeps overwriting its last part so
    // that the beginning of the reply stays.
    if (waiting > room && ReplyLength == kWebTrackReplySize) ReplyLength -= kWebTrackReplyReuse;
}
