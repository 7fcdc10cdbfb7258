#include "web/Settings.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "base/Diagnostics.h"
#include "platform/net/HttpProbe.h"

#ifndef LILYFLING_DEFAULT_TRACK_HOST
#define LILYFLING_DEFAULT_TRACK_HOST ""
#endif
#ifndef LILYFLING_DEFAULT_SCORE_SERVER
#define LILYFLING_DEFAULT_SCORE_SERVER ""
#endif
#ifndef LILYFLING_DEFAULT_SCORE_KEY
#define LILYFLING_DEFAULT_SCORE_KEY "6c696c79666c696e672d6465762d6b31"
#endif

namespace {

constexpr size_t kMaxHostName = 253;
constexpr size_t kMaxLabel = 63;

const char* Setting(const char* variable, const char* builtIn)
{
    const char* value = std::getenv(variable);
    return value && *value ? value : builtIn;
}

bool Fail(char* problem, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

bool Fail(char* problem, size_t size, const char* format, ...)
{
    if (problem && size > 0) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(problem, size, format, args);
        va_end(args);
    }
    return false;
}

// A host name: dot-separated labels of letters, digits and '-', no label
// empty, longer than 63 or beginning or ending with '-'. A name made of
// digits and dots only must be a dotted-quad IPv4 address.
bool ValidHostName(const char* host, size_t length)
{
    if (length == 0 || length > kMaxHostName) return false;
    bool numeric = true;
    size_t label = 0;
    for (size_t i = 0; i <= length; ++i) {
        char c = i < length ? host[i] : '.';
        if (c == '.') {
            if (label == 0 || label > kMaxLabel || host[i - 1] == '-') return false;
            label = 0;
            continue;
        }
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
        if (label == 0 && c == '-') return false;
        if (!std::isdigit(static_cast<unsigned char>(c))) numeric = false;
        ++label;
    }
    if (!numeric) return true;
    char copy[kMaxHostName + 1];
    std::memcpy(copy, host, length);
    copy[length] = '\0';
    return IsNumericAddress(copy, false);
}

// The characters no address setting may hold: blanks, control characters,
// quotes, and the query and fragment marks.
bool CheckCharacters(const char* value, char* problem, size_t problemSize)
{
    size_t length = std::strlen(value);
    if (length > kMaxSetting) return Fail(problem, problemSize, "it is longer than %zu characters", kMaxSetting);
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(value[i]);
        if (c == ' ')
            return Fail(problem, problemSize, "character %zu is a blank", i + 1);
        if (c < 0x20 || c == 0x7f)
            return Fail(problem, problemSize, "character %zu is a control character", i + 1);
        if (c == '"' || c == '\'')
            return Fail(problem, problemSize, "character %zu is a quote", i + 1);
        if (c == '#' || c == '?')
            return Fail(problem, problemSize, "character %zu is '%c'; the address takes no query or fragment", i + 1,
                        c);
    }
    return true;
}

// A host (a name, a dotted-quad IPv4 address or an IPv6 address in
// brackets) and an optional port from 1 to 65535 at the start of `rest`;
// `end` is set past them. False, with the reason, otherwise.
bool ReadHostAndPort(const char* rest, const char** end, char* problem, size_t problemSize)
{
    const char* hostEnd;
    if (*rest == '[') {
        const char* close = std::strchr(rest, ']');
        char inside[64];
        size_t insideLength = close ? size_t(close - rest - 1) : 0;
        if (!close || insideLength == 0 || insideLength >= sizeof inside)
            return Fail(problem, problemSize, "the host is not a name, an IPv4 address or an [IPv6] address");
        std::memcpy(inside, rest + 1, insideLength);
        inside[insideLength] = '\0';
        if (!IsNumericAddress(inside, true))
            return Fail(problem, problemSize, "the host is not a name, an IPv4 address or an [IPv6] address");
        hostEnd = close + 1;
    } else {
        hostEnd = rest + std::strcspn(rest, ":/");
        if (!ValidHostName(rest, size_t(hostEnd - rest)))
            return Fail(problem, problemSize, "the host is not a name, an IPv4 address or an [IPv6] address");
    }
    *end = hostEnd;
    if (*hostEnd == ':') {
        const char* digits = hostEnd + 1;
        size_t count = std::strspn(digits, "0123456789");
        long port = count > 0 && count <= 5 ? std::strtol(digits, nullptr, 10) : 0;
        if (port < 1 || port > 65535 || (digits[count] != '\0' && digits[count] != '/'))
            return Fail(problem, problemSize, "the port must be a number from 1 to 65535");
        *end = digits + count;
    } else if (*hostEnd != '\0' && *hostEnd != '/') {
        return Fail(problem, problemSize, "the host is not a name, an IPv4 address or an [IPv6] address");
    }
    return true;
}

}  // namespace

