// The cost of one Game scene step at 67 frames a second with every hazard
// moving: the real start-up on the headless platform with the game's packed
// data, play begun from round 6 (five birds), and a frog thrown at a random
// power whenever one is ready, so that frogs fly, splash, hang on spikes and
// are eaten, taken by birds and bitten while the fish hunt. Each measured
// step runs one scene frame and the redraw of what it changed.
//
// usage: bench_play_step [seconds of game time, default 300] [seed]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/headless/Headless.h"
#include "scenes/Game.h"
#include "base/Random.h"
#include "base/Threads.h"
#include "shell/app/Form.h"
#include "sprites/Sprite.h"
#include "sprites/SpriteGroup.h"
#include "stage/Scene.h"
#include "stage/Stage.h"

namespace {

constexpr int kFrameMs = 1000 / 67;
// The round the bench plays from: the first with five birds.
constexpr int kBusyRound = 6;

HeadlessPlatform* platform = nullptr;

bool InGame() { return TheStage->CurrentScene && std::strcmp(TheStage->CurrentScene->Name, "Game") == 0; }

void Press(uint16_t key) { platform->app.window.PressKey(key, 0); }

// Steps a millisecond at a time until done() holds or `limitMs` have passed.
template <typename Done>
bool StepUntil(Done done, int limitMs)
{
    for (int i = 0; i < limitMs && !done(); ++i) {
        platform->clock.Advance(1);
        AnimateStage();
    }
    return done();
}

// Into play at round 6 from the Game scene's start.
bool BeginBusyRound()
{
    if (!StepUntil(InGame, 2000)) return false;
    platform->clock.Advance(1);
    AnimateStage();
    if (TitleShowing) Press(VK_SPACE);
    Round = kBusyRound - 1;
    StartRound(TheStage->CurrentScene);
    StartPlay(TheStage->CurrentScene);
    return true;
}

double Percentile(std::vector<double> v, double share)
{
    std::sort(v.begin(), v.end());
    size_t at = std::min(v.size() - 1, static_cast<size_t>(share * static_cast<double>(v.size())));
    return v[at];
}

}  // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 300;
    const uint32_t seed = argc > 2 ? static_cast<uint32_t>(std::atoi(argv[2])) : 1;
    // The start-up request goes to this machine, as in the end-to-end tests:
    // without a network, polling for the maker's site costs a few ms now
    // and then, which is not the scene's.
    setenv("LILYFLING_TRACK_HOST", "127.0.0.1", 0);
    HeadlessPlatform headless;
    platform = &headless;
    headless.app.screen = ScreenInfo{1024, 768, 24};
    new TForm1();
    SeedRandom(seed);
    platform->clock.Advance(1);
    AnimateStage();
    Press(VK_RETURN);
    if (!BeginBusyRound()) {
        std::fprintf(stderr, "the Game scene never started\n");
        return 1;
    }

    std::vector<double> micros;
    micros.reserve(static_cast<size_t>(seconds) * 1000 / kFrameMs + 1);
    int throwAt = -1, games = 1, throws = 0, caught = 0;
    const int frames = seconds * 1000 / kFrameMs;
    for (int f = 0; f < frames; ++f) {
        if (!InGame()) {
            // The round ended the game: play again from round 6.
            TheStage->StartScene("Game");
            if (!BeginBusyRound()) return 1;
            ++games;
            continue;
        }
        if (SignShowing) Press(VK_SPACE);
        if (ReadyToThrow && throwAt < 0) throwAt = f + Random(100);
        if (ReadyToThrow && f >= throwAt) {
            Press(VK_SPACE);
            throwAt = -1;
            ++throws;
        }
        const int birdsBefore = static_cast<int>(std::count_if(
            BirdGroup->Members, BirdGroup->Members + BirdGroup->Count,
            [](TGraphicSprite* b) { return b->UserState == BirdState::Grabbing; }));
        platform->clock.Advance(kFrameMs);
        const auto start = std::chrono::steady_clock::now();
        AnimateStage();
        const auto end = std::chrono::steady_clock::now();
        if (!InGame()) continue;  // a scene switch is not a Game step
        micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        caught += std::count_if(BirdGroup->Members, BirdGroup->Members + BirdGroup->Count,
                                [](TGraphicSprite* b) { return b->UserState == BirdState::Grabbing; }) >
                  birdsBefore;
    }
    if (micros.empty()) return 1;
    const double median = Percentile(micros, 0.5);
    const double p999 = Percentile(micros, 0.999);
    const double worst = *std::max_element(micros.begin(), micros.end());
    std::printf("Game scene step at 67 fps, from round %d with five birds, %d s of game time:\n", kBusyRound,
                seconds);
    std::printf("  %zu steps, %d games, %d throws, %d frogs taken by birds\n", micros.size(), games, throws,
                caught);
    std::printf("  median  %8.1f us  %5.2f %% of the %d ms frame\n", median, median / (kFrameMs * 10.0), kFrameMs);
    std::printf("  99.9th  %8.1f us  %5.2f %% of the frame\n", p999, p999 / (kFrameMs * 10.0));
    std::printf("  worst   %8.1f us  %5.2f %% of the frame\n", worst, worst / (kFrameMs * 10.0));
    return 0;
}
