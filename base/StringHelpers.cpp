#include "base/StringHelpers.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <strings.h>

char* BoundedCopy(char* destination, const char* source, size_t n)
{
    std::strncpy(destination, source, n);
    destination[n] = '\0';
    return destination;
}

int MatchPattern(const char* pattern, const char* name)
{
    // Names live in zero-filled buffers, so once the name has ended it reads as
    // zeros; the pattern is walked up to and including its own terminator.
    bool nameEnded = false;
    for (size_t i = 0;; ++i) {
        signed char p = static_cast<signed char>(pattern[i]);
        signed char n = nameEnded ? 0 : static_cast<signed char>(name[i]);
        if (n == 0) nameEnded = true;
        if (p != '?' && p != n) return p < n ? -1 : 1;
        if (p == 0) return 0;
    }
}

void FormatDigits(char* buffer, int value, int count, bool suppressLeadingZeros)
{
    // Past 10 places a 32-bit divisor would overflow (and could wrap to 0);
    // 64 bits carry 19 places, and any place above those is a leading zero.
    constexpr int kWidePlaces = 19;
    int64_t divisor = 1;
    for (int i = 1; i < count && i < kWidePlaces; ++i) divisor *= 10;
    int64_t rest = value;
    int written = 0;
    for (int place = 0; place < count; ++place) {
        bool aboveWide = count - place > kWidePlaces;
        int64_t digit = aboveWide ? 0 : rest / divisor;
        if (digit > 9) digit = 9;
        if (!aboveWide) {
            rest %= divisor;
            divisor /= 10;
        }
        bool last = place == count - 1;
        if (suppressLeadingZeros && written == 0 && digit == 0 && !last) continue;
        buffer[written++] = static_cast<char>('0' + digit);
    }
    buffer[written] = '\0';
}

void IncrementDigitSuffix(char* text)
{
    size_t len = std::strlen(text);
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (len == 0 || !isDigit(text[len - 1])) {
        text[len] = '1';
        text[len + 1] = '\0';
        return;
    }
    if (text[len - 1] != '9') {
        ++text[len - 1];
        return;
    }
    text[len - 1] = '0';
    if (len >= 2) ++text[len - 2];
}

void TagFileName(char* buffer, const char* name, char letter1, char letter2)
{
    char tag[4] = {'R', letter1, letter2, '\0'};
    size_t tagLength = std::strlen(tag);
    const char* dot = std::strchr(name, '.');
    if (!dot) {
        // Every packed picture has an extension; a name without one gets the tag appended.
        std::snprintf(buffer, 128, "%s%s", name, tag);
        return;
    }
    size_t prefixLength = static_cast<size_t>(dot - name);
    size_t nameLength = std::strlen(name);
    if (nameLength >= 128 - tagLength) prefixLength = prefixLength > tagLength ? prefixLength - tagLength : 0;
    std::snprintf(buffer, 128, "%.*s%s%s", static_cast<int>(prefixLength), name, tag, dot);
}

bool SameName(const char* a, const char* b) { return strcasecmp(a, b) == 0; }
