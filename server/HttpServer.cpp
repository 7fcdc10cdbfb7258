#include "server/HttpServer.h"

#include "server/Log.h"

#include <microhttpd.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kListenBacklog = 512;
// The deadlines are looked at no more often than this, however many
// connections there are; with none the sweep sleeps until one comes.
constexpr std::chrono::milliseconds kSweepAtMostEvery{100};

// One connection, from its opening to its closing. The request fields are
// used only by the library's thread that owns the connection; the times and
// flags also by the sweep and the fair share, under the server's lock.
struct Connection {
    int fd = -1;
    std::string client, clientKey;
    Clock::time_point opened, ready;
    bool inRequest = false;  // a request line came and its answer is not yet sent
    bool headRead = false;   // the request's head reached the service
    bool shut = false;       // shut down by the server, closing
    bool cut = false;        // shut down because its request missed the deadline
    bool held = false;       // counted against its client's connections
    std::list<Connection*>::iterator place;  // among its client's, oldest first
    unsigned requests = 0;
    // The request being read.
    std::string uri;
    HttpRequest request;
    bool refused = false;
    HttpAnswer refusal;
    int sentStatus = 0;  // the status of the answer this layer queued, 0 for none
    bool libraryLogged = false;  // the library's own refusal of this request is in the log
    // The body this request may carry, and the upload memory it holds.
    size_t bodyLimit = kMaxBodyBytes;
    size_t reserved = 0;
    // The answer is made on a worker while the connection is suspended.
    bool dispatched = false;
    bool answered = false;
    HttpAnswer answer;
};

// The threads that make answers. The table may keep a request waiting (a
// write in progress, a database far away); on the event loop's threads that
// would hold up every other connection they serve.
class Workers {
public:
    void Start(unsigned count)
    {
        for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { Run(); });
    }

    void Post(std::function<void()> job)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        wake_.notify_one();
    }

    // Runs every job posted (each one resumes a connection) and ends the threads.
    void Finish()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            finishing_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
        threads_.clear();
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        while (true) {
            wake_.wait(lock, [this] { return finishing_ || !jobs_.empty(); });
            if (jobs_.empty()) return;
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool finishing_ = false;
    std::vector<std::thread> threads_;
};

// The client's address as text, and the key its limits count against: the
// address itself for IPv4, the /64 for IPv6 (one machine usually has a whole
// /64 to choose from). An IPv4 client of a dual-stack socket comes as an
// IPv4-mapped IPv6 address and is read back as IPv4.
void DescribeClient(const sockaddr* address, std::string* text, std::string* key)
{
    char buffer[INET6_ADDRSTRLEN] = "?";
    in_addr v4{};
    bool isV4 = false;
    if (address && address->sa_family == AF_INET) {
        v4 = reinterpret_cast<const sockaddr_in*>(address)->sin_addr;
        isV4 = true;
    } else if (address && address->sa_family == AF_INET6) {
        const in6_addr& v6 = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
        if (IN6_IS_ADDR_V4MAPPED(&v6)) {
            std::memcpy(&v4, v6.s6_addr + 12, 4);
            isV4 = true;
        } else {
            inet_ntop(AF_INET6, &v6, buffer, sizeof buffer);
            in6_addr prefix = v6;
            std::memset(prefix.s6_addr + 8, 0, 8);
            char prefixText[INET6_ADDRSTRLEN] = "";
            inet_ntop(AF_INET6, &prefix, prefixText, sizeof prefixText);
            key->assign(prefixText);
            key->append("/64");
        }
    }
    if (isV4) {
        inet_ntop(AF_INET, &v4, buffer, sizeof buffer);
        key->assign(buffer);
    } else if (!address || address->sa_family != AF_INET6) {
        key->assign(buffer);
    }
    text->assign(buffer);
}

ServerLog& Log()
{
    return TheLog();
}

}  // namespace

struct HttpServer::State {
    HttpService* service = nullptr;
    HttpLimits limits;
    MHD_Daemon* daemon = nullptr;
    mutable std::mutex mutex;
    std::unordered_set<Connection*> open;
    // Each client's connections that are not shut, oldest first.
    std::unordered_map<std::string, std::list<Connection*>> holders;
    size_t held = 0;
    // Pressure: full since when, and what the fair share did meanwhile.
    bool full = false;
    bool sharing = false;
    uint64_t fairCloses = 0, refusedWhenFull = 0;
    std::condition_variable sweepWake;
    bool stopping = false;
    std::thread sweeper;
    Workers workers;
    // Upload memory held, in all and by each client.
    size_t uploadsHeld = 0;
    std::unordered_map<std::string, size_t> uploadsByClient;

