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

// The high-score table: rank, name, score, round and date of each entry.
// Entries with the same score share a rank.
std::string TablePage(const std::vector<ScoreEntry>& best);

// The score of the game and the form for the player's name. `problem` (may
// be empty) says what was wrong with the name sent before, which is shown
// again in the field.
std::string NamePage(const Registration& game, const std::string& problem, const std::string& name);

// After a registration: where the entry stands (`rank` counts from 1; 0
// when unknown; past kRankCountCap it is "below"; not used for an unranked
// entry).
std::string SavedPage(const ScoreEntry& entry, int64_t rank);
// A game that is stored already, and where it stands (as above).
std::string AlreadySavedPage(const ScoreEntry& entry, int64_t rank);

// A refusal or failure: a title and a sentence for the player.
std::string ErrorPage(const std::string& title, const std::string& message);
