/*
 * Reads plain decimal numbers and host[:port] text. SplitHostPort reads its port through
 * ReadPlainNumber, so both follow the same number rule.
 */
#include "server/Parse.h"

#include <charconv>

NumberRead ReadPlainNumber(std::string_view text, uint64_t high, uint64_t* out)
{
    // Refusing any non-digit first keeps signs and blanks away from from_chars, so "+5", " 5" and
    // "-1" are NotANumber.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return NumberRead::NotANumber;
    }
    if (text.size() > 1 && text[0] == '0') return NumberRead::LeadingZero;
    uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Too many digits overflow uint64_t and count as TooLarge, the same as a value above `high`:
    // "70000" with high 65535 is TooLarge. `out` is written only on Ok.
    if (error == std::errc::result_out_of_range || value > high) return NumberRead::TooLarge;
    if (error != std::errc() || end != text.data() + text.size()) return NumberRead::NotANumber;
    *out = value;
    return NumberRead::Ok;
}

bool SplitHostPort(std::string_view text, std::string* name, int* port)
{
    std::string_view host, rest;
    // "[::1]:8650" gives host "::1" and rest ":8650". Without brackets the first colon splits the
    // text, so "a:b:c" leaves ":b:c", whose number fails.
    if (!text.empty() && text[0] == '[') {
        size_t close = text.find(']');
        if (close == std::string_view::npos) return false;
        host = text.substr(1, close - 1);
        rest = text.substr(close + 1);
    } else {
        size_t colon = text.find(':');
        host = text.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : text.substr(colon);
    }
    if (host.empty()) return false;
    int found = -1;
    if (!rest.empty()) {
        uint64_t value = 0;
        // "host:" fails on its empty port, and so does any text after the bracket that does not
        // start with a colon. Port 0 passes.
        if (rest[0] != ':' || ReadPlainNumber(rest.substr(1), 65535, &value) != NumberRead::Ok) return false;
        found = static_cast<int>(value);
    }
    name->assign(host);
    *port = found;
    return true;
}
