#include "server/ScoreServer.h"

#include "server/Pages.h"
#include "server/Registration.h"

#include <httplib.h>

#include <sys/socket.h>

#include <ctime>

namespace {

constexpr const char* kHtml = "text/html; charset=utf-8";
// cpp-httplib matches paths as regular expressions.
constexpr const char* kRegistrationPattern = "/pages/scores/setscore\\.cfm";

constexpr const char* kUnavailable = "The score table is not available";

const char* RefusalTitle(int status)
{
    return status == 403 ? "This score cannot be registered" : "This address cannot be registered";
}

void Answer(httplib::Response& res, int status, const std::string& page)
{
    res.status = status;
    res.set_content(page, kHtml);
}

void ShowTable(ScoreStore& store, httplib::Response& res)
{
    std::vector<ScoreEntry> best;
    if (!store.Top(kTableSize, &best)) {
        Answer(res, 503, ErrorPage(kUnavailable, "The high-score table cannot be read just now. Please try again later."));
        return;
    }
    Answer(res, 200, TablePage(best));
}

void ShowNameForm(const ScoreKey& key, const httplib::Request& req, httplib::Response& res)
{
    // The query is read like the form's body, so that the address and the
    // form are held to the same rules (cpp-httplib would drop a field that
    // is repeated with the same value).
    size_t query = req.target.find('?');
    FieldMap fields = ParseFormFields(query == std::string::npos ? "" : std::string_view(req.target).substr(query + 1));
    Registration game;
    std::string problem;
    int status = ReadRegistration(fields, key, &game, &problem);
    if (status != 200) {
        Answer(res, status, ErrorPage(RefusalTitle(status), problem));
        return;
    }
    Answer(res, 200, NamePage(game, "", ""));
}

// Reads the name form's body with our own limit: cpp-httplib checks a
// declared Content-Length, but would take a chunked body of any size.
int ReadFormBody(const httplib::ContentReader& reader, httplib::Response& res, std::string* body)
{
    bool tooLarge = false;
    bool read = reader([&](const char* data, size_t length) {
        if (body->size() + length > kMaxBodyBytes) {
            tooLarge = true;
            return false;
        }
        body->append(data, length);
        return true;
    });
    if (tooLarge || res.status == 413) return 413;
    return read ? 200 : 400;
}

void Register(ScoreStore& store, const ScoreKey& key, httplib::Response& res, const httplib::ContentReader& reader)
{
    std::string body;
    int status = ReadFormBody(reader, res, &body);
    if (status != 200) {
        // What is left of the body is never read, so the connection cannot
        // carry another request.
        res.set_header("Connection", "close");
        Answer(res, status,
               status == 413 ? ErrorPage("Request too large", "The form sent is larger than this server takes.")
                             : ErrorPage("Bad request", "The form could not be read."));
        return;
    }
    FieldMap fields = ParseFormFields(body);
    Registration game;
    std::string problem;
    status = ReadRegistration(fields, key, &game, &problem);
    if (status != 200) {
        Answer(res, status, ErrorPage(RefusalTitle(status), problem));
        return;
    }
    ScoreEntry entry;
    if (!ReadPlayerName(fields, &entry.name, &problem)) {
        auto sent = fields.find("name");
        Answer(res, 400, NamePage(game, problem, sent == fields.end() ? "" : sent->second));
        return;
    }
    entry.score = game.score;
    entry.round = game.round;
    entry.stamp = game.stamp;
    entry.ranked = game.ranked;
    entry.created = static_cast<int64_t>(std::time(nullptr));
    switch (store.Add(&entry)) {
    case StoreResult::Added: {
        int64_t better = -1;
        if (entry.ranked && !store.CountBetter(entry.score, &better)) better = -1;
        Answer(res, 200, SavedPage(entry, better + 1));
        return;
    }
    case StoreResult::Duplicate: Answer(res, 200, AlreadySavedPage(game)); return;
    case StoreResult::Failed: break;
    }
    Answer(res, 503, ErrorPage(kUnavailable, "The score could not be stored just now. Please try again later."));
}

// cpp-httplib reads the body of every POST, PUT, PATCH or DELETE before it
// looks for a handler (chunked bodies without a limit), and skips a declared
// body that is too large by reading it to its end. So everything but GET,
// HEAD and the name form is refused here, before the body is read, and so is
// a name form that declares a body over the limit.
httplib::Server::HandlerResponse ScreenRequest(const httplib::Request& req, httplib::Response& res)
{
    if (req.method == "GET" || req.method == "HEAD") return httplib::Server::HandlerResponse::Unhandled;
    if (req.method != "POST" || req.path != kRegistrationPath) {
        res.set_header("Allow", req.path == kRegistrationPath ? "GET, HEAD, POST" : "GET, HEAD");
        res.set_header("Connection", "close");
        Answer(res, 405, ErrorPage("Method not allowed", "This page cannot be changed that way."));
        return httplib::Server::HandlerResponse::Handled;
    }
    if (req.has_header("Content-Length")) {
        std::string length = req.get_header_value("Content-Length");
        bool digits = !length.empty() && length.size() <= 9 && length.find_first_not_of("0123456789") == std::string::npos;
        if (!digits || std::stoul(length) > kMaxBodyBytes) {
            res.set_header("Connection", "close");
            Answer(res, 413, ErrorPage("Request too large", "The form sent is larger than this server takes."));
            return httplib::Server::HandlerResponse::Handled;
        }
    }
    return httplib::Server::HandlerResponse::Unhandled;
}

// Pages for the answers cpp-httplib makes itself (no such page, limits).
httplib::Server::HandlerResponse ExplainError(const httplib::Request&, httplib::Response& res)
{
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    const char* title = "Bad request";
    const char* message = "The server cannot understand this request.";
    switch (res.status) {
    case 404: title = "Page not found", message = "There is no page at this address."; break;
    case 413: title = "Request too large", message = "The form sent is larger than this server takes."; break;
    case 414: title = "Address too long", message = "The address is longer than this server takes."; break;
    }
    res.set_content(ErrorPage(title, message), kHtml);
    return httplib::Server::HandlerResponse::Handled;
}

}  // namespace

