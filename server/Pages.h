#pragma once
// The server's HTML: plain pages with their style sheet inside, readable on a
// phone and needing no script. Every value from a player or the table goes
// through HtmlEscape before it reaches a page.
#include "server/Registration.h"
#include "server/ScoreStore.h"

#include <string>
#include <string_view>
#include <vector>

constexpr int kTableSize = 100;

std::string HtmlEscape(std::string_view text);

// Where the table's watch link of a proved entry leads: the recording of
// its game, which `lilyfling --replay` plays. (Once the browser can play a
// recording, this becomes the address of its player page.)
std::string WatchLink(const std::string& proofId);

// The high-score table: rank, name, score, round and date of each proved
// entry, with a link to watch its game; entries with the same score share a
// rank. Below it, when `unproved` has any, the scores not proved (yet),
// apart and without ranks; and how many games are being replayed.
std::string TablePage(const std::vector<ScoreEntry>& proved, const std::vector<ScoreEntry>& unproved,
                      int64_t checking);

// What the name form says about the proof of the game.
enum class ProofNote {
    Proved,      // replayed to this very score
    Pending,     // waits for its replay
    NoProof,     // the game sent none
    OtherRules,  // played by a version of the game this server cannot replay (`detail` says which)
};

// The score of the game and the form for the player's name. `problem` (may
// be empty) says what was wrong with the name sent before, which is shown
// again in the field. The form carries the game's proof on.
std::string NamePage(const Registration& game, const std::string& problem, const std::string& name, ProofNote note,
                     const std::string& detail = "");

// After a registration: where the entry stands (`rank` counts from 1 among
// the proved scores, or for a score not proved among those; 0 when
// unknown; past kRankCountCap it is "below"; not used for an unranked entry
// or one being checked).
std::string SavedPage(const ScoreEntry& entry, int64_t rank);
// A game that is stored already, and where it stands (as above).
std::string AlreadySavedPage(const ScoreEntry& entry, int64_t rank);

// A refusal or failure: a title and a sentence for the player.
std::string ErrorPage(const std::string& title, const std::string& message);
