/*
 * Feeds a recording's events into a headless game started from the recording's header, and has a
 * GameWatch look at the game after each tick it plays. RunReplay turns each step record into its
 * run of ticks and stops when the game ends or the --until bound passes. As game time passes each
 * frame moment, it writes stage PNGs, and it gathers warnings where the replay and the recording
 * part ways. OutcomeLines then reads the engine's globals and the watch's report into the outcome
 * lines. FirstDifference compares those lines with expected ones, and LatenessLine sums up
 * per-frame lateness.
 */
#include "tools/replay/Replay.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>

#include "scenes/Scenes.h"
#include "stage/Scene.h"
#include "stage/Stage.h"
#include "tools/replay/GameWatch.h"
#include "tools/replay/HeadlessGame.h"
#include "tools/stills/Png.h"

namespace {

std::string Text(const char* format, ...) __attribute__((format(printf, 1, 2)));

// vsnprintf cuts text longer than the 512-byte buffer and still ends it with a null, so longer
// lines come back shortened rather than overrunning.
std::string Text(const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// A step's frames run at the step's tick; each is late by the time since
// it was due. The recorded ticks are the real game's, so this is how late
// the frames ran on the machine that recorded the game.
void StepNotingLateness(HeadlessGame& game, uint32_t tick, std::vector<int32_t>* lateness)
{
    TStage* stage = EngineStage();
    // The scene is read only when the stage has one and no switch is pending. Otherwise `due` and
    // `before` stay 0 and nothing is noted after the step.
    TScene* scene = stage && stage->SceneCount > 0 && !stage->PendingScene ? stage->CurrentScene : nullptr;
    const int32_t due = scene ? scene->NextFrameDue() : 0;
    const int32_t before = scene ? scene->FramesRun : 0;
    game.Step(tick);
    // If the step swapped the stage or the scene, the counted frames belong to another scene, so
    // none are noted.
    if (!scene || EngineStage() != stage || stage->CurrentScene != scene) return;
    // Frame f of this step was due at due + f * FrameInterval. For example, with due 1000,
    // interval 20, tick 1045 and two frames run, it notes 45 and 25 ms late.
    for (int32_t f = 0; f < scene->FramesRun - before; ++f)
        lateness->push_back(TickDiff(static_cast<int32_t>(tick), due + f * scene->FrameInterval));
}

}  // namespace

// Takes the vector by value, so sorting leaves the caller's copy as it was. at(share) picks index
// floor(share * size), clamped to the last. With 10 frames the median is index 5, and the 99th and
// 99.9th are both index 9, the maximum.
std::string LatenessLine(std::vector<int32_t> lateness)
{
    if (lateness.empty()) return "frame lateness: no frames ran";
    std::sort(lateness.begin(), lateness.end());
    const auto at = [&lateness](double share) {
        const size_t index = static_cast<size_t>(share * static_cast<double>(lateness.size()));
        return lateness[std::min(lateness.size() - 1, index)];
    };
    return Text("frame lateness over %zu frames: median %d ms, 99th %d ms, 99.9th %d ms, max %d ms", lateness.size(),
                at(0.5), at(0.99), at(0.999), lateness.back());
}

ReplayOutcome RunReplay(const Recording& recording, const ReplayOptions& options)
{
    ReplayOutcome outcome;
    // The game is built from the header and started before the watch's first look, so that look
    // sees the state after start-up.
    HeadlessGame game(recording.header);
    game.StartUp();
    GameWatch watch;
    watch.Look();
    const uint32_t start = recording.header.start;
    // tick - start is unsigned, so elapsed ms stay right even if the 32-bit tick wraps. A negative
    // untilMs turns the bound off.
    const auto pastUntil = [&](uint32_t tick) {
        return options.untilMs >= 0 && static_cast<int64_t>(tick - start) > options.untilMs;
    };
    // A sorted copy, so the frame moments are written in ascending order whatever order they were
    // given in. In every-mode, the first frame falls at 0 ms.
    std::vector<uint32_t> frameAt = options.frameAtMs;
    std::sort(frameAt.begin(), frameAt.end());
    size_t frameAtNext = 0;
    uint32_t nextFrame = start + (frameAt.empty() ? 0 : frameAt[0]);
    bool framesLeft = !options.framesDir.empty();
    // Frames show the stage as it stands before the record at `tick`.
    const auto framesUpTo = [&](uint32_t tick) {
        // The signed difference keeps the comparison right across a wrap. Every moment at or
        // before `tick` is written, so a long gap between records gives several frames of the same
        // stage. Once a write fails, no more are tried.
        while (framesLeft && outcome.error.empty() && static_cast<int32_t>(tick - nextFrame) >= 0) {
            // Named by ms after start, padded to seven digits: 2500 ms gives frame-0002500.png.
            const std::string path = Text("%s/frame-%07u.png", options.framesDir.c_str(), nextFrame - start);
            std::string problem;
            if (!WritePng(path, game.StageWidth(), game.StageHeight(), game.StagePixels(), problem))
                outcome.error = path + ": " + problem;
            // In every-mode the moments go on without end. In at-mode they run through the list
            // and then stop.
            if (frameAt.empty())
                nextFrame += options.frameEveryMs;
            else if (++frameAtNext < frameAt.size())
                nextFrame = start + frameAt[frameAtNext];
            else
                framesLeft = false;
        }
    };
    bool stopped = false;
    size_t left = 0;
    for (size_t i = 0; i < recording.events.size() && !stopped; ++i) {
        const RecordedEvent& e = recording.events[i];
        // A step record stands for `count` ticks, `interval` apart; any other kind plays once at
        // e.tick. For example, tick 1000, count 3, interval 16 gives 1000, 1016 and 1032.
        for (uint32_t k = 0; k < (e.kind == RecordKind::Step ? e.count : 1); ++k) {
            const uint32_t tick = e.tick + k * e.interval;
            // Checked before every tick. `left` counts this record too, even when part of a step
            // record has already run.
            if (game.Ended()) {
                left = recording.events.size() - i;
                stopped = true;
                break;
            }
            if (pastUntil(tick)) {
                stopped = true;
                break;
            }
            // Frames due by this tick are written before the record is applied, so they show the
            // stage as it stood before it.
            framesUpTo(tick);
            switch (e.kind) {
            case RecordKind::Step:
                if (options.lateness)
                    StepNotingLateness(game, tick, &outcome.lateness);
                else
                    game.Step(tick);
                break;
            case RecordKind::Done:
                if (!game.SoundDone(tick))
                    outcome.warnings.push_back(Text("tick %u: the recording has a sound finish, but no sound plays "
                                                    "here: the replay has gone its own way",
                                                    tick - start));
                break;
            default:
                game.Input(e);
                break;
            }
            // The watch looks after every tick, including each tick of a step record.
            watch.Look();
        }
    }
    // Stopping at --until gives neither warning. Only an early game end, or a recording that runs
    // out while the game still runs, is reported.
    if (left > 0)
        outcome.warnings.push_back(Text("the game ended at tick %u, %zu records before the recording's end",
                                        game.Now() - start, left));
    else if (!stopped && !game.Ended())
        outcome.warnings.push_back("the recording ends, but the game has not: it was still running");
    watch.Finish();
    std::string problem;
    // No last frame is written after a frame has already failed, so the first error is the one
    // kept.
    if (!options.lastFramePath.empty() && outcome.error.empty() &&
        !WritePng(options.lastFramePath, game.StageWidth(), game.StageHeight(), game.StagePixels(), problem))
        outcome.error = options.lastFramePath + ": " + problem;

    // Built after watch.Finish, from the game as it stands at the stop.
    outcome.lines = OutcomeLines(watch, game);
    outcome.endScreens = watch.endScreens;
    return outcome;
}

// The watch's report comes first, then the engine's globals and the end state. --check compares
// these lines in order, so any change of wording or order changes what expected files must hold.
std::vector<std::string> OutcomeLines(const GameWatch& watch, const HeadlessGame& game)
{
    std::vector<std::string> lines = watch.Report();
    TStage* stage = EngineStage();
    const char* scene = stage && stage->CurrentScene ? stage->CurrentScene->Name : "(none)";
    const uint32_t start = game.Start();
    lines.push_back(Text("score: %d", Score));
    lines.push_back(Text("round: %d", Round));
    lines.push_back(Text("GameStamp: %d", GameStamp));
    lines.push_back(Text("CheatMark: %d", CheatMark ? 1 : 0));
    lines.push_back(Text("spikes bloodied: %d", SpikeHits));
    if (!game.fatal.empty()) lines.push_back("fatal error: " + game.fatal);
    lines.push_back(Text("end: tick %u in scene %s, %s", game.Now() - start, scene,
                         game.platform.app.terminated ? "the program ended" : "the program still running"));
    // The stage hash as 16 hex digits, zero-padded.
    lines.push_back(Text("pixels: %016" PRIx64, game.StageHash()));
    return lines;
}

std::string FirstDifference(const std::vector<std::string>& expected, const std::vector<std::string>& replayed)
{
    const size_t lines = std::max(expected.size(), replayed.size());
    for (size_t i = 0; i < lines; ++i) {
        const std::string want = i < expected.size() ? "'" + expected[i] + "'" : "nothing";
        const std::string got = i < replayed.size() ? "'" + replayed[i] + "'" : "nothing";
        if (want != got) return "line " + std::to_string(i + 1) + ": expected " + want + ", replayed " + got;
    }
    return "";
}
