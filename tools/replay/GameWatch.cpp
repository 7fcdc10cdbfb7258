/*
 * Follows a running game by polling the engine's state each time Look is called. A change of
 * current scene closes any game in progress and opens a new GameSeen on entering the Game scene.
 * When Game gives way to Exit, the game's end values are recorded. While in Game, LookAtGame
 * follows the ten frogs' state changes round by round and counts birds starting to fall; at a
 * round's end, EndRound turns each frog's history into a fate string through Fate. On the Exit
 * scene, the registration button's callback is swapped for one that records the address, reached
 * through a global pointer to the latest watch.
 */
#include "tools/replay/GameWatch.h"

#include <cstdio>
#include <cstring>

#include "scenes/Game.h"
#include "scenes/Scenes.h"
#include "base/StringHelpers.h"
#include "sprites/Sprite.h"
#include "sprites/SpriteGroup.h"
#include "stage/Scene.h"
#include "stage/Stage.h"

namespace {

// The swapped-in button callback is a plain function with no context, so it finds the watch
// through this pointer, which the most recently constructed watch sets.
GameWatch* gWatch = nullptr;

// Stands in for the end screen's registration: the same button rule and
// address, noted instead of opened in a browser.
void NoteRegistration(TScene*, TGraphicSprite* button)
{
    if (!ButtonActs(button)) return;
    char address[kScoreAddressSize];
    BuildScoreAddress(address, sizeof address);
    if (gWatch) gWatch->registrations.push_back(address);
}

// Linear search by SameName; the first match wins and null means no such sprite.
TGraphicSprite* FindIn(TScene* scene, const char* name)
{
    for (int i = 0; i < scene->SpriteCount; ++i)
        if (SameName(scene->Sprites[i]->Name, name)) return scene->Sprites[i];
    return nullptr;
}

}  // namespace

GameWatch::GameWatch() { gWatch = this; }

// Clears the pointer only while it still names this watch, so destroying an older watch leaves a
// newer one hooked.
GameWatch::~GameWatch()
{
    if (gWatch == this) gWatch = nullptr;
}

void GameWatch::Look()
{
    TStage* stage = EngineStage();
    TScene* scene = stage ? stage->CurrentScene : nullptr;
    // Scenes are compared by pointer, so a switch to a null scene (no stage) also counts as a
    // change and closes the game.
    if (scene != scene_) {
        const bool fromGame = inGame_;
        // The running game must be closed before scene_ moves on, so its last round's fates land
        // in that game's record.
        if (inGame_) EndGame();
        // Only a direct Game-to-Exit switch yields an end-screen entry; its values are read from
        // the game's globals at the first look after the switch.
        if (fromGame && scene && SameName(scene->Name, "Exit"))
            endScreens.push_back(EndScreenSeen{Score, Round, GameStamp, CheatMark});
        scene_ = scene;
        if (scene) scenes.push_back(scene->Name);
        // Each entry into Game, from any scene, starts a fresh GameSeen with round tracking and
        // bird states reset.
        inGame_ = scene && SameName(scene->Name, "Game");
        if (inGame_) {
            games.push_back(GameSeen{});
            round_ = 0;
            for (int32_t& s : birdStates_) s = BirdState::Resting;
        }
    }
    if (!scene) return;
    if (SameName(scene->Name, "Exit")) {
        TGraphicSprite* button = FindIn(scene, "BigRedButton");
        // Checked at every look on Exit, but the comparison makes the swap happen only while
        // RegisterScore is the installed callback.
        if (button && button->ClickCallback == &RegisterScore) button->ClickCallback = &NoteRegistration;
    }
    if (inGame_) LookAtGame();
}