bool NormaliseTrackHost(const char* value, char* out, size_t outSize, char* problem, size_t problemSize)
{
    if (out && outSize > 0) out[0] = '\0';
    if (!value || !out || outSize == 0) return Fail(problem, problemSize, "it is missing");
    if (!CheckCharacters(value, problem, problemSize)) return false;
    // The request is plain HTTP; the scheme may be named, and nothing after the host.
    const char* rest = std::strncmp(value, "http://", 7) == 0 ? value + 7 : value;
    if (std::strstr(rest, "://")) return Fail(problem, problemSize, "it names no scheme but http://");
    const char* end = rest;
    if (!ReadHostAndPort(rest, &end, problem, problemSize)) return false;
    if (*end != '\0') return Fail(problem, problemSize, "it is a host with an optional port, and no path");
    if (std::strlen(rest) >= outSize) return Fail(problem, problemSize, "it is too long");
    std::snprintf(out, outSize, "%s", rest);
    return true;
}

bool NormaliseScoreServer(const char* value, char* out, size_t outSize, char* problem, size_t problemSize)
{
    if (out && outSize > 0) out[0] = '\0';
    if (!value || !out || outSize == 0) return Fail(problem, problemSize, "it is missing");
    if (!CheckCharacters(value, problem, problemSize)) return false;

    // A setting without a scheme is a host (with its port and path): http.
    const char* rest = value;
    const char* scheme = "http://";
    if (const char* separator = std::strstr(value, "://")) {
        size_t schemeLength = size_t(separator - value) + 3;
        if (schemeLength == 7 && std::strncmp(value, "http://", 7) == 0)
            scheme = "http://";
        else if (schemeLength == 8 && std::strncmp(value, "https://", 8) == 0)
            scheme = "https://";
        else
            return Fail(problem, problemSize, "it must begin with http:// or https://");
        rest = value + schemeLength;
    }

    // The host and its port; the path follows.
    const char* pathStart = rest;
    if (!ReadHostAndPort(rest, &pathStart, problem, problemSize)) return false;

    int written = std::snprintf(out, outSize, "%s%.*s", scheme, int(pathStart - rest), rest);
    if (written < 0 || size_t(written) >= outSize) {
        out[0] = '\0';
        return Fail(problem, problemSize, "it is longer than %zu characters", kMaxSetting);
    }
    // The path, without its trailing '/': the page path brings its own.
    size_t pathLength = std::strlen(pathStart);
    while (pathLength > 0 && pathStart[pathLength - 1] == '/') --pathLength;
    if (size_t(written) + pathLength >= outSize) {
        out[0] = '\0';
        return Fail(problem, problemSize, "it is longer than %zu characters", kMaxSetting);
    }
    std::memcpy(out + written, pathStart, pathLength);
    out[written + pathLength] = '\0';
    return true;
}

const char* TrackHost()
{
    static char host[kMaxSetting + 1];
    const char* value = Setting("LILYFLING_TRACK_HOST", LILYFLING_DEFAULT_TRACK_HOST);
    host[0] = '\0';
    if (!*value) return host;
    char problem[128];
    if (!NormaliseTrackHost(value, host, sizeof host, problem, sizeof problem))
        FatalError("The start-up request's host LILYFLING_TRACK_HOST cannot be used: ", problem);
    return host;
}

uint16_t AccountScorePort() { return uint16_t(kAccountPortFirst + getuid() % kAccountPorts); }

const char* ScoreServer()
{
    static char address[kMaxSetting + 8];
    const char* value = Setting("LILYFLING_SCORE_SERVER", LILYFLING_DEFAULT_SCORE_SERVER);
    if (!*value) {
        std::snprintf(address, sizeof address, "http://127.0.0.1:%u", unsigned(AccountScorePort()));
        return address;
    }
    char problem[128];
    if (!NormaliseScoreServer(value, address, sizeof address, problem, sizeof problem))
        FatalError("The score server LILYFLING_SCORE_SERVER cannot be used: ", problem);
    return address;
}

const char* ScoreKeyText()
{
    // No length limit here, and an empty value is kept: a key that cannot be
    // right must reach the reader, which says what is wrong, instead of
    // quietly giving way to the built-in one.
    const char* value = std::getenv("LILYFLING_SCORE_KEY");
    return value ? value : LILYFLING_DEFAULT_SCORE_KEY;
}

void CheckWebSettings()
{
    TrackHost();
    ScoreServer();
}
