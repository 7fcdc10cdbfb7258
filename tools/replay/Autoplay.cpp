#include "tools/replay/Autoplay.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>

#include "scenes/Game.h"
#include "base/Diagnostics.h"
#include "base/StringHelpers.h"
#include "base/Threads.h"
#include "sprites/Sprite.h"
#include "sprites/SpriteGroup.h"
#include "stage/Scene.h"
#include "stage/Stage.h"
#include "tools/replay/GameWatch.h"
#include "tools/replay/HeadlessGame.h"

// What the player checks after every step and input event:
//   - no fatal error, and the program ends only when the player left it;
//   - a thrown frog reaches its fate (on the target, in the water, in the
//     alligator's jaws, taken by a bird) within kFateWithinMs, and its icon
//     agrees at once: 25 or 100 on the target, lost otherwise;
//   - the score is the sum of the icons' points over the game's rounds;
//   - the update areas waiting between steps stay within their limit (within
//     a step the engine's own check makes one too many a fatal error);
//   - no sprite of the current scene gains sequences or sequence steps after
//     the run's first game, its queue stays within bounds and no timer is
//     set further ahead than kTimerAheadMs or left unfired past its time;
//   - the engine's allocation counter does not move after the run's first
//     game, and the process's resident set stays within kRssSlackKb of what
//     it was after the first run's first game;
//   - the game never leaves the player with nothing to do for kStallMs.
namespace {

constexpr uint32_t kFateWithinMs = 20000;
constexpr uint32_t kStallMs = 180000;
constexpr int32_t kTimerAheadMs = 120000;
constexpr int32_t kTimerOverdueMs = 1000;
constexpr long kRssSlackKb = 8 * 1024;
constexpr uint32_t kRssEveryMs = 1000;
// Steps when nothing is due, as the message loop bounds its sleep.
constexpr uint32_t kLongestStepGapMs = 250;

// The slider's power wanted for each outcome (speed = power x 56 / 100),
// bull's-eyes weighted up so that games go on to later rounds.
struct Aim {
    int power;
    int weight;
};
constexpr Aim kAims[] = {
    {50, 2},  // a bull's-eye
    {44, 2},  // the target's edge, 25
    {30, 1},  // short, into the water
    {56, 1},  // long, to the alligator
    {75, 1},  // the spikes
    {97, 1},  // the wall
};
// How far the slider moves in one of its steps.
constexpr int kSliderStepPixels = 6;

bool SceneIs(const TScene* scene, const char* name) { return scene && SameName(scene->Name, name); }

TGraphicSprite* FindIn(TScene* scene, const char* name)
{
    for (int i = 0; i < scene->SpriteCount; ++i)
        if (SameName(scene->Sprites[i]->Name, name)) return scene->Sprites[i];
    return nullptr;
}

bool HasFate(int32_t state)
{
    switch (state) {
    case FrogState::OnTarget:
    case FrogState::HoppedOff:
    case FrogState::Splashing:
    case FrogState::TreadingWater:
    case FrogState::BeingEaten:
    case FrogState::Eaten:
    case FrogState::Bitten:
    case FrogState::LeftAlone: return true;
    default: return false;
    }
}

int IconPoints(int frame) { return frame == IconFrame::BullsEye ? 100 : frame == IconFrame::Scored25 ? 25 : 0; }

// What a sprite holds of sequences, for the growth check.
uint64_t SequenceSize(const TGraphicSprite* sprite)
{
    uint64_t size = static_cast<uint64_t>(sprite->SequenceCount) << 32;
    for (int i = 0; i < sprite->SequenceCount && i < kMaxSequences; ++i)
        if (sprite->Sequences[i]) size += static_cast<uint64_t>(sprite->Sequences[i]->Capacity);
    return size;
}

}  // namespace

long ResidentKb()
{
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return -1;
    long pages = 0, resident = -1;
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = -1;
    std::fclose(f);
    return resident < 0 ? -1 : resident * (sysconf(_SC_PAGESIZE) / 1024);
}