    bool Logging() const { return limits.logRefusals; }

    // Closes a connection from outside the library's thread: shutting the
    // socket down makes the library see its end and close it in its own
    // time. Called under `mutex`, so the socket cannot have been closed (the
    // library tells of the closing, under the same lock, before it closes).
    // A connection shut down no longer counts against its client or the cap.
    void ShutDown(Connection* c)
    {
        if (c->shut) return;
        c->shut = true;
        Release(c);
        ::shutdown(c->fd, SHUT_RDWR);
    }

    void Release(Connection* c)
    {
        if (!c->held) return;
        c->held = false;
        auto holder = holders.find(c->clientKey);
        holder->second.erase(c->place);
        if (holder->second.empty()) holders.erase(holder);
        --held;
        if (full && held * 10 <= limits.connections * 9) {
            full = sharing = false;
            if (Logging()) {
                Log().Line("back to normal: " + std::to_string(held) + " connections open from " +
                           std::to_string(holders.size()) + " clients; while full, " + std::to_string(fairCloses) +
                           " connections were closed for a fair share and " + std::to_string(refusedWhenFull) +
                           " newcomers refused");
            }
            fairCloses = refusedWhenFull = 0;
        }
    }

    // The deadlines of whole requests: asleep while no connection is open,
    // otherwise until the earliest deadline.
    void Sweep()
    {
        std::unique_lock<std::mutex> lock(mutex);
        Clock::time_point last = Clock::now() - kSweepAtMostEvery;
        while (!stopping) {
            Clock::time_point next = Clock::time_point::max();
            for (Connection* c : open) {
                if (!c->shut) next = std::min(next, c->ready + limits.requestDeadline);
            }
            if (next == Clock::time_point::max()) {
                sweepWake.wait(lock);
                continue;
            }
            sweepWake.wait_until(lock, std::max(next, last + kSweepAtMostEvery));
            last = Clock::now();
            for (Connection* c : open) {
                if (c->shut || last - c->ready <= limits.requestDeadline) continue;
                c->cut = true;
                ShutDown(c);
            }
        }
    }

    // The client that holds most connections, the one whose oldest is
    // oldest among equals.
    std::list<Connection*>* Heaviest()
    {
        std::list<Connection*>* heaviest = nullptr;
        for (auto& [key, list] : holders) {
            if (!heaviest || list.size() > heaviest->size() ||
                (list.size() == heaviest->size() && list.front()->opened < heaviest->front()->opened)) {
                heaviest = &list;
            }
        }
        return heaviest;
    }

