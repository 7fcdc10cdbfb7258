// A game recorded as the real game records itself (the held clock and the
// step-reported device over the platform, the recorder at the start of each
// step and event), played at uneven steps with sounds ending at odd moments,
// and then replayed from its file: the replay comes out the same, down to
// the sounds' log lines and the stage's pixels.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "scenes/Game.h"
#include "base/Diagnostics.h"
#include "base/StringHelpers.h"
#include "base/Threads.h"
#include "shell/app/RealTime.h"
#include "shell/app/Recorder.h"
#include "sprites/Sprite.h"
#include "stage/Scene.h"
#include "stage/Stage.h"
#include "tests/support/Fatal.h"
#include "tools/replay/GameWatch.h"
#include "tools/replay/HeadlessGame.h"
#include "tools/replay/Replay.h"

namespace {

// What happens to a sound: its start, its end, a new scene.
std::string SoundAndSceneLines(const std::string& log)
{
    std::string kept;
    size_t at = 0;
    while (at < log.size()) {
        size_t end = log.find('\n', at);
        if (end == std::string::npos) end = log.size();
        const std::string line = log.substr(at, end - at);
        if (line.find("StartPlayingSound") != std::string::npos || line.find("HandleSoundDone") != std::string::npos ||
            line.find("Start of Scene") != std::string::npos)
            kept += line + "\n";
        at = end + 1;
    }
    return kept;
}

RecordingHeader Machine()
{
    RecordingHeader header;
    header.seed = 20240607;
    header.screenWidth = 1024;
    header.screenHeight = 768;
    header.bitsPerPixel = 24;
    header.soundDevice = true;
    header.online = true;
    header.start = 3000;
    return header;
}

// A player with uneven hands: acts at given moments of the game, between
// steps that come 0 to 40 ms apart (now and then after a stall), while the
// sound device finishes sounds whenever it likes.
class Player {
public:
    explicit Player(HeadlessGame& game) : game_(game), random_(7) {}

    void At(uint32_t ms, std::function<void()> action) { script_.push_back({ms, std::move(action)}); }

    void Play(uint32_t untilMs)
    {
        uint32_t tick = game_.Start();
        size_t next = 0;
        while (tick - game_.Start() < untilMs && !game_.Ended()) {
            static constexpr uint32_t kGaps[] = {0, 1, 1, 1, 2, 3, 5, 9, 14, 15, 40};
            tick += random_() % 97 == 0 ? 300 : kGaps[random_() % std::size(kGaps)];
            game_.platform.clock.now = tick;
            while (next < script_.size() && script_[next].ms <= tick - game_.Start()) script_[next++].action();
            // Once the game has asked to end, the machine runs no more steps.
            if (game_.Ended()) break;
            if (game_.platform.waveOut.playing && random_() % 30 == 0) game_.SoundDone(tick);
            game_.Step(tick);
            watch.Look();
        }
    }

    void Key(uint16_t key, TShiftState shift = 0)
    {
        Input(RecordKind::KeyDown, {key, shift});
        Input(RecordKind::KeyUp, {key, shift});
    }
    void Input(RecordKind kind, std::vector<int32_t> args)
    {
        RecordedEvent event;
        event.kind = kind;
        event.tick = game_.Now();
        for (size_t i = 0; i < args.size(); ++i) event.args[i] = args[i];
        game_.Input(event);
        watch.Look();
    }
    bool InScene(const char* name) const { return SameName(EngineStage()->CurrentScene->Name, name); }
    void MoveTo(const char* sprite)
    {
        const TPoint p = Centre(sprite);
        Input(RecordKind::Move, {p.X, p.Y, 0});
    }
    void Click(const char* sprite)
    {
        const TPoint p = Centre(sprite);
        Input(RecordKind::Move, {p.X, p.Y, 0});
        Input(RecordKind::Press, {0, p.X, p.Y, ssLeft});
        Input(RecordKind::Release, {0, p.X, p.Y, 0});
    }

    GameWatch watch;

private:
    TPoint Centre(const char* name)
    {
        TScene* scene = EngineStage()->CurrentScene;
        for (int i = 0; scene && i < scene->SpriteCount; ++i) {
            if (!SameName(scene->Sprites[i]->Name, name)) continue;
            TRect r;
            scene->Sprites[i]->GetStageRect(r);
            return TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
        }
        ADD_FAILURE() << "no sprite " << name << " in " << (scene ? scene->Name : "no scene");
        return TPoint{0, 0};
    }