namespace {

// One run of the program, from start-up until the player leaves with
// Escape or the play's game time is up.
class Run {
public:
    Run(const RecordingHeader& header, std::mt19937& rng, AutoplayFigures& figures, uint64_t runStartMs)
        : game_(header), rng_(rng), figures_(figures), runStartMs_(runStartMs), header_(header)
    {
    }

    // Plays until `untilMs` of play time in all; "" or what broke.
    std::string Play(uint64_t untilMs);
    bool PlayerLeft() const { return left_; }

private:
    uint32_t Now() const { return game_.Now(); }
    uint64_t PlayMs() const { return runStartMs_ + (Now() - header_.start); }
    int Random(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }
    int Between(int low, int high) { return low + Random(high - low + 1); }

    void Plan(RecordKind kind, uint32_t delay, int32_t a = 0, int32_t b = 0, int32_t c = 0, int32_t d = 0);
    void PlanKey(uint16_t key, uint32_t delay, TShiftState shift = 0);
    void PlanClick(TScene* scene, const char* sprite, uint32_t delay);
    void Decide();
    void DecideInGame(TScene* scene);
    void DecideOnExit(TScene* scene);
    void StartOfScene(TScene* scene);

    std::string Check();
    std::string CheckGame(TScene* scene);
    std::string CheckSprites(TScene* scene);
    std::string CheckMemory();
    std::string Broke(const std::string& what) const;

    HeadlessGame game_;
    GameWatch watch_;
    std::mt19937& rng_;
    AutoplayFigures& figures_;
    uint64_t runStartMs_;
    RecordingHeader header_;

    std::vector<RecordedEvent> plan_;  // input to come, in tick order
    bool started_ = false;
    size_t registrationsCounted_ = 0;
    uint32_t lastStep_ = 0;
    bool woken_ = false;     // input arrived: the thread would step at once
    bool leaving_ = false;   // the player pressed Escape on the end screen
    bool left_ = false;
    const TScene* scene_ = nullptr;
    uint32_t sceneStart_ = 0;
    uint32_t lastAction_ = 0;  // when the game last let the player do something
    uint32_t nextDecision_ = 0;
    int aim_ = -1;             // the power wanted for the frog on the catapult
    bool figureThisGame_ = false;
    int exitsThisRun_ = 0;

    // The game in play.
    int round_ = 0;
    int banked_ = 0;       // points of the game's earlier rounds
    int iconPoints_ = 0;   // points the icons showed at the last look
    uint32_t launched_[10] = {};
    bool fated_[10] = {};