    void Started(Connection* c)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (open.empty()) sweepWake.notify_all();
        open.insert(c);
        std::list<Connection*>& mine = holders[c->clientKey];
        if (mine.size() >= limits.perAddress) {
            c->shut = true;
            ::shutdown(c->fd, SHUT_RDWR);
            if (Logging()) {
                Log().Refusal(c->clientKey, "connection limit",
                              "refused " + c->client + ": " + std::to_string(mine.size()) + " connections from " +
                                  c->clientKey + " are open already");
            }
            return;
        }
        mine.push_back(c);
        c->place = std::prev(mine.end());
        c->held = true;
        ++held;
        if (held < limits.connections) return;
        if (!full) {
            full = true;
            if (Logging()) {
                std::list<Connection*>* heaviest = Heaviest();
                Log().Line("full: " + std::to_string(held) + " connections open from " +
                           std::to_string(holders.size()) + " clients; the most from " +
                           heaviest->front()->clientKey + " (" + std::to_string(heaviest->size()) + ")");
            }
        }
        if (held <= limits.connections) return;
        // A newcomer from a client that holds fewer than the heaviest holder
        // takes that holder's longest-held connection, whatever it is doing;
        // one from a client as heavy as any is refused.
        std::list<Connection*>* heaviest = Heaviest();
        if (mine.size() - 1 < heaviest->size()) {
            Connection* taken = heaviest->front();
            if (!sharing && Logging()) {
                Log().Line("taking slots for a fair share: the longest-held connection of the heaviest client (" +
                           taken->clientKey + ", " + std::to_string(heaviest->size()) + " open) is closed for " +
                           c->client + ", which holds " + std::to_string(mine.size() - 1));
            }
            sharing = true;
            ++fairCloses;
            ShutDown(taken);
            return;
        }
        ++refusedWhenFull;
        if (Logging()) {
            Log().Refusal(c->clientKey, "full",
                          "refused " + c->client + ": the server is full and " + c->clientKey + " holds " +
                              std::to_string(mine.size() - 1) + " connections, as many as any client");
        }
        ShutDown(c);
    }

    // Takes `bytes` of upload memory for `c`'s request; false when that
    // would pass the limits.
    bool ReserveUpload(Connection* c, size_t bytes)
    {
        std::lock_guard<std::mutex> lock(mutex);
        size_t& mine = uploadsByClient[c->clientKey];
        if (uploadsHeld + bytes > limits.uploadBytes || mine + bytes > limits.uploadBytesPerClient) {
            if (mine == 0) uploadsByClient.erase(c->clientKey);
            return false;
        }
        mine += bytes;
        uploadsHeld += bytes;
        c->reserved = bytes;
        return true;
    }

    // Under `mutex`.
    void ReleaseUpload(Connection* c)
    {
        if (c->reserved == 0) return;
        auto mine = uploadsByClient.find(c->clientKey);
        if (mine != uploadsByClient.end()) {
            mine->second -= std::min(mine->second, c->reserved);
            if (mine->second == 0) uploadsByClient.erase(mine);
        }
        uploadsHeld -= std::min(uploadsHeld, c->reserved);
        c->reserved = 0;
    }

    void Closed(Connection* c, int status)
    {
        bool cut;
        {
            std::lock_guard<std::mutex> lock(mutex);
            open.erase(c);
            Release(c);
            ReleaseUpload(c);
            cut = c->cut;
        }
        if (Logging()) {
            if (cut) {
                Log().Refusal(c->clientKey, "deadline",
                              "cut off " + c->client + ": no whole request within " +
                                  std::to_string(limits.requestDeadline.count() / 1000) + " s");
            } else if (status > 0 && status != c->sentStatus && !c->libraryLogged) {
                LogLibraryRefusal(c, status);
            } else if (status == 0 && c->inRequest && !c->shut) {
                Log().Refusal(c->clientKey, "unfinished", "closed " + c->client + ": the request did not come whole");
            }
        }
        delete c;
    }

    // The requests the library refused itself (a request line or head it
    // cannot read, a broken chunked body) are logged as the service logs
    // its refusals.
    void LogLibraryRefusal(const Connection* c, int status) const
    {
        Log().Refusal(c->clientKey, "library " + std::to_string(status),
                      "refused " + c->client + " " + std::to_string(status) +
                          (c->headRead ? ": the body could not be read" : ": the request's head could not be read"));
    }

    void RequestLine(Connection* c, const char* uri)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            c->inRequest = true;
        }
        c->uri = uri ? uri : "";
        c->request = HttpRequest();
        c->refused = false;
        c->bodyLimit = kMaxBodyBytes;
        c->headRead = false;
        c->dispatched = false;
        c->answered = false;
        c->sentStatus = 0;
        c->libraryLogged = false;
    }

    void Completed(Connection* c, int status)
    {
        // A status other than the one queued here is the library's own.
        c->libraryLogged = status > 0 && status != c->sentStatus;
        if (c->libraryLogged && Logging()) LogLibraryRefusal(c, status);
        std::lock_guard<std::mutex> lock(mutex);
        c->inRequest = false;
        c->ready = Clock::now();
        ReleaseUpload(c);
    }
};

namespace {

using State = HttpServer::State;

Connection* ConnectionOf(MHD_Connection* connection)
{
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info ? static_cast<Connection*>(info->socket_context) : nullptr;
}

int StatusOf(MHD_Connection* connection)
{
    const MHD_ConnectionInfo* status = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_HTTP_STATUS);
    return status ? static_cast<int>(status->http_status) : 0;
}

void NotifyConnection(void* cls, MHD_Connection* connection, void** socketContext,
                      MHD_ConnectionNotificationCode code)
{
    auto* state = static_cast<State*>(cls);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
        auto* c = new Connection;
        const MHD_ConnectionInfo* fd = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        c->fd = fd ? fd->connect_fd : -1;
        const MHD_ConnectionInfo* address = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
        DescribeClient(address ? address->client_addr : nullptr, &c->client, &c->clientKey);
        c->opened = c->ready = Clock::now();
        *socketContext = c;
        state->Started(c);
    } else if (*socketContext) {
        state->Closed(static_cast<Connection*>(*socketContext), StatusOf(connection));
        *socketContext = nullptr;
    }
}

