#pragma once
// The two small grammars every part of the server reads by the same rule:
// plain decimal numbers (the fields of a registration, Content-Length, a
// port, a count of minutes) and host[:port] (the Host header, --listen).
#include <cstdint>
#include <string>
#include <string_view>

enum class NumberRead {
    Ok,
    NotANumber,   // empty, a sign, a blank, a letter...
    LeadingZero,  // "0" itself is a number; "05" is not
    TooLarge,     // digits only, but above the highest value allowed
};

// Reads `text` as a whole decimal number from 0 to `high`: digits only, no
// sign, no blanks and no leading zero, as every client this server serves
// writes its numbers.
NumberRead ReadPlainNumber(std::string_view text, uint64_t high, uint64_t* out);

// Splits "name", "name:port", "[v6 address]" or "[v6 address]:port" into the
// name (brackets dropped, case kept) and the port, -1 when none is given. A
// port is a plain number up to 65535. False when malformed: an empty name, a
// colon outside brackets other than the one before the port, anything after
// the closing bracket but ":port".
bool SplitHostPort(std::string_view text, std::string* name, int* port);
