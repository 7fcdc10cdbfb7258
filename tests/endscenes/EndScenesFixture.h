#pragma once
// The pages after a game, on the Game scene's fixture (real start-up with the
// packed data, a seeded generator, the virtual clock, sounds by name): the
// end screen entered as a finished game enters it, the About and crew pages
// called from it, and a stand-in xdg-open first on PATH that records the
// addresses the browser would get.
#include <string>
#include <utility>
#include <vector>

#include "tests/game/PlayFixture.h"
#include "tests/web/LaunchFixture.h"

class TButtonSprite;

// The pieces of a registration address after its '?': (key, value) in order.
using Pieces = std::vector<std::pair<std::string, std::string>>;
// The build setting's score server: this account's own lilyfling-scores.
std::string RegistrationBase();

// The address cut at '?' and '&' into its base and its pieces.
Pieces Split(const std::string& address, std::string& base);
Pieces Expected(const std::string& score, const std::string& stamp, const std::string& key2,
                const std::string& round, const std::string& roundkey);

class EndScenesTest : public PlayTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Start-up, then the end screen as a game that ended with these values
    // starts it.
    void StartEndScreen(int32_t score, int32_t round, int32_t stamp, bool cheat = false);
    // Asks for the scene as the scenes do, and steps until it has started.
    void GoTo(const char* name);
    void Call(const char* name);

    TButtonSprite* Button(const char* name) const;
    // A click on the sprite, and the 40 ms in which a frame takes it.
    void ClickOn(const char* name);
    void PointAt(const char* name);
    void PointAway();

    // The names of the sounds started since the last call.
    std::vector<std::string> NewSounds();
    // The sound manager's requests: the one playing, then those waiting.
    std::vector<std::string> SoundQueue() const;

    // The arguments of the next stand-in xdg-open run (waits for it).
    std::vector<std::string> NextBrowserArguments();
    // Clicks the register button; the pieces of the one address xdg-open got.
    Pieces Register(std::string& base);

    LaunchSandbox sandbox;

private:
    size_t soundMark_ = 0;
};
