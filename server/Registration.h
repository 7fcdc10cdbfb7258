#pragma once
// The registration address the game opens at the end of a game, and the name
// form that follows it: reading and checking every field. Nothing here knows
// about HTTP or storage; a refusal comes back as the HTTP status to answer
// with and a sentence for the player.
#include "score/ScoreCheck.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

// Query or form fields by name, as the HTTP layer decoded them.
using FieldMap = std::multimap<std::string, std::string>;

constexpr const char* kRegistrationPath = "/pages/scores/setscore.cfm";
constexpr const char* kGameIdentifier = "lilyheave";
constexpr int32_t kMaxNumber = 999999999;  // the game writes at most nine digits
constexpr int32_t kMaxStamp = 999999;
constexpr int32_t kMaxCheck = 999999;
constexpr int kMaxNameCharacters = 20;

struct Registration {
    int32_t score = 0;
    int32_t round = 0;
    int32_t stamp = 0;
    bool ranked = true;  // false when the game sent "-1" for both checks
    int32_t scoreCheck = -1;
    int32_t roundCheck = -1;
    std::string proof;   // the id of the proof the game sent, or empty (score/Proof.h)
};

// Splits an application/x-www-form-urlencoded body into its fields: '&'
// between fields, '=' between name and value, '+' for a blank and %XX for any
// byte. A '%' not followed by two hex digits stands for itself.
FieldMap ParseFormFields(std::string_view body);

// Fills `out` from game, score, key1, key2, round and roundkey, the checks
// computed with `key`, and the optional proof. Returns 200, or 400 (unknown
// game, a field missing, repeated, not a number or out of range, a proof
// that is no proof's id) or 403 (check values that do not match) with
// `problem` set.
int ReadRegistration(const FieldMap& fields, const ScoreKey& key, Registration* out, std::string* problem);

// The proof's id from the field "proof": 200 with an empty id when there is
// none, 400 when it is repeated or not 64 lowercase hexadecimal digits.
int ReadProofField(const FieldMap& fields, std::string* id, std::string* problem);

// The player's name from the field "name": surrounding blanks dropped, then 1
// to kMaxNameCharacters printable characters of valid UTF-8. False with
// `problem` set otherwise.
bool ReadPlayerName(const FieldMap& fields, std::string* name, std::string* problem);
