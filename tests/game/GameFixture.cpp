/*
 * Runs the real game start-up on the headless platform and drives it step by step for tests.
 * StartUp builds the form on a scripted screen size, reseeds the generator and takes one step into
 * Intro; Step moves the virtual clock one millisecond and then animates the stage, and Run and
 * RunUntil repeat it. Every call into game code goes through Guard, which keeps a thrown fatal
 * error's message in `fatal`; once it is set, steps and input do nothing more. WatchSounds runs
 * around each step and before any sound query: it names new device plays by matching their bytes
 * to the sound table, and finishes a play once its computed length has passed.
 */
#include "tests/game/GameFixture.h"

#include <cstring>

#include "resources/SaveParms.h"
#include "stage/Layout.h"
#include "base/StringHelpers.h"
#include "base/Threads.h"
#include "shell/app/Form.h"
#include "sound/SoundMgr.h"
#include "stage/Stage.h"
#include "tests/support/TextShown.h"

namespace {

// Enter on the intro starts the Game scene half a second later.
constexpr uint32_t kIntroToGameLimit = 1000;

}  // namespace

void GameTest::TearDown()
{
    // Deleting the stage and clearing the engine's pointer and the layout excess lets the next
    // test's StartUp begin with no stage and no excess.
    delete TheStage;
    TheStage = nullptr;
    SetEngineStage(nullptr);
    SetLayoutExcess(0, 0);
}

void GameTest::Guard(const std::function<void()>& action)
{
    // Once a fatal error is kept, no more game code runs, as after the real program's end, and the
    // first message is the one that stays.
    if (!fatal.empty()) return;
    try {
        action();
    } catch (const FatalErrorThrown& e) {
        fatal = e.what();
    }
    // Sounds are checked after every action, even one that threw, so a play started by a key or
    // click is named while its sound is still in the table.
    WatchSounds();
}

void GameTest::StartUp(int screenWidth, int screenHeight, uint32_t seed)
{
    // The size is set before the form is built, so start-up sees this screen.
    platform.app.screen = ScreenInfo{screenWidth, screenHeight, 24};
    Guard([this] { form_ = new TForm1(); });
    // ASSERT only returns from StartUp itself, which is why EnterGame checks `fatal` again after
    // calling it.
    ASSERT_TRUE(fatal.empty()) << fatal;
    window = &platform.app.window;
    // Start-up seeds from the clock; the test's seed replaces it before
    // anything in a scene draws a number.
    SeedRandom(seed);
    Step();
    ASSERT_STREQ(SceneName(), "Intro");
}

void GameTest::EnterGame(int screenWidth, int screenHeight, uint32_t seed)
{
    StartUp(screenWidth, screenHeight, seed);
    ASSERT_TRUE(fatal.empty()) << fatal;
    // Press and release happen with no step between them, and the switch itself comes later, so
    // RunUntil steps until Game is current; it fails after kIntroToGameLimit ms or on a fatal
    // error.
    Key(VK_RETURN);
    ASSERT_TRUE(RunUntil([this] { return std::strcmp(SceneName(), "Game") == 0; }, kIntroToGameLimit)) << fatal;
}

void GameTest::GoTo(const char* scene)
{
    // StartScene only asks for the scene; the step that follows starts it, so the new scene must
    // not have run a frame yet.
    Guard([scene] { TheStage->StartScene(scene); });
    Step();
    ASSERT_STREQ(SceneName(), scene) << fatal;
    ASSERT_EQ(Scene()->FramesRun, 0);
}

void GameTest::RestartGame() { GoTo("Game"); }

void GameTest::Step()
{
    if (!fatal.empty()) return;
    // The clock moves before the frame so the frame sees the new time, and a sound whose time is
    // up is finished before the frame can start another one.
    platform.clock.Advance(1);
    WatchSounds();
    Guard([] { AnimateStage(); });
}

void GameTest::Run(uint32_t ms)
{
    // Stops early on a fatal error; Run(0) takes no step.
    for (uint32_t i = 0; i < ms && fatal.empty(); ++i) Step();
}

bool GameTest::RunUntil(const std::function<bool()>& done, uint32_t limitMs)
{
    // done() is checked before each step, so a condition that already holds takes no step. The
    // last call reports the state after the final step; with a limit of 0 it simply returns done()
    // at once.
    for (uint32_t i = 0; i < limitMs && !done() && fatal.empty(); ++i) Step();
    return done();
}

// The difference of two virtual-clock readings: the scene's start time and now.
uint32_t GameTest::SceneTime() const { return Now() - static_cast<uint32_t>(Scene()->StartTime); }

void GameTest::KeyDown(uint16_t key, TShiftState shift)
{
    Guard([&] { window->PressKey(key, shift); });
}

void GameTest::KeyUp(uint16_t key, TShiftState shift)
{
    Guard([&] { window->ReleaseKey(key, shift); });
}

void GameTest::Key(uint16_t key, TShiftState shift)
{
    KeyDown(key, shift);
    KeyUp(key, shift);
}

void GameTest::MoveMouse(int x, int y)
{
    // Stage coordinates become window coordinates by adding the stage origin. The origin is read
    // outside Guard, so a stage must exist.
    const TPoint o = TheStage->Origin;
    Guard([&] { window->MoveMouse(o.X + x, o.Y + y); });
}