int ScoreHttpServer::Bind(const std::string& host, int port)
{
    if (port == 0) {
        port = bind_to_any_port(host);
        if (port <= 0) return -1;
    } else if (!bind_to_port(host, port)) {
        return -1;
    }
    // Listening again on a listening socket only sets its queue length.
    ::listen(svr_sock_, kListenBacklog);
    return port;
}

void SetUpScoreServer(httplib::Server& server, ScoreStore& store, const ScoreKey& key)
{
    server.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    server.set_payload_max_length(kMaxBodyBytes);
    // A response goes out as headers and body in two writes; without this
    // the body waits for the client's delayed acknowledgement of the headers.
    server.set_tcp_nodelay(true);
    // cpp-httplib would also set SO_REUSEPORT, which lets a second server
    // take the same port and share its requests; a restart needs only this.
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // The pages need no script, no frames and nothing from elsewhere; the
    // registration address is not passed on to other sites.
    server.set_default_headers({
        {"Content-Security-Policy",
         "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; base-uri 'none'; frame-ancestors 'none'"},
        {"X-Content-Type-Options", "nosniff"},
        {"Referrer-Policy", "no-referrer"},
        {"Cache-Control", "no-store"},
    });
    server.Get("/", [&store](const httplib::Request&, httplib::Response& res) { ShowTable(store, res); });
    server.Get(kRegistrationPattern,
               [key](const httplib::Request& req, httplib::Response& res) { ShowNameForm(key, req, res); });
    server.Post(kRegistrationPattern,
                [&store, key](const httplib::Request&, httplib::Response& res, const httplib::ContentReader& reader) {
                    Register(store, key, res, reader);
                });
    server.set_pre_routing_handler(ScreenRequest);
    server.set_error_handler(httplib::Server::HandlerWithResponse(ExplainError));
    server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        Answer(res, 500, ErrorPage("Something went wrong", "The server could not answer this request."));
    });
}
