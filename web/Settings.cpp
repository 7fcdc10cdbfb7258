#include "web/Settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef LILYFLING_DEFAULT_TRACK_HOST
#define LILYFLING_DEFAULT_TRACK_HOST "www.lilyfling.example"
#endif
#ifndef LILYFLING_DEFAULT_SCORE_SERVER
#define LILYFLING_DEFAULT_SCORE_SERVER "http://127.0.0.1:8650"
#endif
#ifndef LILYFLING_DEFAULT_SCORE_KEY
#define LILYFLING_DEFAULT_SCORE_KEY "6c696c79666c696e672d6465762d6b31"
#endif

namespace {

constexpr size_t kMaxSetting = 255;

const char* Setting(const char* variable, const char* builtIn)
{
    const char* value = std::getenv(variable);
    if (!value || !*value || std::strlen(value) > kMaxSetting) return builtIn;
    return value;
}

}  // namespace

const char* TrackHost()
{
    static char host[kMaxSetting + 1];
    std::snprintf(host, sizeof host, "%s", Setting("LILYFLING_TRACK_HOST", LILYFLING_DEFAULT_TRACK_HOST));
    return host;
}

const char* ScoreServer()
{
    static char address[kMaxSetting + 8];
    const char* value = Setting("LILYFLING_SCORE_SERVER", LILYFLING_DEFAULT_SCORE_SERVER);
    std::snprintf(address, sizeof address, "%s%s", std::strstr(value, "://") ? "" : "http://", value);
    // The page path is appended with its own '/'.
    size_t length = std::strlen(address);
    while (length > 0 && address[length - 1] == '/') address[--length] = '\0';
    return address;
}

const char* ScoreKeyText()
{
    // No length limit here: a key of the wrong length must reach the reader,
    // which says what is wrong, instead of quietly giving way to the built-in one.
    const char* value = std::getenv("LILYFLING_SCORE_KEY");
    return value && *value ? value : LILYFLING_DEFAULT_SCORE_KEY;
}