void* LogUri(void* cls, const char* uri, MHD_Connection* connection)
{
    if (Connection* c = ConnectionOf(connection)) static_cast<State*>(cls)->RequestLine(c, uri);
    return nullptr;
}

void RequestCompleted(void* cls, MHD_Connection* connection, void**, MHD_RequestTerminationCode)
{
    if (Connection* c = ConnectionOf(connection)) static_cast<State*>(cls)->Completed(c, StatusOf(connection));
}

MHD_Result CollectHeader(void* cls, MHD_ValueKind, const char* key, size_t keySize, const char* value,
                         size_t valueSize)
{
    static_cast<HttpRequest*>(cls)->headers.emplace_back(std::string(key ? key : "", key ? keySize : 0),
                                                         std::string(value ? value : "", value ? valueSize : 0));
    return MHD_YES;
}

// An upload that has no room now: a plain answer of this layer's own.
HttpAnswer BusyAnswer()
{
    HttpAnswer answer;
    answer.status = 503;
    answer.body = "The server is receiving as many uploads as it takes at once. Please try again in 2 seconds.\n";
    answer.headers = {{"Content-Type", "text/plain; charset=utf-8"},
                      {"X-Content-Type-Options", "nosniff"},
                      {"Cache-Control", "no-store"},
                      {"Retry-After", "2"}};
    answer.close = true;
    return answer;
}

MHD_Result Send(State* state, Connection* c, MHD_Connection* connection, const HttpAnswer& answer)
{
    MHD_Response* response = MHD_create_response_from_buffer(
        answer.body.size(), const_cast<char*>(answer.body.data()), MHD_RESPMEM_MUST_COPY);
    if (!response) return MHD_NO;
    for (const auto& [name, value] : answer.headers) MHD_add_response_header(response, name.c_str(), value.c_str());
    // No connection is held for ever: past its share of requests or its
    // time, it ends with this answer.
    bool last = answer.close || ++c->requests >= state->limits.requestsPerConnection ||
                Clock::now() - c->opened >= state->limits.connectionLife;
    if (last) MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    c->sentStatus = answer.status;
    MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(answer.status), response);
    MHD_destroy_response(response);
    return queued;
}

MHD_Result Access(void* cls, MHD_Connection* connection, const char*, const char* method, const char* version,
                  const char* upload, size_t* uploadSize, void** requestContext)
{
    auto* state = static_cast<State*>(cls);
    Connection* c = ConnectionOf(connection);
    if (!c) return MHD_NO;
    HttpRequest& request = c->request;
    if (!*requestContext) {
        // The head is whole: screen it before any of the body is read.
        *requestContext = c;
        c->headRead = true;
        request.method = method ? method : "";
        request.version = version ? version : "";
        request.target = c->uri;
        request.client = c->client;
        request.clientKey = c->clientKey;
        MHD_get_connection_values_n(connection, MHD_HEADER_KIND, CollectHeader, &request);
        const MHD_ConnectionInfo* size = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_REQUEST_HEADER_SIZE);
        request.headBytes = size ? size->header_size : 0;
        if (!state->service->Screen(request, &c->refusal)) {
            c->bodyLimit = state->service->BodyLimit(request);
            if (c->bodyLimit <= kMaxBodyBytes) return MHD_YES;
            // An upload: its memory is held from now until its answer.
            std::string length;
            uint64_t declared = c->bodyLimit;
            if (request.Count("Content-Length", &length) == 1) declared = std::strtoull(length.c_str(), nullptr, 10);
            if (state->ReserveUpload(c, std::min<uint64_t>(declared, c->bodyLimit))) return MHD_YES;
            if (state->Logging()) {
                Log().Refusal(c->clientKey, "uploads", "refused " + c->client +
                                                           " 503: the memory for uploads received at once is taken");
            }
            c->refusal = BusyAnswer();
        }
        // A refusal sent now makes the library drop the rest of the request
        // and close: right for a body that is not wanted, but a request
        // without one is answered in turn and the connection kept.
        std::string length;
        bool body = request.Count("Transfer-Encoding") > 0 || (request.Count("Content-Length", &length) > 0 && length != "0");
        if (body) c->refusal.close = true;
        if (body || c->refusal.close) return Send(state, c, connection, c->refusal);
        c->refused = true;
        return MHD_YES;
    }
    if (c->refused) {
        *uploadSize = 0;
        return Send(state, c, connection, c->refusal);
    }
    if (*uploadSize > 0) {
        // A chunked body has no length to screen: what is past the limit is
        // dropped as it comes (the deadline bounds how long it may come).
        size_t room = c->bodyLimit + 1 - std::min(request.body.size(), c->bodyLimit + 1);
        request.body.append(upload, std::min(room, *uploadSize));
        *uploadSize = 0;
        return MHD_YES;
    }
    if (c->answered) return Send(state, c, connection, c->answer);
    if (!c->dispatched) {
        // The connection sleeps while a worker makes its answer; the library
        // calls again once the worker has resumed it.
        c->dispatched = true;
        MHD_suspend_connection(connection);
        state->workers.Post([state, c, connection] {
            c->answer = state->service->Answer(c->request);
            c->answered = true;
            MHD_resume_connection(connection);
        });
    }
    return MHD_YES;
}

}  // namespace

