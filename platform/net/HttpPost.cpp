/*
 * Performs one blocking POST through a libcurl easy handle and fills a caller-owned answer, which
 * is reset first. The library is initialised once per process. Two callbacks share a Received
 * context: one collects the body up to a size cap, the other picks out a Retry-After header.
 * Failures set a one-line problem and return false; any status that arrives counts as an answer.
 */
#include "platform/net/HttpPost.h"

#include <curl/curl.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

std::once_flag gCurlReady;
// Written only inside call_once, so each reader after call_once sees the final value.
bool gCurlUsable = false;

struct Received {
    std::string* body;
    size_t largest;
    int* retryAfter;
    bool tooLarge = false;
};

size_t TakeBody(char* data, size_t size, size_t count, void* context)
{
    auto* received = static_cast<Received*>(context);
    const size_t bytes = size * count;
    // For example, with a cap of 1000 and 900 bytes held, a 200-byte chunk makes 1100, so 0 is
    // returned. libcurl then aborts with a write error, and tooLarge lets HttpPost report the size
    // instead.
    if (received->body->size() + bytes > received->largest) {
        received->tooLarge = true;
        return 0;  // ends the transfer
    }
    received->body->append(data, bytes);
    return bytes;
}

size_t TakeHeader(char* data, size_t size, size_t count, void* context)
{
    auto* received = static_cast<Received*>(context);
    const size_t bytes = size * count;
    constexpr const char* kName = "retry-after:";
    const size_t nameLength = std::strlen(kName);
    // The match ignores case, and bytes > nameLength leaves a value to read. Only the seconds form
    // is taken: an HTTP date starts with a letter and is ignored. Values are capped at 86400, and
    // a later header overwrites an earlier one.
    if (bytes > nameLength && strncasecmp(data, kName, nameLength) == 0) {
        std::string value(data + nameLength, bytes - nameLength);
        const size_t first = value.find_first_not_of(" \t");
        if (first != std::string::npos && value[first] >= '0' && value[first] <= '9') {
            const long seconds = std::strtol(value.c_str() + first, nullptr, 10);
            *received->retryAfter = seconds > 86400 ? 86400 : static_cast<int>(seconds);
        }
    }
    // Returning anything other than bytes would make libcurl abort the transfer.
    return bytes;
}

}  // namespace

bool HttpPost(const std::string& url, const char* contentType, const std::string& body, int timeoutMs,
              size_t largestAnswer, HttpPostAnswer* answer)
{
    *answer = HttpPostAnswer{};
    // Once for the process, before any thread uses libcurl.
    std::call_once(gCurlReady, [] { gCurlUsable = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    if (!gCurlUsable) {
        answer->problem = "libcurl could not be started";
        return false;
    }
    CURL* curl = curl_easy_init();
    if (!curl) {
        answer->problem = "libcurl could not be started";
        return false;
    }
    char error[CURL_ERROR_SIZE] = "";
    Received received{&answer->body, largestAnswer, &answer->retryAfter};
    curl_slist* headers = nullptr;
    const std::string type = std::string("Content-Type: ") + contentType;
    headers = curl_slist_append(headers, type.c_str());
    // The answer comes whole at once; no round trip for a "100 Continue".
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // Off the main thread: no signals for timeouts.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // The connect limit and the total limit are the same, so connecting may use the whole budget.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeoutMs));
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // libcurl does not copy POSTFIELDS; it reads the caller's string in place during
    // curl_easy_perform, which returns before HttpPost does.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &TakeBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &TakeHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &received);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "lilyfling");
    const CURLcode code = curl_easy_perform(curl);
    // Read even when the transfer failed, so status shows whether any answer line came (0 if not).
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer->status);
    // The header list is freed only after the transfer, because libcurl uses it while sending.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    // Checked before the curl code, because an oversized body also leaves the transfer failed.
    if (received.tooLarge) {
        answer->problem = "the answer was larger than " + std::to_string(largestAnswer) + " bytes";
        return false;
    }
    if (code != CURLE_OK) {
        // The error buffer is more specific when libcurl filled it; otherwise the generic text for
        // the code is used.
        answer->problem = error[0] ? error : curl_easy_strerror(code);
        return false;
    }
    return true;
}
