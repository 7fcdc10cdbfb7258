#pragma once
// The real start-up on the headless platform with the real packed data, then
// the end screen, the About page and the crew page entered as the game enters
// them. A stand-in xdg-open first on PATH records the addresses the browser
// would get.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/Headless.h"
#include "tests/support/Fatal.h"
#include "tests/web/LaunchFixture.h"

class TScene;
class TGraphicSprite;
class TButtonSprite;
class TForm1;

class EndScenesTest : public LaunchTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs start-up and its first step (the intro starts).
    void StartUp(int screenWidth = 1024, int screenHeight = 768);
    // Start-up, then the end screen as a finished game starts it.
    void StartEndScreen(int32_t score, int32_t round, int32_t stamp, bool cheat = false);
    // Requests `name` the way the scenes do and runs the step that starts it.
    void GoTo(const char* name);
    void Call(const char* name);

    void Step();
    // Steps every `stepMs` until `ms` later on the virtual clock.
    void Run(uint32_t ms, uint32_t stepMs = 1);
    // Steps until `done` holds, at most `limitMs`; false when it never did.
    template <typename Condition>
    bool RunUntil(Condition done, uint32_t limitMs = 20000)
    {
        for (uint32_t t = 0; t < limitMs; ++t) {
            if (done()) return true;
            platform.clock.Advance(1);
            Step();
        }
        return done();
    }

    TScene* Current() const;
    std::string CurrentName() const;
    TGraphicSprite* Sprite(const char* name) const;
    TButtonSprite* Button(const char* name) const;

    // The middle of a sprite's picture in window coordinates.
    void WindowCentre(const char* name, int& x, int& y) const;
    void ClickOn(const char* name);
    void PointAt(const char* name);
    void PointAway();
    void PressKey(uint16_t key);

    // Whether a text sprite shows exactly `text` as its own cast would draw it.
    bool ShowsText(const char* sprite, const char* text) const;

    // The packed sound names of everything written to the audio device since
    // the last call (one per play, in order).
    std::vector<std::string> NewSounds();
    // The names of the sound manager's requests: the one playing, then those
    // waiting.
    std::vector<std::string> SoundQueue() const;
    // The audio device reports the end of the sound it plays.
    void FinishSound();

    // The arguments of the next stand-in xdg-open run (waits for it).
    std::vector<std::string> NextBrowserArguments();

    HeadlessPlatform platform;
    CatchFatalErrors fatal;
    TForm1* form = nullptr;
    HeadlessWindow* window = nullptr;

private:
    size_t soundsSeen_ = 0;
};