    struct Action {
        uint32_t ms;
        std::function<void()> action;
    };
    HeadlessGame& game_;
    std::minstd_rand random_;
    std::vector<Action> script_;
};

class RecordedGameTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        SetStepStartHook(nullptr);
        RemoveRealTime();
        SetDebugLogSink(nullptr);
        std::remove(path.c_str());
    }

    std::string path = ::testing::TempDir() + "lily-played-" + std::to_string(getpid()) + ".rec";
};

std::string gLog;
void Collect(const char* text) { gLog += text; }

TEST_F(RecordedGameTest, ReplaysToTheSameOutcome)
{
    std::vector<std::string> played;
    std::string playedLog;
    {
        HeadlessGame game(Machine());
        InstallRealTime();
        SetStepStartHook(&BeginGameStep);
        std::string error;
        ASSERT_TRUE(OpenGameRecording(path.c_str(), &error)) << error;
        gLog.clear();
        SetDebugLogSink(&Collect);
        game.StartUp();
        ASSERT_EQ(game.fatal, "");
        BeginGameRecording();

        Player p(game);
        p.At(500, [&] { p.Key(VK_RETURN); });                      // past the intro
        p.At(2500, [&] { p.Input(RecordKind::Move, {200, 150, 0}); });  // the pupils follow
        p.At(3000, [&] { p.Key(VK_SPACE); });                      // the title page
        for (uint32_t ms = 5000; ms < 46000; ms += 1700) p.At(ms, [&] { p.Key(VK_SPACE); });
        p.At(12000, [&] {
            p.Input(RecordKind::KeyDown, {VK_CONTROL, ssCtrl});
            p.Key('X', ssCtrl);  // the hidden figure
            p.Input(RecordKind::KeyUp, {VK_CONTROL, 0});
            p.Input(RecordKind::KeyDown, {VK_SHIFT, ssShift});
            p.Input(RecordKind::KeyDown, {VK_RIGHT, ssShift});
        });
        p.At(14000, [&] {
            p.Input(RecordKind::KeyUp, {VK_RIGHT, ssShift});
            p.Input(RecordKind::KeyUp, {VK_SHIFT, 0});
        });
        p.At(20500, [&] { p.Click("Water"); });  // a click on the field throws as Space does
        p.At(30000, [&] { p.Input(RecordKind::Paint, {}); });
        p.At(47000, [&] {
            if (p.InScene("Game")) p.Key(VK_ESCAPE);  // to the end screen, unless the round got there
        });
        p.At(49000, [&] { p.Click("EndZUBButton"); });
        p.At(51000, [&] { p.Key(VK_ESCAPE); });
        p.At(53000, [&] { p.Click("EasterEggButton"); });
        p.At(55000, [&] { p.MoveTo("Orsol"); });  // voices, queued one after another
        p.At(55200, [&] { p.MoveTo("Pell"); });
        p.At(55400, [&] { p.MoveTo("Tove"); });
        p.At(57000, [&] { p.Click("EggLogo"); });  // the pizza and its tune, round and round
        p.At(62000, [&] { p.Key(VK_ESCAPE); });
        p.At(64000, [&] { p.Click("BigRedButton"); });
        p.At(65000, [&] { p.Click("EndWSoundButton"); });  // another game
        for (uint32_t ms = 68000; ms < 76000; ms += 1300) p.At(ms, [&] { p.Key(VK_SPACE); });
        p.At(77000, [&] { p.Input(RecordKind::Close, {}); });
        p.Play(80000);

        ASSERT_EQ(game.fatal, "");
        ASSERT_TRUE(game.Ended()) << "the close request did not end the game";
        ASSERT_TRUE(EndGameRecording(&error)) << error;
        SetStepStartHook(nullptr);
        RemoveRealTime();
        p.watch.Finish();
        played = OutcomeLines(p.watch, game);
        playedLog = SoundAndSceneLines(gLog);
    }
    // The play went where the script meant it to.
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(played[0], "scenes: Intro Game Exit About Exit Egg Exit Game");
    EXPECT_NE(playedLog.find("HandleSoundDone for Toga.wav"), std::string::npos) << "the tune never came round";

    Recording recording;
    std::string error;
    ASSERT_TRUE(ReadRecording(path.c_str(), &recording, &error)) << error;
    int reports = 0;
    for (const RecordedEvent& e : recording.events) reports += e.kind == RecordKind::Done;
    EXPECT_GT(reports, 10) << "the sound device's reports were not recorded";

    gLog.clear();
    SetDebugLogSink(&Collect);
    const ReplayOutcome replayed = RunReplay(recording, ReplayOptions{});
    EXPECT_EQ(replayed.warnings, std::vector<std::string>{});
    EXPECT_EQ(FirstDifference(played, replayed.lines), "");
    EXPECT_EQ(SoundAndSceneLines(gLog), playedLog);
}

}  // namespace
