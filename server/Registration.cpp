/*
 * Reads and checks the fields of the registration address and of the name form. ParseFormFields
 * turns a urlencoded body into a multimap. FindOne requires each field to appear exactly once, and
 * ReadNumber bounds each number. ReadRegistration puts these together and compares the check
 * values with ones recomputed under the server's key. ReadPlayerName walks the trimmed name one
 * code point at a time with NextCodePoint, refusing malformed UTF-8 and unprintable characters and
 * requiring at least one visible character. Each refusal comes back as an HTTP status and a
 * sentence for the player, and `out` or `name` is written only when every check passes.
 */
#include "server/Registration.h"

#include "score/Proof.h"

#include "server/Parse.h"

#include <cstdio>

namespace {

// Repeated is kept apart from Found because the multimap keeps every copy of a field sent twice,
// and such a field is refused rather than having one copy picked.
enum class Lookup { Found, Missing, Repeated };

// Sets *value only on Found; it then points into `fields`, so it stays valid only while that map
// lives unchanged.
Lookup FindOne(const FieldMap& fields, const char* key, const std::string** value)
{
    auto [first, last] = fields.equal_range(key);
    if (first == last) return Lookup::Missing;
    if (std::next(first) != last) return Lookup::Repeated;
    *value = &first->second;
    return Lookup::Found;
}

// Fills the one %s in `format` with the field's name; snprintf cuts off anything past 159 bytes,
// and the fixed keys and sentences used here are far shorter.
std::string Sentence(const char* format, const char* field)
{
    char text[160];
    std::snprintf(text, sizeof text, format, field);
    return text;
}

// Reads one number field of the address. `allowUnchecked` lets "-1" through
// (stored as -1) for the two check values.
int ReadNumber(const FieldMap& fields, const char* key, int32_t low, int32_t high, bool allowUnchecked,
               int32_t* out, std::string* problem)
{
    const std::string* text = nullptr;
    switch (FindOne(fields, key, &text)) {
    case Lookup::Missing: *problem = Sentence("The address has no %s value.", key); return 400;
    case Lookup::Repeated: *problem = Sentence("The address gives %s more than once.", key); return 400;
    case Lookup::Found: break;
    }
    // Only the exact text "-1" counts as unchecked; any other value goes through the plain-number
    // reading below.
    if (allowUnchecked && *text == "-1") {
        *out = -1;
        return 200;
    }
    uint64_t value = 0;
    // `high` is handed to the reader as its limit, while `low` is checked afterwards; for key1,
    // whose low is 1, "0" reads fine and is then refused as out of range.
    switch (ReadPlainNumber(*text, static_cast<uint64_t>(high), &value)) {
    case NumberRead::Ok: break;
    case NumberRead::NotANumber: *problem = Sentence("The %s value is not a whole number.", key); return 400;
    // The game writes numbers plainly: a leading zero means the address was
    // made by something else.
    case NumberRead::LeadingZero: *problem = Sentence("The %s value starts with a zero.", key); return 400;
    case NumberRead::TooLarge: *problem = Sentence("The %s value is out of range.", key); return 400;
    }
    if (value < static_cast<uint64_t>(low)) {
        *problem = Sentence("The %s value is out of range.", key);
        return 400;
    }
    *out = static_cast<int32_t>(value);
    return 200;
}

// Decodes the UTF-8 sequence that starts at `at`, which is inside the text;
// -1 when it is malformed (overlong forms, surrogates and values past
// U+10FFFF included).
int32_t NextCodePoint(const std::string& text, size_t* at)
{
    // Precondition: *at < text.size(). *at moves past every byte read, even when -1 is returned,
    // so a caller's loop always advances by at least one byte.
    unsigned char lead = static_cast<unsigned char>(text[(*at)++]);
    if (lead < 0x80) return lead;
    int extra;
    int32_t code, minimum;
    // The lead's high bits give the number of continuation bytes and the smallest value that
    // length may carry. Bytes C3 A9 give 3, then (3 << 6) | 0x29 = 0xE9, which is at least 0x80
    // and passes. Bytes C1 81 give 0x41, which is below 0x80, an overlong form, and give -1.
    if ((lead & 0xE0) == 0xC0) extra = 1, code = lead & 0x1F, minimum = 0x80;
    else if ((lead & 0xF0) == 0xE0) extra = 2, code = lead & 0x0F, minimum = 0x800;
    else if ((lead & 0xF8) == 0xF0) extra = 3, code = lead & 0x07, minimum = 0x10000;
    else return -1;
    for (; extra > 0; --extra) {
        if (*at >= text.size()) return -1;
        unsigned char next = static_cast<unsigned char>(text[(*at)++]);
        if ((next & 0xC0) != 0x80) return -1;
        code = (code << 6) | (next & 0x3F);
    }
    // Checked only after all the bytes are joined: values below the length's minimum, past the
    // last code point, or in the surrogate range are refused.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return -1;
    return code;
}

// Control characters, and the invisible marks that turn or hide the text
// around them, have no place in a name on the table.
bool Printable(int32_t code)
{
    if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) return false;
    if ((code >= 0x200B && code <= 0x200F) || (code >= 0x2028 && code <= 0x202E)) return false;
    if ((code >= 0x2060 && code <= 0x206F) || code == 0xFEFF) return false;
    if (code == 0x061C || code == 0x180E) return false;  // the Arabic letter mark, the Mongolian vowel separator
    return true;
}