    // After the run's first game.
    bool settled_ = false;
    const TScene* measured_ = nullptr;
    long rssBase_ = 0;
    std::map<const TScene*, int64_t> inUseAtStart_;
    std::map<const TGraphicSprite*, uint64_t> sequences_;
    uint32_t nextRss_ = 0;
};

std::string Run::Broke(const std::string& what) const
{
    char where[120];
    const TStage* stage = EngineStage();
    std::snprintf(where, sizeof where, "at %.3f s of play (run seed %u, tick %u, scene ",
                  static_cast<double>(PlayMs()) / 1000.0, header_.seed, Now() - header_.start);
    return where + std::string(stage && stage->CurrentScene ? stage->CurrentScene->Name : "(none)") + "): " + what;
}

void Run::Plan(RecordKind kind, uint32_t delay, int32_t a, int32_t b, int32_t c, int32_t d)
{
    RecordedEvent e;
    e.kind = kind;
    e.tick = Now() + delay;
    e.args[0] = a;
    e.args[1] = b;
    e.args[2] = c;
    e.args[3] = d;
    auto at = plan_.end();
    while (at != plan_.begin() && static_cast<int32_t>((at - 1)->tick - e.tick) > 0) --at;
    plan_.insert(at, e);
}

void Run::PlanKey(uint16_t key, uint32_t delay, TShiftState shift)
{
    Plan(RecordKind::KeyDown, delay, key, shift);
    Plan(RecordKind::KeyUp, delay + static_cast<uint32_t>(Between(20, 90)), key, shift);
}

// Points at the middle of the sprite, presses and lets go, as a player clicks.
void Run::PlanClick(TScene* scene, const char* name, uint32_t delay)
{
    TGraphicSprite* sprite = FindIn(scene, name);
    TRect r;
    if (!sprite || !sprite->GetStageRect(r)) return;
    const int x = (r.Left + r.Right) / 2, y = (r.Top + r.Bottom) / 2;
    Plan(RecordKind::Move, delay, x, y, 0);
    Plan(RecordKind::Press, delay + 40, 0, x, y, 0);
    Plan(RecordKind::Release, delay + static_cast<uint32_t>(Between(90, 200)), 0, x, y, 0);
}

void Run::StartOfScene(TScene* scene)
{
    scene_ = scene;
    sceneStart_ = Now();
    lastAction_ = Now();
    nextDecision_ = Now();
    plan_.clear();
    aim_ = -1;
    if (SceneIs(scene, "Game")) {
        ++figures_.games;
        round_ = 0;
        banked_ = 0;
        iconPoints_ = 0;
        figureThisGame_ = false;
        std::memset(launched_, 0, sizeof launched_);
        std::memset(fated_, 0, sizeof fated_);
    } else if (SceneIs(scene, "Exit")) {
        ++exitsThisRun_;
    } else if (SceneIs(scene, "About")) {
        ++figures_.aboutVisits;
    } else if (SceneIs(scene, "Egg")) {
        ++figures_.crewVisits;
    }
}

void Run::Decide()
{
    TStage* stage = EngineStage();
    TScene* scene = stage ? stage->CurrentScene : nullptr;
    if (!scene) return;
    if (scene != scene_) StartOfScene(scene);
    if (SceneIs(scene, "Game")) {
        DecideInGame(scene);
        return;
    }
    if (!plan_.empty() || static_cast<int32_t>(Now() - nextDecision_) < 0) return;
    lastAction_ = Now();
    if (SceneIs(scene, "Intro")) {
        // Enter skips the logos; sometimes the player watches them run out.
        if (Random(4) > 0) PlanKey(VK_RETURN, static_cast<uint32_t>(Between(300, 4000)));
        nextDecision_ = Now() + 5000;
    } else if (SceneIs(scene, "Exit")) {
        DecideOnExit(scene);
    } else if (SceneIs(scene, "About")) {
        PlanClick(scene, "ReturnButton", static_cast<uint32_t>(Between(500, 4000)));
        nextDecision_ = Now() + 5000;
    } else if (SceneIs(scene, "Egg")) {
        // A look at the portraits, a few clicks, then Escape back.
        const TRect& r = stage->StageRect;
        for (int i = Between(2, 8); i > 0; --i) {
            const uint32_t at = static_cast<uint32_t>(Between(100, 6000));
            const int x = Between(r.Left, r.Right - 1), y = Between(r.Top, r.Bottom - 1);
            Plan(RecordKind::Move, at, x, y, 0);
            if (Random(2)) {
                Plan(RecordKind::Press, at + 30, 0, x, y, 0);
                Plan(RecordKind::Release, at + 120, 0, x, y, 0);
            }
        }
        PlanKey(VK_ESCAPE, static_cast<uint32_t>(Between(6500, 12000)));
        nextDecision_ = Now() + 13000;
    } else {
        PlanKey(VK_ESCAPE, 1000);
        nextDecision_ = Now() + 2000;
    }
}

void Run::DecideOnExit(TScene* scene)
{
    const uint32_t wait = static_cast<uint32_t>(Between(400, 3000));
    const int choice = Random(100);
    if (choice < 8) {
        PlanClick(scene, "EndZUBButton", wait);
    } else if (choice < 16) {
        PlanClick(scene, "EasterEggButton", wait);
    } else if (choice < 30) {
        PlanClick(scene, "BigRedButton", wait);
    } else if (choice < 40 && exitsThisRun_ > 1) {
        PlanKey(VK_ESCAPE, wait);
    } else {
        PlanClick(scene, "EndWSoundButton", wait);
    }
    nextDecision_ = Now() + wait + 1500;
}

void Run::DecideInGame(TScene* scene)
{
    TStage* stage = scene->Stage;
    const uint32_t now = Now();
    if (ReadyToThrow) {
        lastAction_ = now;
        if (aim_ < 0) {
            int total = 0;
            for (const Aim& a : kAims) total += a.weight;
            int pick = Random(total);
            for (const Aim& a : kAims) {
                if (pick < a.weight) {
                    aim_ = a.power;
                    break;
                }
                pick -= a.weight;
            }
            // Now and then the hidden figure, or the game left early.
            if (!figureThisGame_ && Random(40) == 0) {
                figureThisGame_ = true;
                ++figures_.figureCalls;
                Plan(RecordKind::KeyDown, 10, 'X', ssCtrl);
                Plan(RecordKind::KeyUp, 60, 'X', ssCtrl);
            } else if (Random(400) == 0) {
                PlanKey(VK_ESCAPE, static_cast<uint32_t>(Between(100, 2000)));
            }
        }
        // Right after one of the slider's steps: when the height wanted lies
        // before its next step, the key goes at the moment the slider passes
        // it, as the throw reads the slider moving on between its steps.
        const TGraphicSprite* slider = FindIn(scene, "Slider");
        if (!plan_.empty() || !slider || slider->LastMotionTime != static_cast<int32_t>(now)) return;
        const TRect& b = slider->BoundsRect;
        const int wanted = b.Bottom - aim_ * (b.Bottom - b.Top) / 100;
        const int ahead = slider->Velocity.Y < 0 ? slider->Position.Y - wanted : wanted - slider->Position.Y;
        if (ahead < 0 || ahead >= kSliderStepPixels) return;
        const uint32_t at = static_cast<uint32_t>(ahead * SliderInterval / kSliderStepPixels);
        if (Random(8) == 0) {
            // A click on the background throws as Space does, at the next frame.
            const int x = Between(stage->StageRect.Left + 20, stage->StageRect.Left + 200);
            Plan(RecordKind::Press, at, 0, x, 300, 0);
            Plan(RecordKind::Release, at + 60, 0, x, 300, 0);
        } else {
            PlanKey(VK_SPACE, at);
        }
        ++figures_.throws;
        aim_ = -1;
        return;
    }
    if (!plan_.empty() || static_cast<int32_t>(now - nextDecision_) < 0) return;
    if (TitleShowing || SignShowing) {
        lastAction_ = now;
        if (Random(3) == 0) {
            const TRect& r = stage->StageRect;
            Plan(RecordKind::Move, static_cast<uint32_t>(Between(50, 400)), Between(r.Left, r.Right - 1),
                 Between(r.Top, r.Bottom - 1), 0);
        }
        PlanKey(Random(5) == 0 ? VK_RETURN : VK_SPACE, static_cast<uint32_t>(Between(300, 2500)));
        nextDecision_ = now + 3000;
        return;
    }
    if (CheatMark && Random(3) == 0) {
        // The figure flown about: Shift lifts it, the arrows turn it.
        static constexpr uint16_t kFigureKeys[] = {VK_SHIFT, VK_SHIFT, VK_SHIFT, VK_LEFT, VK_RIGHT};
        const uint16_t key = kFigureKeys[Random(5)];
        Plan(RecordKind::KeyDown, 10, key, key == VK_SHIFT ? ssShift : 0);
        Plan(RecordKind::KeyUp, static_cast<uint32_t>(Between(30, 400)), key, 0);
        nextDecision_ = now + static_cast<uint32_t>(Between(100, 600));
    }
}

std::string Run::Play(uint64_t untilMs)
{
    if (!started_) {
        started_ = true;
        game_.StartUp();
        watch_.Look();
        lastStep_ = Now();
        lastAction_ = Now();
        nextRss_ = Now();
    }
    std::string broke = Check();
    while (broke.empty() && !game_.Ended() && PlayMs() < untilMs) {
        const uint32_t now = Now();
        // The loop's schedule of steps: at the tick the last step named, a
        // tick after the last step at the soonest, and at once after input.
        uint32_t step = lastStep_ + 1;
        if (!woken_) {
            const int32_t wanted = NextStepDueTime ? static_cast<int32_t>(*NextStepDueTime - step) : 0;
            step += static_cast<uint32_t>(std::clamp<int32_t>(wanted, 0, kLongestStepGapMs));
        }
        if (static_cast<int32_t>(step - now) < 0) step = now;
        const uint32_t sound = game_.SoundEndsAt();
        if (!plan_.empty() && static_cast<int32_t>(plan_.front().tick - step) < 0) {
            RecordedEvent e = plan_.front();
            plan_.erase(plan_.begin());
            if (static_cast<int32_t>(e.tick - now) < 0) e.tick = now;
            // Escape on the end screen ends the program.
            const TStage* stage = EngineStage();
            if (e.kind == RecordKind::KeyDown && e.args[0] == VK_ESCAPE && stage &&
                SceneIs(stage->CurrentScene, "Exit"))
                leaving_ = true;
            game_.Input(e);
            woken_ = true;
        } else if (sound != 0 && static_cast<int32_t>(sound - step) < 0) {
            game_.SoundDone(static_cast<int32_t>(sound - now) < 0 ? now : sound);
            woken_ = true;
        } else {
            game_.Step(step);
            lastStep_ = step;
            woken_ = false;
            ++figures_.steps;
        }
        watch_.Look();
        broke = Check();
        if (broke.empty() && !game_.Ended()) Decide();
    }
    figures_.gameMs = PlayMs();
    if (broke.empty() && game_.Ended() && game_.fatal.empty()) left_ = true;
    figures_.registrations += watch_.registrations.size() - registrationsCounted_;
    registrationsCounted_ = watch_.registrations.size();
    return broke;
}

std::string Run::Check()
{
    if (!game_.fatal.empty()) return Broke("fatal error: " + game_.fatal);
    if (game_.platform.app.terminated && !leaving_) return Broke("the program ended without the player leaving it");
    TStage* stage = EngineStage();
    if (!stage) return Broke("no stage");
    if (stage->UpdateAreaCount > kMaxUpdateAreas)
        return Broke(std::to_string(stage->UpdateAreaCount) + " update areas wait, more than their limit");
    TScene* scene = stage->CurrentScene;
    if (!scene) return "";
    if (static_cast<int32_t>(Now() - lastAction_) > static_cast<int32_t>(kStallMs))
        return Broke("the player has had nothing to do for " + std::to_string((Now() - lastAction_) / 1000) + " s");
    std::string broke = CheckSprites(scene);
    if (broke.empty() && SceneIs(scene, "Game") && scene == scene_) broke = CheckGame(scene);
    if (broke.empty()) broke = CheckMemory();
    return broke;
}

std::string Run::CheckGame(TScene*)
{
    if (!FrogGroup || !FrogIconGroup || FrogGroup->Count < 10 || FrogIconGroup->Count < 10) return "";
    const uint32_t now = Now();
    if (Round != round_) {
        // The icons were reset with the round: bank what they showed.
        if (round_ > 0) banked_ += iconPoints_;
        round_ = Round;
        ++figures_.rounds;
        std::memset(launched_, 0, sizeof launched_);
        std::memset(fated_, 0, sizeof fated_);
    }
    int points = 0;
    for (int i = 0; i < 10; ++i) {
        const TGraphicSprite* frog = FrogGroup->Members[i];
        const int icon = FrogIconGroup->Members[i]->CurrentCast;
        points += IconPoints(icon);
        const int32_t state = frog->UserState;
        if (state == FrogState::Flying && frog->Moving && launched_[i] == 0) launched_[i] = now;
        if (launched_[i] == 0 || fated_[i]) continue;
        const bool byBird = state == FrogState::Flying && !frog->Visible && icon == IconFrame::Lost;
        if (HasFate(state) || byBird) {
            fated_[i] = true;
            const bool onTarget = state == FrogState::OnTarget || state == FrogState::HoppedOff;
            const bool agrees = onTarget ? IconPoints(icon) > 0 : icon == IconFrame::Lost;
            if (!agrees)
                return Broke("frog " + std::to_string(i) + " in state " + std::to_string(state) + " shows icon " +
                             std::to_string(icon));
            if (icon == IconFrame::BullsEye) ++figures_.bullsEyes;
        } else if (now - launched_[i] > kFateWithinMs) {
            return Broke("frog " + std::to_string(i) + " thrown " + std::to_string(now - launched_[i]) +
                         " ms ago has no fate (state " + std::to_string(state) + ")");
        }
    }
    iconPoints_ = points;
    if (round_ > 0 && Score != banked_ + points)
        return Broke("the score is " + std::to_string(Score) + ", the icons add up to " +
                     std::to_string(banked_ + points));
    return "";
}

std::string Run::CheckSprites(TScene* scene)
{
    const int32_t now = static_cast<int32_t>(Now());
    for (int i = 0; i < scene->SpriteCount; ++i) {
        const TGraphicSprite* sprite = scene->Sprites[i];
        if (sprite->QueueLength < 0 || sprite->QueueLength > kSequenceQueueLength ||
            sprite->SequenceCount > kMaxSequences)
            return Broke(std::string(sprite->Name) + " holds " + std::to_string(sprite->SequenceCount) +
                         " sequences and queues " + std::to_string(sprite->QueueLength));
        for (int t = 0; t < kSpriteTimers; ++t) {
            const int32_t due = sprite->TimerDeadlines[t];
            if (due == 0) continue;
            const int32_t ahead = TickDiff(due, now);
            if (ahead > kTimerAheadMs || ahead < -kTimerOverdueMs)
                return Broke(std::string(sprite->Name) + "'s timer " + std::to_string(t) + " is due in " +
                             std::to_string(ahead) + " ms");
        }
        if (!settled_) continue;
        const uint64_t size = SequenceSize(sprite);
        auto seen = sequences_.find(sprite);
        if (seen == sequences_.end())
            sequences_[sprite] = size;
        else if (size > seen->second)
            return Broke(std::string(sprite->Name) + "'s sequences have grown since the first game");
    }
    return "";
}

std::string Run::CheckMemory()
{
    const TStage* stage = EngineStage();
    // The run settles once its first game is over and the end screen shows.
    if (!settled_) {
        if (exitsThisRun_ == 0 || !SceneIs(stage->CurrentScene, "Exit")) return "";
        settled_ = true;
        if (figures_.allocatedAfterFirstGame < 0) figures_.allocatedAfterFirstGame = MemoryStats().bytesInUse;
        rssBase_ = ResidentKb();
        if (figures_.rssAfterFirstGameKb < 0) figures_.rssAfterFirstGameKb = rssBase_;
    }
    // Scenes load their sounds when they start and free them when they
    // stop, so what the engine holds is compared at the same point of the
    // cycle: the start of each scene, against its first start since.
    const int64_t inUse = MemoryStats().bytesInUse;
    figures_.allocatedAtEnd = inUse;
    if (stage->CurrentScene != measured_) {
        measured_ = stage->CurrentScene;
        auto first = inUseAtStart_.emplace(measured_, inUse).first;
        if (inUse > first->second)
            return Broke("the engine holds " + std::to_string(inUse - first->second) +
                         " bytes more at this scene's start than after the first game");
    }
    if (static_cast<int32_t>(Now() - nextRss_) < 0) return "";
    nextRss_ = Now() + kRssEveryMs;
    const long rss = ResidentKb();
    figures_.rssAtEndKb = rss;
    figures_.rssPeakKb = std::max(figures_.rssPeakKb, rss);
    if (rss > rssBase_ + kRssSlackKb)
        return Broke("the resident set is " + std::to_string(rss) + " kB, " + std::to_string(rss - rssBase_) +
                     " kB more than after the run's first game");
    return "";
}

}  // namespace

