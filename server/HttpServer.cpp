#include "server/HttpServer.h"

#include <microhttpd.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kListenBacklog = 512;
// How often the deadlines are looked at.
constexpr std::chrono::milliseconds kSweepEvery{100};

// One connection, from its opening to its closing. The request fields are
// used only by the library's thread that owns the connection; the times and
// flags also by the sweep, under the server's lock.
struct Connection {
    int fd = -1;
    std::string client, clientKey;
    Clock::time_point ready;
    bool inRequest = false;  // a request line came and its answer is not yet sent
    bool headRead = false;   // the request's head reached the service
    bool shut = false;       // shut down by the server, closing
    // The request being read.
    std::string uri;
    HttpRequest request;
    bool refused = false;
    HttpAnswer refusal;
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

// The client's address as text, and the key its limits count against.
void DescribeClient(const sockaddr* address, std::string* text, std::string* key)
{
    char buffer[INET6_ADDRSTRLEN] = "?";
    if (address && address->sa_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, buffer, sizeof buffer);
        key->assign(buffer, std::strlen(buffer));
    } else if (address && address->sa_family == AF_INET6) {
        auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        inet_ntop(AF_INET6, &v6->sin6_addr, buffer, sizeof buffer);
        // One machine on IPv6 usually has a whole /64 to choose from.
        in6_addr prefix = v6->sin6_addr;
        std::memset(prefix.s6_addr + 8, 0, 8);
        char prefixText[INET6_ADDRSTRLEN] = "";
        inet_ntop(AF_INET6, &prefix, prefixText, sizeof prefixText);
        key->assign(prefixText, std::strlen(prefixText));
        key->append("/64");
    } else {
        key->assign(buffer, std::strlen(buffer));
    }
    text->assign(buffer, std::strlen(buffer));
}

}  // namespace

struct HttpServer::State {
    HttpService* service = nullptr;
    HttpLimits limits;
    MHD_Daemon* daemon = nullptr;
    mutable std::mutex mutex;
    std::unordered_set<Connection*> open;
    std::condition_variable sweepWake;
    bool stopping = false;
    std::thread sweeper;
    Workers workers;

    // Closes a connection from outside the library's thread: shutting the
    // socket down makes the library see its end and close it in its own
    // time. Called under `mutex`, so the socket cannot have been closed (the
    // library tells of the closing, under the same lock, before it closes).
    static void ShutDown(Connection* c)
    {
        if (c->shut) return;
        c->shut = true;
        ::shutdown(c->fd, SHUT_RDWR);
    }

    void Sweep()
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!stopping) {
            sweepWake.wait_for(lock, kSweepEvery);
            Clock::time_point now = Clock::now();
            for (Connection* c : open) {
                if (now - c->ready > limits.requestDeadline) ShutDown(c);
            }
        }
    }

    void Started(Connection* c)
    {
        std::lock_guard<std::mutex> lock(mutex);
        open.insert(c);
        if (open.size() <= limits.connections) return;
        Connection* oldest = nullptr;
        for (Connection* other : open) {
            if (other == c || other->inRequest || other->shut) continue;
            if (!oldest || other->ready < oldest->ready) oldest = other;
        }
        ShutDown(oldest ? oldest : c);
    }

    void Closed(Connection* c, int status)
    {
        bool unread;
        {
            std::lock_guard<std::mutex> lock(mutex);
            open.erase(c);
            unread = c->inRequest && !c->headRead;
        }
        if (unread) LogUnread(c, status);
        delete c;
    }

    // The requests the library refused itself, or that did not come whole in
    // time, are logged as the service logs its refusals.
    void LogUnread(const Connection* c, int status) const
    {
        if (!limits.logRefusals) return;
        if (status > 0) {
            std::fprintf(stderr, "lilyfling-scores: refused %s %d: the request's head could not be read\n",
                         c->client.c_str(), status);
        } else {
            std::fprintf(stderr, "lilyfling-scores: closed %s: the request did not come whole\n", c->client.c_str());
        }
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
        c->headRead = false;
        c->dispatched = false;
        c->answered = false;
    }

    void Completed(Connection* c, int status)
    {
        bool unread;
        {
            std::lock_guard<std::mutex> lock(mutex);
            unread = c->inRequest && !c->headRead;
            c->inRequest = false;
            c->ready = Clock::now();
        }
        if (unread) LogUnread(c, status);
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
        c->ready = Clock::now();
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

MHD_Result CollectHeader(void* cls, MHD_ValueKind, const char* key, const char* value)
{
    static_cast<HttpRequest*>(cls)->headers.emplace_back(key ? key : "", value ? value : "");
    return MHD_YES;
}

MHD_Result Send(MHD_Connection* connection, const HttpAnswer& answer)
{
    MHD_Response* response = MHD_create_response_from_buffer(
        answer.body.size(), const_cast<char*>(answer.body.data()), MHD_RESPMEM_MUST_COPY);
    if (!response) return MHD_NO;
    for (const auto& [name, value] : answer.headers) MHD_add_response_header(response, name.c_str(), value.c_str());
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
        MHD_get_connection_values(connection, MHD_HEADER_KIND, CollectHeader, &request);
        const MHD_ConnectionInfo* size = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_REQUEST_HEADER_SIZE);
        request.headBytes = size ? size->header_size : 0;
        if (!state->service->Screen(request, &c->refusal)) return MHD_YES;
        // A refusal sent now makes the library drop the rest of the request
        // and close: right for a body that is not wanted, but a request
        // without one is answered in turn and the connection kept.
        std::string length;
        bool body = request.Count("Transfer-Encoding") > 0 || (request.Count("Content-Length", &length) > 0 && length != "0");
        if (body) return Send(connection, c->refusal);
        c->refused = true;
        return MHD_YES;
    }
    if (c->refused) {
        *uploadSize = 0;
        return Send(connection, c->refusal);
    }
    if (*uploadSize > 0) {
        // A chunked body has no length to screen: what is past the limit is
        // dropped as it comes (the deadline bounds how long it may come).
        size_t room = state->limits.bodyBytes + 1 - std::min(request.body.size(), state->limits.bodyBytes + 1);
        request.body.append(upload, std::min(room, *uploadSize));
        *uploadSize = 0;
        return MHD_YES;
    }
    if (c->answered) return Send(connection, c->answer);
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
    // open connections is kept above, where the oldest idle one can go first.
    unsigned libraryLimit = static_cast<unsigned>(limits.connections * 2 + 64);
    MHD_OptionItem options[] = {
        {MHD_OPTION_LISTEN_SOCKET, listening, nullptr},
        {MHD_OPTION_THREAD_POOL_SIZE, static_cast<intptr_t>(limits.threads), nullptr},
        {MHD_OPTION_CONNECTION_LIMIT, static_cast<intptr_t>(libraryLimit), nullptr},
        {MHD_OPTION_PER_IP_CONNECTION_LIMIT, static_cast<intptr_t>(limits.perAddress), nullptr},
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
        if (a->ai_family == AF_INET6) setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &yes, sizeof yes);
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