void GameTest::MouseDown(int x, int y)
{
    const TPoint o = TheStage->Origin;
    Guard([&] {
        // The pointer is moved first so the scene sees it over the spot before the press, as it
        // would with a real mouse.
        window->MoveMouse(o.X + x, o.Y + y);
        window->events->MouseDown(mbLeft, ssLeft, o.X + x, o.Y + y);
    });
}

void GameTest::MouseUp(int x, int y)
{
    const TPoint o = TheStage->Origin;
    Guard([&] {
        window->MoveMouse(o.X + x, o.Y + y);
        // The release reports no button still held, which is the shift state 0.
        window->events->MouseUp(mbLeft, 0, o.X + x, o.Y + y);
    });
}

void GameTest::Click(int x, int y)
{
    MouseDown(x, y);
    MouseUp(x, y);
}

void GameTest::ClickSprite(const char* name)
{
    const TRect r = StageRectOf(name);
    ASSERT_FALSE(IsEmptyRect(r)) << name << " is not on the stage";
    // The centre of the shown rectangle, using integer halving: Left 10 and Right 21 give x 15.
    Click((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
}

TScene* GameTest::Scene() const { return TheStage ? TheStage->CurrentScene : nullptr; }

const char* GameTest::SceneName() const { return Scene() ? Scene()->Name : "(none)"; }

TGraphicSprite* GameTest::Sprite(const char* name) const
{
    TScene* scene = Scene();
    // The loop also covers a null scene. A missing name fails the test but still returns an
    // object, so the caller can read its fields without crashing.
    for (int i = 0; scene && i < scene->SpriteCount; ++i)
        if (SameName(scene->Sprites[i]->Name, name)) return scene->Sprites[i];
    ADD_FAILURE() << "no sprite " << name << " in scene " << SceneName();
    // One static object is shared by every miss, so anything written through it stays for later
    // calls.
    static TGraphicSprite none;
    return &none;
}

bool GameTest::Shows(const char* name) const { return Sprite(name)->Visible; }

TRect GameTest::StageRectOf(const char* name) const
{
    TRect r;
    Sprite(name)->GetStageRect(r);
    return r;
}

TPoint GameTest::RecordedPlace(const char* name) const
{
    const SpriteParmEntry* record = TheStageParms ? TheStageParms->FindSprite(name) : nullptr;
    if (!record) {
        ADD_FAILURE() << "no sprite record for " << name;
        // kUnset in both coordinates marks a sprite that has no record.
        return TPoint{kUnset, kUnset};
    }
    return TPoint{record->X, record->Y};
}

void GameTest::WatchSounds()
{
    RecordingWaveOut& device = platform.waveOut;
    TSoundMgr* soundMgr = TheStage ? TheStage->SoundMgr : nullptr;
    // The size of played_ counts the plays already named, so each new device play is named once,
    // in order.
    while (played_.size() < device.plays.size()) {
        const RecordedPlay& play = device.plays[played_.size()];
        std::string name = "(unknown sound)";
        // Plays are matched to table sounds by size and bytes, and the first matching slot wins. A
        // play that matches nothing stays "(unknown sound)".
        for (int i = 0; soundMgr && i < soundMgr->SoundCount; ++i) {
            const TSound* sound = soundMgr->Sounds[i].Sound;
            if (sound && sound->DataSize == play.data.size() &&
                std::memcmp(sound->Data, play.data.data(), play.data.size()) == 0) {
                name = sound->Name;
                break;
            }
        }
        played_.push_back(PlayedSound{name, Now(), false});
        // Only the newest play's start and length are kept, so an earlier play's timing is
        // replaced.
        playStarted_ = Now();
        playLength_ = WaveDurationMs(static_cast<uint32_t>(play.data.size()), play.format);
    }
    // The finish is decided by the virtual clock: a play started at 100 with a length of 250 is
    // finished by the first watch at 350 or later.
    if (device.playing && Now() - playStarted_ >= playLength_) device.FinishPlaying();
}

std::vector<PlayedSound> GameTest::Sounds()
{
    WatchSounds();
    // cutOff is read again from the device on every call, because a play can be reset after it was
    // first named.
    for (size_t i = 0; i < played_.size(); ++i) played_[i].cutOff = platform.waveOut.plays[i].reset;
    return played_;
}

std::vector<std::string> GameTest::SoundNames() { return SoundNamesSince(0); }

size_t GameTest::SoundMark()
{
    WatchSounds();
    return played_.size();
}

std::vector<std::string> GameTest::SoundNamesSince(size_t mark)
{
    std::vector<std::string> names;
    // Sounds() also runs WatchSounds first; a mark at or past the end gives an empty list.
    const std::vector<PlayedSound> sounds = Sounds();
    for (size_t i = mark; i < sounds.size(); ++i) names.push_back(sounds[i].name);
    return names;
}

bool GameTest::SceneRequested(const char* name) const
{
    // Asking for a missing scene ends the run with exactly this message, and that still counts as
    // a request.
    if (fatal == std::string("Unable to find and start scene ") + name) return true;
    if (!TheStage) return false;
    const TScene* pending = TheStage->PendingScene;
    // The name counts if it is either the scene waiting for the next step or the one already
    // running.
    return (pending && SameName(pending->Name, name)) || std::strcmp(SceneName(), name) == 0;
}

bool GameTest::ShowsText(const char* spriteName, const char* text) const
{
    // The sprite's current cast is taken to be a text cast, and that cast is what TextCastShows
    // checks.
    return TextCastShows(static_cast<TTextCast*>(Sprite(spriteName)->Current()), text);
}