HttpServer::HttpServer() : state_(std::make_unique<State>()) {}

HttpServer::~HttpServer()
{
    Stop();
}

bool HttpServer::Start(int listening, HttpService& service, const HttpLimits& limits)
{
    State& s = *state_;
    s.service = &service;
    s.limits = limits;
    // The library's own count only guards the file descriptors; the cap on
    // open connections and the limit per client are kept above, where a
    // client is an IPv6 /64 and a refusal is logged.
    unsigned libraryLimit = static_cast<unsigned>(limits.connections * 2 + 64);
    MHD_OptionItem options[] = {
        {MHD_OPTION_LISTEN_SOCKET, listening, nullptr},
        {MHD_OPTION_THREAD_POOL_SIZE, static_cast<intptr_t>(limits.threads), nullptr},
        {MHD_OPTION_CONNECTION_LIMIT, static_cast<intptr_t>(libraryLimit), nullptr},
        {MHD_OPTION_CONNECTION_TIMEOUT, static_cast<intptr_t>(limits.idleSeconds), nullptr},
        {MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<intptr_t>(limits.connectionMemory), nullptr},
        {MHD_OPTION_NOTIFY_CONNECTION, reinterpret_cast<intptr_t>(&NotifyConnection), &s},
        {MHD_OPTION_URI_LOG_CALLBACK, reinterpret_cast<intptr_t>(&LogUri), &s},
        {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&RequestCompleted), &s},
        {MHD_OPTION_END, 0, nullptr},
    };
    s.workers.Start(limits.workers);
    s.daemon = MHD_start_daemon(MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME, 0, nullptr, nullptr, &Access,
                                &s, MHD_OPTION_ARRAY, options, MHD_OPTION_END);
    if (!s.daemon) {
        s.workers.Finish();
        return false;
    }
    s.sweeper = std::thread([&s] { s.Sweep(); });
    return true;
}

void HttpServer::Stop()
{
    State& s = *state_;
    if (s.sweeper.joinable()) {
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            s.stopping = true;
        }
        s.sweepWake.notify_all();
        s.sweeper.join();
    }
    if (s.daemon) {
        // No connection may be left asleep with a worker about to wake it
        // when the library frees them all.
        MHD_socket listening = MHD_quiesce_daemon(s.daemon);
        if (listening != MHD_INVALID_SOCKET) ::close(listening);
        s.workers.Finish();
        MHD_stop_daemon(s.daemon);
        s.daemon = nullptr;
    }
}

size_t HttpServer::OpenConnections() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->open.size();
}

int ListenOn(const std::string& host, int port, int* bound)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    std::string service = std::to_string(port);
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0) return -1;
    int fd = -1;
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        int yes = 1;
        // A restart can take the port at once; no second server may share it.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        // The IPv6 wildcard serves IPv4 too, as the Host rule for it assumes.
        int v6only = host == "::" ? 0 : 1;
        if (a->ai_family == AF_INET6) setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &v6only, sizeof v6only);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, kListenBacklog) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    if (fd < 0) return -1;
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    *bound = ntohs(address.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                                                 : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    return fd;
}
