#pragma once
// The Game scene as a player meets it, on the headless platform: the real
// start-up with the game's packed data, a seeded generator, the virtual clock
// stepped one millisecond at a time as the game's thread steps it, scripted
// keys and pointer in stage coordinates, and the sounds played, by name.
//
//   class MyTest : public GameTest {};
//   TEST_F(MyTest, ...) {
//       EnterGame();                  // past the intro: the title page is up
//       Key(VK_SPACE);                // turns it; play begins
//       Run(3700);                    // steps 3.7 s of game time
//       EXPECT_TRUE(Sprite("Hint1a")->Visible);
//       EXPECT_EQ(SoundNames().back(), "BepBeep.wav");
//   }
//
// A fatal error (a missing scene, a missing sprite) is caught, kept in
// `fatal`, and ends the run as it ends the program: later steps and input do
// nothing. SceneRequested tells whether the game asked for a scene, whether
// that scene exists yet or not.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/headless/Headless.h"
#include "scenes/Game.h"
#include "base/Random.h"
#include "sprites/Sprite.h"
#include "sprites/SpriteGroup.h"
#include "stage/Scene.h"
#include "tests/support/Fatal.h"

class TForm1;

// One sound that reached the wave-out device.
struct PlayedSound {
    std::string name;  // as the sound manager's table names it
    uint32_t at;       // virtual clock when it started
    bool cutOff;       // stopped before its end by another sound or a scene switch
};

class GameTest : public ::testing::Test {
protected:
    void TearDown() override;

    // ---- Starting ----------------------------------------------------------
    // The real start-up on a screen of this size (one smaller than 800 x 600
    // gives a layout excess), the generator seeded with `seed`, and the first
    // step, which starts the Intro scene.
    void StartUp(int screenWidth = 1024, int screenHeight = 768, uint32_t seed = 1);
    // StartUp, Enter on the intro, and steps until the Game scene has started:
    // the first game of the run, with the title page up.
    void EnterGame(int screenWidth = 1024, int screenHeight = 768, uint32_t seed = 1);
    // Asks for the scene as scene code does and runs the step that starts it.
    void GoTo(const char* scene);
    // Starts the Game scene again, as the end screen's play button does.
    void RestartGame();

    // ---- Time -------------------------------------------------------------
    // One millisecond, then one animation step.
    void Step();
    void Run(uint32_t ms);
    // Steps until done() holds or `limitMs` have passed; returns done().
    bool RunUntil(const std::function<bool()>& done, uint32_t limitMs);
    uint32_t Now() const { return platform.clock.now; }
    // Milliseconds since the current scene started.
    uint32_t SceneTime() const;

    // ---- Input (stage coordinates) ----------------------------------------
    void KeyDown(uint16_t key, TShiftState shift = 0);
    void KeyUp(uint16_t key, TShiftState shift = 0);
    void Key(uint16_t key, TShiftState shift = 0);  // down, then up
    void MoveMouse(int x, int y);
    void MouseDown(int x, int y);
    void MouseUp(int x, int y);
    // Press and release at one point. Like a real click it is taken by the
    // scene in its next frame: step afterwards.
    void Click(int x, int y);
    // A click in the middle of the sprite as it shows on the stage.
    void ClickSprite(const char* name);

    // ---- Looking ----------------------------------------------------------
    TScene* Scene() const;
    const char* SceneName() const;
    // A sprite of the current scene; a name it lacks fails the test.
    TGraphicSprite* Sprite(const char* name) const;
    bool Shows(const char* name) const;
    // Whether a text sprite shows exactly `text` as its own cast draws it.
    bool ShowsText(const char* sprite, const char* text) const;
    TRect StageRectOf(const char* name) const;
    // Where the sprite-parameter file places the sprite: (x, y) of its record.
    TPoint RecordedPlace(const char* name) const;

    // ---- Sounds -----------------------------------------------------------
    // Every sound started on the device so far, in order.
    std::vector<PlayedSound> Sounds();
    std::vector<std::string> SoundNames();
    // Names of the sounds started since a mark taken with SoundMark().
    size_t SoundMark();
    std::vector<std::string> SoundNamesSince(size_t mark);

    // ---- The end of the program -------------------------------------------
    // The message of the fatal error that ended the run, or empty.
    std::string fatal;
    // True when the game asked for the scene `name`: it is pending or
    // current, or asking for it ended the run because it does not exist.
    bool SceneRequested(const char* name) const;

    HeadlessPlatform platform;
    HeadlessWindow* window = nullptr;

private:
    // Runs `action`; a fatal error it raises ends the run.
    void Guard(const std::function<void()>& action);
    // Names the plays the device has seen since the last look, while the
    // sound table still holds their sounds, and ends a play whose time is up
    // as a real device reports it.
    void WatchSounds();

    CatchFatalErrors catcher_;
    TForm1* form_ = nullptr;
    std::vector<PlayedSound> played_;
    uint32_t playStarted_ = 0;
    uint32_t playLength_ = 0;
};
