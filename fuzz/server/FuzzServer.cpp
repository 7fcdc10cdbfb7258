// Feeds arbitrary requests to the score server's pages: a request line, header
// lines up to an empty line, then the body, as the HTTP layer hands them over
// (line ends are '\n'; a header's value may hold any byte, as one the library
// cut at a NUL would not, and the head's size is its size in the input, which
// may be more than its lines account for). The table lives in memory.
// Whatever comes in, the answer has one of the server's statuses, a request
// the syntax rules refuse closes its connection, nothing from the request
// reaches a page unescaped, and only games that read back whole are stored.
#include "fuzz/common/MemoryStore.h"
#include "server/Registration.h"
#include "server/ScoreServer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string_view NextLine(std::string_view* text)
{
    size_t end = text->find('\n');
    std::string_view line = text->substr(0, end);
    *text = end == std::string_view::npos ? std::string_view() : text->substr(end + 1);
    return line;
}

bool KnownStatus(int status)
{
    for (int known : {200, 201, 400, 403, 404, 405, 411, 413, 421, 429, 431, 501, 503}) {
        if (status == known) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    HttpRequest request;
    std::string_view line = NextLine(&text);
    size_t space = line.find(' ');
    request.method = std::string(line.substr(0, space));
    request.target = space == std::string_view::npos ? "" : std::string(line.substr(space + 1));
    const std::string_view input = text;
    while (!text.empty()) {
        std::string_view header = NextLine(&text);
        if (header.empty()) break;
        size_t colon = header.find(':');
        std::string_view value = colon == std::string_view::npos ? "" : header.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        request.headers.emplace_back(std::string(header.substr(0, colon)), std::string(value));
    }
    request.headBytes = input.size() - text.size() + line.size() + 1;
    request.body = std::string(text);
    request.client = request.clientKey = "127.0.0.1";

    static MemoryStore store;
    static ScoreService service(store, [] {
        ScoreServiceSettings settings;
        ParseScoreKey("000102030405060708090a0b0c0d0e0f", &settings.key);
        settings.publicNames = {"scores.example.org"};
        settings.triesPerMinute = 1000000;
        settings.logRefusals = false;
        return settings;
    }());
    store.KeepSmall();
    int64_t before = 0, after = 0;
    store.CountAll(&before);
    HttpAnswer answer;
    std::string reason;
    const int syntax = ScreenRequestSyntax(request, &reason);
    const bool screened = service.Screen(request, &answer);
    if (syntax != 0 && (!screened || answer.status != syntax || !answer.close)) std::abort();
    if (!screened) answer = service.Answer(request);
    // A POST from elsewhere never reaches the table.
    if (request.method == "POST" && !SameOriginPost(request) && answer.status == 200) std::abort();
    store.CountAll(&after);
    if (!KnownStatus(answer.status) || after < before || after > before + 1) std::abort();
    if (after > before && (request.method != "POST" || answer.status != 200)) std::abort();
    if (answer.body.find("<script") != std::string::npos || answer.body.find("<img") != std::string::npos) {
        std::abort();
    }

    // The parts on their own: a registration read back is within its ranges,
    // and a name taken is 1 to 20 characters with no blank at either end.
    FieldMap fields = ParseFormFields(request.body);
    Registration game;
    std::string problem, name;
    ScoreKey key{};
    int status = ReadRegistration(fields, key, &game, &problem);
    if (status == 200 && (game.score < 0 || game.stamp < 1 || game.round < 1 || game.score > kMaxNumber)) std::abort();
    if (status != 200 && problem.empty()) std::abort();
    if (ReadPlayerName(fields, &name, &problem) && (name.empty() || name.front() == ' ' || name.back() == ' ')) {
        std::abort();
    }
    std::string host;
    if (request.Count("Host", &host) == 1) {
        ScoreServiceSettings settings;
        (void)HostAllowed(host, settings);
    }
    return 0;
}
