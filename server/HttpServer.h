#pragma once
// The score server's HTTP layer: GNU libmicrohttpd's event loop (epoll, a few
// threads, limits per connection and per client address) with what the
// library leaves to its user: a deadline for each whole request, the oldest
// idle connection closed first when the server is full, and every request
// screened on its head before its body is read.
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
    std::string body;  // cut one byte past HttpLimits::bodyBytes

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
};

// What the server answers with. Both calls may come from several threads at once.
class HttpService {
public:
    virtual ~HttpService() = default;
    // Looks at a request's head before any of its body is read. True with
    // `refusal` set answers at once (and the connection closes if a body was
    // announced); false goes on to read the body and calls Answer.
    virtual bool Screen(const HttpRequest& head, HttpAnswer* refusal) = 0;
    virtual HttpAnswer Answer(const HttpRequest& request) = 0;
};

struct HttpLimits {
    // Open connections in all; past this the oldest idle one is closed.
    size_t connections = 1000;
    // Open connections from one client address; further ones are refused.
    unsigned perAddress = 16;
    // From the moment a connection is ready for a request (opened, or the
    // last answer sent) to the end of that request's answer.
    std::chrono::milliseconds requestDeadline{10000};
    // A keep-alive connection without a request is closed after this long.
    unsigned idleSeconds = 5;
    // The library's memory for one connection: request line, headers and the
    // answer's head. A head that does not fit is answered with 431.
    size_t connectionMemory = 32 * 1024;
    // Of a body, this much and one byte more is kept for the service to see;
    // the rest is read and dropped.
    size_t bodyBytes = 4096;
    unsigned threads = 4;
    // Threads that make the answers (and wait for the table).
    unsigned workers = 16;
    // A line on standard error for each request refused before its head was
    // read whole (too large or malformed for the library, or too slow).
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
// a long queue for bursts of new connections. Returns it and sets `*bound`
// to its port, or -1 when the address cannot be had.
int ListenOn(const std::string& host, int port, int* bound);
