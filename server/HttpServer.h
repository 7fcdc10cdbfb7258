#pragma once
// The score server's HTTP layer: GNU libmicrohttpd's event loop (epoll, a few
// threads, memory bounded per connection) with what the library leaves to its
// user: a deadline for each whole request, a limit per client (an IPv6 /64
// counting as one), a fair share of the slots when the server is full, a
// bounded life for each connection, every refusal in the log, and every
// request screened on its head before its body is read.
#include <strings.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A request as the service sees it. The head is filled before the body is
// read; `body` only for the answer.
struct HttpRequest {
    std::string method;
    std::string target;  // as sent: path and query, not decoded
    std::string version;
    std::string client;     // the client's address, as text
    std::string clientKey;  // what limits per client count against (an IPv6 /64)
    std::vector<std::pair<std::string, std::string>> headers;
    size_t headBytes = 0;  // request line and headers
    std::string body;  // cut one byte past kMaxBodyBytes

    std::string Path() const { return target.substr(0, target.find('?')); }
    std::string Query() const
    {
        size_t mark = target.find('?');
        return mark == std::string::npos ? "" : target.substr(mark + 1);
    }
    // How many headers have this name (case-insensitive), and the first one's value.
    int Count(const char* name, std::string* first = nullptr) const
    {
        int count = 0;
        for (const auto& [key, value] : headers) {
            if (strcasecmp(key.c_str(), name) != 0) continue;
            if (count++ == 0 && first) *first = value;
        }
        return count;
    }
};

struct HttpAnswer {
    int status = 200;
    std::string body;  // HTML
    std::vector<std::pair<std::string, std::string>> headers;
    // The connection is closed once this answer is sent: after a request
    // that could not be read as its sender meant it, nothing that follows on
    // the connection can be trusted to start a request.
    bool close = false;
};

// The largest body a request may carry unless its service allows a larger
// one for its path (HttpService::BodyLimit); what is past it is read and
// dropped.
constexpr size_t kMaxBodyBytes = 4096;

// What the server answers with. Both calls may come from several threads at once.
class HttpService {
public:
    virtual ~HttpService() = default;
    // Looks at a request's head before any of its body is read. True with
    // `refusal` set answers at once (and the connection closes if a body was
    // announced); false goes on to read the body and calls Answer.
    virtual bool Screen(const HttpRequest& head, HttpAnswer* refusal) = 0;
    virtual HttpAnswer Answer(const HttpRequest& request) = 0;
    // The largest body a request with this (screened) head may carry.
    virtual size_t BodyLimit(const HttpRequest&) const { return kMaxBodyBytes; }
};

struct HttpLimits {
    // Open connections in all. Past this a newcomer from a client that holds
    // fewer than the heaviest holder takes the longest-held connection of
    // that holder; a newcomer from a client that holds as many is refused.
    size_t connections = 1000;
    // Open connections from one client (an IPv4 address, an IPv6 /64);
    // further ones are refused.
    unsigned perAddress = 16;
    // From the moment a connection is ready for a request (opened, or the
    // last answer sent) to the end of that request's answer.
    std::chrono::milliseconds requestDeadline{10000};
    // A keep-alive connection without a request is closed after this long.
    unsigned idleSeconds = 5;
    // The library's memory for one connection: request line, headers and the
    // answer's head. A head that does not fit is answered with 431.
    size_t connectionMemory = 32 * 1024;
    // A connection is closed after the answer that ends this many requests,
    // or the first answer past this age, so that none is held for ever.
    unsigned requestsPerConnection = 100;
    std::chrono::seconds connectionLife{60};
    unsigned threads = 4;
    // Threads that make the answers (and wait for the table).
    unsigned workers = 16;
    // Memory for bodies larger than kMaxBodyBytes (uploads) being received at
    // once, in all and from one client: an upload that would pass either is
    // answered 503 with Retry-After before its body is read, so that a flood
    // of uploads from many connections holds a bounded amount of memory.
    size_t uploadBytes = 32u << 20;
    size_t uploadBytesPerClient = 2u << 20;
    // A line in the log for each connection refused or cut off, each request
    // the library refused itself, and each change of pressure.
    bool logRefusals = true;
};

class HttpServer {
public:
    HttpServer();
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Takes `listening`, a bound and listening TCP socket, and serves
    // `service` on it until Stop(). False when the server cannot start.
    bool Start(int listening, HttpService& service, const HttpLimits& limits = HttpLimits());
    // Closes every connection and waits for requests being answered; nothing
    // is answered after it returns.
    void Stop();
    // Connections open now.
    size_t OpenConnections() const;

    struct State;

private:
    std::unique_ptr<State> state_;
};

// Makes a TCP socket listening on `host`:`port` (port 0: any free port), with
// a long queue for bursts of new connections. "::" takes IPv4 clients too
// (as IPv4-mapped addresses, which the server reads back as IPv4); any other
// IPv6 address only IPv6. Returns it and sets `*bound` to its port, or -1
// when the address cannot be had.
int ListenOn(const std::string& host, int port, int* bound);