// Blanks of every width, the fillers that stand for an empty letter or
// Braille cell, and the marks that only change the character before them:
// a name made of these alone shows as nothing on the table.
bool Invisible(int32_t code)
{
    if (code == 0x20 || code == 0xA0 || code == 0xAD || code == 0x034F || code == 0x1680) return true;
    if ((code >= 0x2000 && code <= 0x200A) || code == 0x202F || code == 0x205F || code == 0x3000) return true;
    if (code == 0x115F || code == 0x1160 || code == 0x3164 || code == 0xFFA0 || code == 0x2800) return true;
    if ((code >= 0x0300 && code <= 0x036F) || (code >= 0x1AB0 && code <= 0x1AFF) ||
        (code >= 0x1DC0 && code <= 0x1DFF) || (code >= 0x20D0 && code <= 0x20FF) ||
        (code >= 0xFE20 && code <= 0xFE2F)) {
        return true;
    }
    if ((code >= 0xFE00 && code <= 0xFE0F) || (code >= 0xE0000 && code <= 0xE0FFF)) return true;
    return false;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A '%' is decoded only when two hex digits follow it, so a trailing "%4" stays as the two bytes
// '%' and '4'. The decoded bytes need not be valid UTF-8; ReadPlayerName checks that later.
std::string DecodeFormText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
            out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

// Empty pieces, such as the one in "a=1&&b=2", are skipped. A field without '=' gets an empty
// value, and names are decoded like values. Every field is kept, so a name sent twice stays twice
// in the map for FindOne to refuse.
FieldMap ParseFormFields(std::string_view body)
{
    FieldMap fields;
    while (!body.empty()) {
        size_t end = body.find('&');
        std::string_view field = body.substr(0, end);
        body = end == std::string_view::npos ? std::string_view() : body.substr(end + 1);
        if (field.empty()) continue;
        size_t equals = field.find('=');
        std::string_view name = field.substr(0, equals);
        std::string_view value = equals == std::string_view::npos ? std::string_view() : field.substr(equals + 1);
        fields.emplace(DecodeFormText(name), DecodeFormText(value));
    }
    return fields;
}

// The game field is checked first, then the numbers in a fixed order (score, key1, key2, round,
// roundkey), so the first bad one decides the status and the sentence. The proof field comes after
// them.
int ReadRegistration(const FieldMap& fields, const ScoreKey& key, Registration* out, std::string* problem)
{
    const std::string* game = nullptr;
    switch (FindOne(fields, "game", &game)) {
    case Lookup::Missing: *problem = "The address names no game."; return 400;
    case Lookup::Repeated: *problem = "The address names the game more than once."; return 400;
    case Lookup::Found: break;
    }
    if (*game != kGameIdentifier) {
        *problem = "This server keeps the scores of Lilyfling only; the address names another game.";
        return 400;
    }
    Registration r;
    int status;
    if ((status = ReadNumber(fields, "score", 0, kMaxNumber, false, &r.score, problem)) != 200 ||
        (status = ReadNumber(fields, "key1", 1, kMaxStamp, false, &r.stamp, problem)) != 200 ||
        (status = ReadNumber(fields, "key2", 0, kMaxCheck, true, &r.scoreCheck, problem)) != 200 ||
        (status = ReadNumber(fields, "round", 1, kMaxNumber, false, &r.round, problem)) != 200 ||
        (status = ReadNumber(fields, "roundkey", 0, kMaxCheck, true, &r.roundCheck, problem)) != 200) {
        return status;
    }
    if ((status = ReadProofField(fields, &r.proof, problem)) != 200) return status;
    // Only when both checks are -1 is the entry unranked; a single -1 is compared with ScoreCheck
    // like any other value.
    if (r.scoreCheck == -1 && r.roundCheck == -1) {
        // The game could not vouch for this score (a helper was used): it may
        // be kept, but never ranked.
        r.ranked = false;
    } else if (r.scoreCheck != ScoreCheck(r.score, r.stamp, key) || r.roundCheck != ScoreCheck(r.round, r.stamp, key)) {
        *problem = "The check values do not belong to this score and round.";
        return 403;
    }
    *out = r;
    return 200;
}

int ReadProofField(const FieldMap& fields, std::string* id, std::string* problem)
{
    const std::string* value = nullptr;
    switch (FindOne(fields, "proof", &value)) {
    case Lookup::Missing: id->clear(); return 200;
    case Lookup::Repeated: *problem = "The address names more than one proof."; return 400;
    case Lookup::Found: break;
    }
    if (!IsProofId(*value)) {
        *problem = "The proof the address names is not a proof's id (64 lowercase hexadecimal digits).";
        return 400;
    }
    *id = *value;
    return 200;
}

bool ReadPlayerName(const FieldMap& fields, std::string* name, std::string* problem)
{
    const std::string* raw = nullptr;
    switch (FindOne(fields, "name", &raw)) {
    case Lookup::Missing: *problem = "Please enter a name."; return false;
    case Lookup::Repeated: *problem = "The form gives the name more than once."; return false;
    case Lookup::Found: break;
    }
    // Only the ASCII blank is trimmed, and only at the two ends; other blanks stay and count as
    // characters. For example, "  Ann  " becomes "Ann", three characters.
    size_t begin = raw->find_first_not_of(' ');
    size_t end = raw->find_last_not_of(' ');
    std::string trimmed = begin == std::string::npos ? "" : raw->substr(begin, end - begin + 1);
    int characters = 0;
    bool visible = false;
    // `characters` counts code points, not bytes, so a two-byte letter counts once. The first
    // malformed or unprintable code point ends the reading before the length is looked at.
    for (size_t at = 0; at < trimmed.size(); ++characters) {
        int32_t code = NextCodePoint(trimmed, &at);
        if (code < 0 || !Printable(code)) {
            *problem = "A name may hold letters, digits, blanks and signs, but no control characters.";
            return false;
        }
        visible = visible || !Invisible(code);
    }
    // The checks run in the order empty, invisible, too long. A name of only ASCII blanks is
    // trimmed to nothing and gets "Please enter a name.", while 21 letters are refused for their
    // length.
    if (characters == 0) {
        *problem = "Please enter a name.";
        return false;
    }
    if (!visible) {
        *problem = "A name needs at least one letter, digit or sign that can be seen.";
        return false;
    }
    if (characters > kMaxNameCharacters) {
        *problem = "A name has at most 20 characters.";
        return false;
    }
    *name = trimmed;
    return true;
}