namespace {

void Report(const AutoplayOptions& options, const AutoplayFigures& f)
{
    std::fprintf(options.progress,
                 "%7.2f h of play in %6.0f s: %llu runs, %llu games, %llu rounds, %llu throws, RSS %ld kB\n",
                 static_cast<double>(f.gameMs) / 3.6e6, f.wallSeconds, static_cast<unsigned long long>(f.runs),
                 static_cast<unsigned long long>(f.games), static_cast<unsigned long long>(f.rounds),
                 static_cast<unsigned long long>(f.throws), ResidentKb());
    std::fflush(options.progress);
}

// What a run's process hands back: the figures so far and the next report.
struct RunResult {
    AutoplayFigures figures;
    uint64_t nextReport;
};

// Plays one run of the program in a process of its own, as the game runs:
// what start-up builds lives until the process ends, so runs one after
// another in one process would pile it up; and a crash is told apart from
// a broken rule.
std::string PlayRun(const RecordingHeader& header, uint32_t playerSeed, const AutoplayOptions& options,
                    AutoplayFigures* figures, uint64_t* nextReport, std::chrono::steady_clock::time_point wallStart)
{
    std::fflush(nullptr);
    int fds[2];
    if (pipe(fds) != 0) return std::string("no pipe to a run: ") + std::strerror(errno);
    const pid_t pid = fork();
    if (pid < 0) return std::string("no process for a run: ") + std::strerror(errno);
    if (pid == 0) {
        close(fds[0]);
        std::mt19937 rng(playerSeed);
        std::string broke;
        {
            Run run(header, rng, *figures, figures->gameMs);
            for (;;) {
                broke = run.Play(options.progress ? std::min(options.gameMs, *nextReport) : options.gameMs);
                if (options.progress && figures->gameMs >= *nextReport) {
                    figures->wallSeconds =
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
                    Report(options, *figures);
                    *nextReport += options.reportEveryMs;
                }
                if (!broke.empty() || run.PlayerLeft() || figures->gameMs >= options.gameMs) break;
            }
        }
        const RunResult result{*figures, *nextReport};
        std::string out(reinterpret_cast<const char*>(&result), sizeof result);
        out += broke;
        for (size_t done = 0; done < out.size();) {
            const ssize_t n = write(fds[1], out.data() + done, out.size() - done);
            if (n <= 0) _exit(3);
            done += static_cast<size_t>(n);
        }
        std::fflush(nullptr);
        _exit(0);
    }
    close(fds[1]);
    std::string in;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        in.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (in.size() < sizeof(RunResult)) {
        char what[160];
        if (WIFSIGNALED(status))
            std::snprintf(what, sizeof what, "the run with seed %u crashed (signal %d)", header.seed, WTERMSIG(status));
        else
            std::snprintf(what, sizeof what, "the run with seed %u ended with %d before its report", header.seed,
                          WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        return what;
    }
    RunResult result;
    std::memcpy(&result, in.data(), sizeof result);
    *figures = result.figures;
    *nextReport = result.nextReport;
    return in.substr(sizeof result);
}

}  // namespace

std::string RunAutoplay(const AutoplayOptions& options, AutoplayFigures* figures)
{
    const auto wallStart = std::chrono::steady_clock::now();
    std::mt19937 rng(options.seed);
    uint64_t nextReport = options.reportEveryMs;
    std::string broke;
    while (broke.empty() && figures->gameMs < options.gameMs) {
        // Each run on a machine of its own: the seed, the screen and whether
        // there is a sound device.
        RecordingHeader header;
        header.seed = static_cast<uint32_t>(rng());
        static constexpr int kScreens[][2] = {{1024, 768}, {1024, 768}, {1280, 1024}, {800, 600}};
        const auto& screen = kScreens[rng() % 4];
        header.screenWidth = screen[0];
        header.screenHeight = screen[1];
        header.bitsPerPixel = 24;
        header.soundDevice = rng() % 5 != 0;
        header.online = false;
        header.start = 1000 + static_cast<uint32_t>(rng() % 100000);
        const uint32_t playerSeed = static_cast<uint32_t>(rng());
        ++figures->runs;
        broke = PlayRun(header, playerSeed, options, figures, &nextReport, wallStart);
    }
    figures->wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    return broke;
}