void GameWatch::LookAtGame()
{
    // Until the frog, icon and bird groups exist with at least ten frogs, nothing is tracked and
    // the game's values are not refreshed.
    if (!FrogGroup || FrogGroup->Count < 10 || !FrogIconGroup || !BirdGroup) return;
    // A change of Round commits the previous round, if any (round_ 0 means none yet), and clears
    // the frog tracks; for example, Round going from 1 to 2 stores round 1's fates.
    if (Round != round_) {
        if (round_ > 0) EndRound();
        round_ = Round;
        for (FrogTrack& f : frogs_) f = FrogTrack{};
    }
    GameSeen& game = games.back();
    for (int i = 0; i < 10; ++i) {
        const TGraphicSprite* frog = FrogGroup->Members[i];
        FrogTrack& track = frogs_[i];
        const int32_t state = frog->UserState;
        // An empty track counts as Waiting, so only changes away from waiting are recorded.
        const int32_t last = track.states.empty() ? FrogState::Waiting : track.states.back();
        if (state != last) {
            track.states.push_back(state);
            // Whether a landing was a bull's-eye is read from the frog's icon at the moment it
            // reaches the target.
            if (state == FrogState::OnTarget)
                track.bullsEye = FrogIconGroup->Members[i]->CurrentCast == IconFrame::BullsEye;
        }
        // A frog only counts as launched once it is Flying and actually moving; until then an
        // unfinished round reports it as "catapult".
        if (state == FrogState::Flying && frog->Moving) track.launched = true;
        // A bird hides the frog it takes in the air, which keeps its state.
        if (state == FrogState::Flying && !frog->Visible && FrogIconGroup->Members[i]->CurrentCast == IconFrame::Lost)
            track.takenByBird = true;
    }
    for (int i = 0; i < BirdGroup->Count && i < 5; ++i) {
        const int32_t state = BirdGroup->Members[i]->UserState;
        // Counts the step into Falling, not every look while a bird keeps falling.
        if (state == BirdState::Falling && birdStates_[i] != BirdState::Falling) ++game.birdsStruck;
        birdStates_[i] = state;
    }
    // Refreshed at every look, so the last look before leaving Game holds the game's final values.
    game.score = Score;
    game.round = Round;
    game.gameStamp = GameStamp;
    game.cheatMark = CheatMark;
}

// Walks the states in order and adds each kind of part once, so Splashing then TreadingWater gives
// "water", and Impaled then Bitten gives "spike+gator"; "bird" always comes last.
std::string GameWatch::Fate(const FrogTrack& frog)
{
    std::string fate;
    const auto add = [&fate](const char* part) {
        if (fate.find(part) != std::string::npos) return;
        if (!fate.empty()) fate += "+";
        fate += part;
    };
    for (int32_t state : frog.states) {
        switch (state) {
        case FrogState::Impaled: add("spike"); break;
        case FrogState::SlidingDown: add("wall"); break;
        case FrogState::OnTarget: add(frog.bullsEye ? "100" : "25"); break;
        case FrogState::Splashing:
        case FrogState::TreadingWater:
        case FrogState::LeftAlone: add("water"); break;
        case FrogState::BeingEaten:
        case FrogState::Eaten: add("fish"); break;
        case FrogState::Bitten: add("gator"); break;
        default: break;
        }
    }
    if (frog.takenByBird) add("bird");
    if (!fate.empty()) return fate;
    // With no part at all: "-" if the frog never left waiting, otherwise "flying" or "catapult"
    // depending on whether it was launched.
    if (frog.states.empty()) return "-";
    return frog.launched ? "flying" : "catapult";
}

// Resets round_ to 0 so that a later EndGame or Finish does not commit the same round twice.
void GameWatch::EndRound()
{
    RoundSeen seen;
    seen.round = round_;
    for (const FrogTrack& frog : frogs_) {
        seen.fates.push_back(Fate(frog));
        if (frog.bullsEye) ++seen.bullsEyes;
    }
    games.back().rounds.push_back(seen);
    round_ = 0;
}

void GameWatch::EndGame()
{
    if (round_ > 0) EndRound();
    if (!games.empty()) games.back().over = true;
    inGame_ = false;
}

// Unlike EndGame, this leaves the game's over flag unset, so a replay that stops mid-game reports
// it as "(in play)".
void GameWatch::Finish()
{
    if (inGame_) {
        if (round_ > 0) EndRound();
        inGame_ = false;
    }
}

std::string JoinFates(const std::vector<std::string>& fates)
{
    std::string line;
    for (const std::string& fate : fates) line += (line.empty() ? "" : " ") + fate;
    return line;
}

// Emits the scenes line first, then each game's round lines followed by its summary, then the
// registrations; lines longer than the 256-byte buffer are cut short by snprintf.
std::vector<std::string> GameWatch::Report() const
{
    std::vector<std::string> lines;
    std::string visited = "scenes:";
    for (const std::string& name : scenes) visited += " " + name;
    lines.push_back(visited);
    char text[256];
    for (size_t g = 0; g < games.size(); ++g) {
        const GameSeen& game = games[g];
        for (const RoundSeen& round : game.rounds) {
            std::snprintf(text, sizeof text, "game %zu round %d: ", g + 1, round.round);
            lines.push_back(text + JoinFates(round.fates));
        }
        std::snprintf(text, sizeof text,
                      "game %zu: score %d, round %d, GameStamp %d, CheatMark %d, birds struck %d%s", g + 1, game.score,
                      game.round, game.gameStamp, game.cheatMark ? 1 : 0, game.birdsStruck,
                      game.over ? "" : " (in play)");
        lines.push_back(text);
    }
    for (const std::string& address : registrations) lines.push_back("registration: " + address);
    return lines;
}
