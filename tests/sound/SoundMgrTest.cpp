// The sound manager on the headless platform: a virtual clock and a wave-out
// device that records what it was asked to play and reports the end of a
// buffer when the test says so.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "SoundTestSupport.h"
#include "WaveBytes.h"
#include "platform/headless/Headless.h"
#include "sound/SoundMgr.h"
#include "sprites/Sprite.h"
#include "stage/Scene.h"
#include "stage/Stage.h"
#include "tests/support/Fatal.h"

namespace {

// What the completion callbacks saw, in order: the sprite's name and how many
// buffers the device had been given by then.
struct Completion {
    // Copied out of the sprite's Name at callback time, so the record does not depend on the
    // sprite afterwards.
    std::string sprite;
    // The size of the device's plays list when the callback ran: {"Frog", 2} means Frog's callback
    // came after the second buffer had already been written.
    size_t playsSoFar;
    // Defaulted equality lets whole vectors of completions be compared in one EXPECT_EQ.
    bool operator==(const Completion&) const = default;
};
// Global because a completion callback receives only a scene and a sprite, with no user data to
// carry a recorder; each fixture constructor clears it.
std::vector<Completion> gCompletions;
// RecordCompletion dereferences this, so it must point at the current fixture's device before any
// sound that uses that callback can finish.
RecordingWaveOut* gDevice = nullptr;

void RecordCompletion(TScene*, TGraphicSprite* sprite)
{
    gCompletions.push_back({sprite->Name, gDevice->plays.size()});
}

// Finds the fixture by exact, case-sensitive name and regenerates the sample bytes the device
// should have been given; an unknown name records a non-fatal failure and returns an empty vector,
// so the comparison that follows fails too.
std::vector<uint8_t> SamplesOf(const char* name)
{
    for (const WaveFixture& fixture : kWaveFixtures) {
        if (std::strcmp(fixture.name, name) == 0) return WaveSamples(fixture.layout);
    }
    ADD_FAILURE() << "no fixture " << name;
    return {};
}

class SoundMgrTest : public ::testing::Test {
protected:
    // Every test starts with no recorded completions and with gDevice on this fixture's own
    // platform.
    SoundMgrTest()
    {
        gCompletions.clear();
        gDevice = &platform.waveOut;
        std::strcpy(frog.Name, "Frog");
        std::strcpy(bird.Name, "Bird");
        std::strcpy(button.Name, "Button");
    }

    // The manager reads whether there is a device when it is made.
    void MakeManager(bool devicePresent)
    {
        // The old manager is destroyed before the device's presence changes and before the new one
        // is built, so two managers never exist at once.
        mgr.reset();
        platform.waveOut.present = devicePresent;
        mgr = std::make_unique<TSoundMgr>();
    }

    // The device reports the end of its buffer, and only the poll that follows, on this thread,
    // acts on it.
    void FinishAndPoll()
    {
        platform.waveOut.FinishPlaying();
        mgr->PollSound();
    }

    // Declared before mgr, so it is constructed before the manager and destroyed after it.
    HeadlessPlatform platform;
    // Keeps the packed file loaded for the whole test, so sounds are read from it.
    PackedSounds packed;
    // This first manager sees the device presence the platform was built with; MakeManager
    // replaces it.
    std::unique_ptr<TSoundMgr> mgr = std::make_unique<TSoundMgr>();
    TGraphicSprite frog, bird, button;
    // The manager only compares scene pointers.
    int sceneTagA = 0, sceneTagB = 0;
    // Two distinct ints give two distinct addresses, which is all the scene pointers need to be;
    // nothing dereferences them.
    TScene* sceneA = reinterpret_cast<TScene*>(&sceneTagA);
    TScene* sceneB = reinterpret_cast<TScene*>(&sceneTagB);
};

// Frog plays `first` at firstPriority, then Bird asks for `second` at secondPriority; secondPlays
// is whether that second request is expected to win.
struct PriorityCase {
    const char* what;
    const char* first;
    int firstPriority;
    const char* second;
    int secondPriority;
    bool secondPlays;
};

// Lets gtest print a case by its `what` instead of dumping its bytes.
void PrintTo(const PriorityCase& c, std::ostream* os) { *os << c.what; }

class PriorityRule : public SoundMgrTest, public ::testing::WithParamInterface<PriorityCase> {};

TEST_P(PriorityRule, DecidesWhetherARequestCutsOffTheSoundPlaying)
{
    const PriorityCase& c = GetParam();
    // Brings in the resident sounds, which hold the Click.wav and roll6.wav that the cases use.
    LoadResidentSounds(*mgr);
    mgr->RegisterSound("Splash.wav", false);
    ASSERT_TRUE(mgr->PlaySoundByName(nullptr, &frog, c.first, c.firstPriority, RecordCompletion));

    // The return value tells whether the second request started.
    EXPECT_EQ(mgr->PlaySoundByName(nullptr, &bird, c.second, c.secondPriority, RecordCompletion), c.secondPlays);

    const auto& plays = platform.waveOut.plays;
    // A winning request adds a second buffer; a refused one adds nothing.
    ASSERT_EQ(plays.size(), c.secondPlays ? 2u : 1u);
    // The first buffer is reset on the device only when it is cut off.
    EXPECT_EQ(plays[0].reset, c.secondPlays);
    EXPECT_EQ(mgr->CurrentPriority(), c.secondPlays ? c.secondPriority : c.firstPriority);
    // The length is 1 either way: a refused request is not queued, and a winning one takes the
    // place of the sound it cut off.
    EXPECT_EQ(mgr->QueueLength, 1);
    // A sound cut off never reports its completion.
    FinishAndPoll();
    ASSERT_EQ(gCompletions.size(), 1u);
    EXPECT_EQ(gCompletions[0].sprite, c.secondPlays ? "Bird" : "Frog");
}

// A request wins when its priority is at least the current one: 8 after 2 and 5 after 5 cut off,
// while 2 under 8 and 4 under 5 are refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, PriorityRule,
    ::testing::Values(PriorityCase{"HoverRefusedUnderAClick", "Click.wav", 8, "roll6.wav", 2, false},
                      PriorityCase{"ClickCutsAHover", "roll6.wav", 2, "Click.wav", 8, true},
                      PriorityCase{"EqualPriorityCutsOff", "Splash.wav", 5, "Splash.wav", 5, true},
                      PriorityCase{"LowerIsDroppedNotQueued", "Splash.wav", 5, "Click.wav", 4, false}),
    NameByWhat());

TEST_F(SoundMgrTest, QueuedSoundsPlayBackToBackWithTheirCallbacksInOrder)
{
    for (const char* name : {"Splash.wav", "Gulp.wav", "light.wav"}) mgr->RegisterSound(name, false);
    ASSERT_TRUE(mgr->PlaySoundByName(sceneA, &frog, "Splash.wav", 5, RecordCompletion));
    // Queued requests run in the order they were made; the priorities 5, 1 and 9 do not reorder
    // them.
    ASSERT_TRUE(mgr->QueueSoundByName(sceneA, &bird, "Gulp.wav", 5, RecordCompletion));
    // No callback, so the button's sound leaves no completion entry.
    ASSERT_TRUE(mgr->QueueSoundByName(sceneA, &button, "light.wav", 1, nullptr));
    ASSERT_TRUE(mgr->QueueSoundByName(sceneA, &frog, "Gulp.wav", 9, RecordCompletion));
    // Only the head of the queue has reached the device.
    EXPECT_EQ(platform.waveOut.plays.size(), 1u);

    // The end of the buffer is only seen by the next poll, on this thread.
    std::thread([this] { platform.waveOut.FinishPlaying(); }).join();
    EXPECT_TRUE(gCompletions.empty());
    // Handles the reported end: Gulp starts as the third request, then Frog's callback runs with 2
    // plays.
    mgr->PollSound();
    // With no new report this poll does nothing; the counts checked below leave no room for an
    // extra play or callback.
    mgr->PollSound();
    // Gulp ends and light starts (3 plays), then Bird reports; the next end starts the last Gulp
    // (4 plays) without a callback, and the last end reports Frog with 4 plays.
    FinishAndPoll();
    FinishAndPoll();
    FinishAndPoll();

    const auto& plays = platform.waveOut.plays;
    ASSERT_EQ(plays.size(), 4u);
    EXPECT_EQ(plays[0].data, SamplesOf("Splash.wav"));
    EXPECT_EQ(plays[1].data, SamplesOf("Gulp.wav"));
    EXPECT_EQ(plays[2].data, SamplesOf("light.wav"));
    EXPECT_EQ(plays[3].data, SamplesOf("Gulp.wav"));
    // None of the sounds was cut off.
    for (const RecordedPlay& play : plays) EXPECT_FALSE(play.reset);
    // Each callback comes after its own sound, once the next one has started.
    EXPECT_EQ(gCompletions, (std::vector<Completion>{{"Frog", 2}, {"Bird", 3}, {"Frog", 4}}));
    EXPECT_FALSE(mgr->Playing);
    EXPECT_EQ(mgr->QueueLength, 0);
    // The device is closed once the queue has drained.
    EXPECT_FALSE(platform.waveOut.open);
}

// A callback receives only a scene and a sprite, so it reaches the manager through TheSoundMgr; in
// the test below that is the fixture's manager.
void PlayGulpNext(TScene*, TGraphicSprite* sprite)
{
    TheSoundMgr.load()->PlaySoundByName(nullptr, sprite, "Gulp.wav", 3, RecordCompletion);
}

TEST_F(SoundMgrTest, ACallbackMayAskForTheNextSound)
{
    mgr->RegisterSound("Splash.wav", false);
    mgr->RegisterSound("Gulp.wav", false);
    // PlayGulpNext runs when Splash ends; with nothing playing, its priority 3 request starts at
    // once.
    mgr->PlaySoundByName(nullptr, &frog, "Splash.wav", 5, PlayGulpNext);
    FinishAndPoll();
    ASSERT_EQ(platform.waveOut.plays.size(), 2u);
    EXPECT_EQ(platform.waveOut.plays[1].data, SamplesOf("Gulp.wav"));
    FinishAndPoll();
    // The sprite is handed on to the Gulp request, so its completion is Frog's, with both buffers
    // played.
    EXPECT_EQ(gCompletions, (std::vector<Completion>{{"Frog", 2}}));
}

TEST_F(SoundMgrTest, KeptSoundsSurviveReleaseWhateverLaterRegistrationsSay)
{
    LoadResidentSounds(*mgr);
    // The lookup ignores case and returns the existing slot, 1; passing false here does not take
    // the keep mark off Click.wav.
    EXPECT_EQ(mgr->RegisterSound("CLICK.WAV", false), 1);
    EXPECT_EQ(mgr->RegisterSound("Splash.wav", false), 2);
    // Only Splash.wav is unkept; it was the last slot, so the table shrinks to 2.
    mgr->ReleaseSounds();

    EXPECT_EQ(mgr->SoundCount, 2);
    EXPECT_EQ(mgr->FindSound("roll6.wav"), 0);
    EXPECT_EQ(mgr->FindSound("Click.wav"), 1);
    EXPECT_EQ(mgr->DefaultHoverSound, 0);
    EXPECT_EQ(mgr->DefaultHoverPriority, 2);
    EXPECT_EQ(mgr->DefaultClickSound, 1);
    EXPECT_EQ(mgr->DefaultClickPriority, 8);
    // A released name is no longer found, and not finding it is fatal.
    EXPECT_FATAL(mgr->FindSound("Splash.wav"), "Could not find sound Splash.wav");
}

TEST_F(SoundMgrTest, ASceneThatRegistersTheSameSoundsAgainGetsTheSameIndexes)
{
    LoadResidentSounds(*mgr);
    const char* sceneSounds[] = {"Splash.wav", "light.wav", "Gulp.wav"};
    const int first[] = {mgr->RegisterSound(sceneSounds[0], false), mgr->RegisterSound(sceneSounds[1], true),
                         mgr->RegisterSound(sceneSounds[2], false)};
    EXPECT_EQ(first[0], 2);
    EXPECT_EQ(first[1], 3);
    EXPECT_EQ(first[2], 4);

    // Slots 2 and 4 are freed, but kept light.wav at 3 holds the table at 4 entries.
    mgr->ReleaseSounds();
    // Slot 2 is free; slot 4 was at the end and is dropped.
    EXPECT_EQ(mgr->SoundCount, 4);
    EXPECT_EQ(mgr->Sounds[2].Sound, nullptr);

    // Splash.wav refills hole 2, light.wav is found at 3, and Gulp.wav is appended at 4 again.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(mgr->RegisterSound(sceneSounds[i], i == 1), first[i]) << sceneSounds[i];
}

TEST_F(SoundMgrTest, TheFirstFreeSlotIsTakenBeforeANewOne)
{
    mgr->RegisterSound("Splash.wav", false);
    mgr->RegisterSound("Click.wav", true);
    mgr->RegisterSound("Gulp.wav", false);
    mgr->RegisterSound("roll6.wav", true);
    // Unkept slots 0 and 2 become holes; kept roll6.wav at 3 holds the table at 4 entries.
    mgr->ReleaseSounds();
    // Holes are filled lowest first (0, then 2); with none left, Gulp.wav is appended at 4.
    EXPECT_EQ(mgr->RegisterSound("light.wav", false), 0);
    EXPECT_EQ(mgr->RegisterSound("Toga.wav", false), 2);
    EXPECT_EQ(mgr->RegisterSound("Gulp.wav", false), 4);
}

TEST_F(SoundMgrTest, ForgetSceneLeavesOtherScenesRequestsWaiting)
{
    for (const char* name : {"Splash.wav", "Gulp.wav", "light.wav", "Click.wav"}) mgr->RegisterSound(name, false);
    mgr->PlaySoundByName(sceneA, &frog, "Splash.wav", 5, RecordCompletion);
    mgr->QueueSoundByName(sceneB, &bird, "Gulp.wav", 5, RecordCompletion);
    mgr->QueueSoundByName(sceneA, &frog, "light.wav", 5, RecordCompletion);

    // Scene A's sound is playing, so it is reset and the device closed; A's queued request is
    // dropped and B's moves to the head.
    mgr->ForgetScene(sceneA);

    EXPECT_TRUE(platform.waveOut.plays[0].reset);
    EXPECT_FALSE(platform.waveOut.open);
    EXPECT_FALSE(mgr->Playing);
    ASSERT_EQ(mgr->QueueLength, 1);
    EXPECT_EQ(mgr->Queue[0].Scene, sceneB);
    // The other scene's request is not started, and nothing reports it.
    FinishAndPoll();
    EXPECT_EQ(platform.waveOut.plays.size(), 1u);
    EXPECT_TRUE(gCompletions.empty());

    // With nothing playing any priority is taken, and the waiting request goes.
    EXPECT_TRUE(mgr->PlaySoundByName(nullptr, &button, "Click.wav", 0, nullptr));
    EXPECT_EQ(mgr->QueueLength, 1);
    EXPECT_EQ(platform.waveOut.plays.back().data, SamplesOf("Click.wav"));
    EXPECT_TRUE(gCompletions.empty());
}

TEST_F(SoundMgrTest, WithoutADeviceASoundEndsByTheClock)
{
    MakeManager(false);
    // Collects the debug log written while the object lives.
    CaptureDebugLog log;
    // 3308 bytes at 11025 bytes a second is 300 ms, rounded down.
    mgr->RegisterSound("Splash.wav", false);  // 300 ms
    ASSERT_TRUE(mgr->PlaySoundByName(sceneA, &frog, "Splash.wav", 5, RecordCompletion));
    EXPECT_TRUE(mgr->Playing);
    EXPECT_EQ(mgr->CurrentPriority(), 5);

    // The virtual clock moves only when the test advances it; the sound ends at exactly 300 ms.
    platform.clock.Advance(299);
    mgr->PollSound();
    EXPECT_TRUE(gCompletions.empty());
    platform.clock.Advance(1);
    mgr->PollSound();
    EXPECT_EQ(gCompletions.size(), 1u);
    EXPECT_FALSE(mgr->Playing);

    // Nothing reached the recording device, though the log below still traces each wave-out step.
    EXPECT_TRUE(platform.waveOut.calls.empty());
    // The start is stamped 1000 and the end 1300, the sound's 300 ms later.
    EXPECT_EQ(log.text,
              "MyWaveOutOpen 0x1\n"
              "MyWaveOutOpen 0x1\n"
              "MyWaveOutPrepareHeader 0x1\n"
              "MyWaveOutWrite 0x1\n"
              "1000: StartPlayingSound for Splash.wav = 1\n"
              "1300: HandleSoundDone for Splash.wav\n"
              "MyWaveOutUnprepareHeader 0x1\n"
              "MyWaveOutClose 0x1\n");
}

// The loop sleeps until PollSound has work: the end of a sound
// played without a device is due by the clock, a device's report at once.
TEST_F(SoundMgrTest, PollingIsDueAtASilentSoundsEndOrOnceTheDeviceReports)
{
    int32_t due = 0;
    for (bool device : {false, true}) {
        SCOPED_TRACE(device ? "device" : "no device");
        MakeManager(device);
        mgr->RegisterSound("Splash.wav", false);  // 300 ms
        const int32_t now = static_cast<int32_t>(platform.clock.now);
        // With nothing playing, nothing is due.
        EXPECT_FALSE(mgr->NextDue(now, &due));
        ASSERT_TRUE(mgr->PlaySoundByName(sceneA, &frog, "Splash.wav", 5, RecordCompletion));
        // With no device the end is known from the clock; with a device nothing is due until it
        // reports.
        EXPECT_EQ(mgr->NextDue(now, &due), !device);
        if (!device) {
            EXPECT_EQ(due, now + 300);
        } else {
            platform.waveOut.FinishPlaying();
            // Once the device has reported, the poll is due at the very time asked about.
            ASSERT_TRUE(mgr->NextDue(now + 7, &due));
            EXPECT_EQ(due, now + 7);
        }
        platform.clock.Advance(300);
        mgr->PollSound();
        // After the poll has handled the end, nothing more is due.
        EXPECT_FALSE(mgr->NextDue(now + 300, &due));
    }
}

TEST_F(SoundMgrTest, TraceOfASoundCutOffOnTheDevice)
{
    mgr->RegisterSound("Click.wav", false);
    CaptureDebugLog log;
    // Starts slot 0 by index at priority 8 with no callback.
    mgr->PlaySound(nullptr, &button, 0, 8, nullptr);
    mgr->StopCurrentSound();
    // A sound cut off is still traced through HandleSoundDone, and the device is reset before its
    // header is unprepared and it is closed.
    EXPECT_EQ(log.text,
              "MyWaveOutOpen (nil)\n"
              "MyWaveOutOpen 0x5157\n"
              "MyWaveOutPrepareHeader 0x5157\n"
              "MyWaveOutWrite 0x5157\n"
              "1000: StartPlayingSound for Click.wav = 1\n"
              "1000: HandleSoundDone for Click.wav\n"
              "---- CleanUpSound ----\n"
              "MyWaveOutReset 0x5157\n"
              "MyWaveOutUnprepareHeader 0x5157\n"
              "MyWaveOutClose 0x5157\n");
    // Preparing and unpreparing headers never reach the recording device; only these four calls
    // do.
    EXPECT_EQ(platform.waveOut.calls, (std::vector<std::string>{"open", "write", "reset", "close"}));
}

TEST_F(SoundMgrTest, AFormatTheDeviceRefusesLeavesNothingOpen)
{
    mgr->RegisterSound("Splash.wav", false);
    // Makes the device refuse to open in the sound's format.
    platform.waveOut.acceptFormats = false;
    EXPECT_FALSE(mgr->PlaySoundByName(sceneA, &frog, "Splash.wav", 9, RecordCompletion));
    EXPECT_FALSE(mgr->Playing);
    EXPECT_FALSE(platform.waveOut.open);
    // -1 is what CurrentPriority reports when nothing is playing.
    EXPECT_EQ(mgr->CurrentPriority(), -1);
    // The failed request stays at the head and reports nothing.
    EXPECT_EQ(mgr->QueueLength, 1);
    mgr->PollSound();
    EXPECT_TRUE(gCompletions.empty());

    platform.waveOut.acceptFormats = true;
    // With nothing playing, priority 0 wins and replaces the failed request at the head.
    EXPECT_TRUE(mgr->PlaySoundByName(sceneA, &bird, "Splash.wav", 0, RecordCompletion));
    FinishAndPoll();
    // The refused request never wrote a buffer, so Bird's sound was the first of the device's
    // plays.
    EXPECT_EQ(gCompletions, (std::vector<Completion>{{"Bird", 1}}));
}

TEST_F(SoundMgrTest, ReleasingASoundStillPlayingStopsItFirst)
{
    // Buttons ask without a scene, so ForgetScene leaves their sounds alone.
    mgr->RegisterSound("light.wav", false);
    mgr->RegisterSound("Gulp.wav", false);
    mgr->PlaySoundByName(nullptr, &button, "light.wav", 1, RecordCompletion);
    mgr->QueueSoundByName(nullptr, &button, "Gulp.wav", 1, RecordCompletion);
    mgr->ForgetScene(sceneA);
    EXPECT_TRUE(mgr->Playing);

    // Releasing stops the sound still playing and empties the queue, so the waiting Gulp never
    // starts and neither callback runs.
    mgr->ReleaseSounds();
    EXPECT_TRUE(platform.waveOut.plays[0].reset);
    EXPECT_FALSE(platform.waveOut.open);
    EXPECT_FALSE(mgr->Playing);
    EXPECT_EQ(mgr->QueueLength, 0);
    EXPECT_EQ(platform.waveOut.plays.size(), 1u);
    EXPECT_TRUE(gCompletions.empty());
}

TEST_F(SoundMgrTest, RequestsForAReleasedSlotPlayNothing)
{
    mgr->RegisterSound("Splash.wav", false);
    mgr->RegisterSound("Click.wav", true);
    // Splash.wav's slot 0 is freed; kept Click.wav at 1 holds the table at 2 entries.
    mgr->ReleaseSounds();
    // Slot 0 is a hole, 2 is past the end and -1 is below it; each request is refused without
    // being queued.
    EXPECT_FALSE(mgr->PlaySound(nullptr, &frog, 0, 5, nullptr));
    EXPECT_FALSE(mgr->PlaySound(nullptr, &frog, 2, 5, nullptr));
    EXPECT_FALSE(mgr->PlaySound(nullptr, &frog, -1, 5, nullptr));
    EXPECT_TRUE(platform.waveOut.plays.empty());
    EXPECT_EQ(mgr->QueueLength, 0);
}

TEST_F(SoundMgrTest, NamesTheManagerDoesNotHoldAreFatal)
{
    EXPECT_FATAL(mgr->FindSound("Nope.wav"), "Could not find sound Nope.wav");
    EXPECT_FATAL(mgr->PlaySoundByName(nullptr, &frog, "Nope.wav", 5, nullptr), "Could not find sound Nope.wav");
    EXPECT_FATAL(mgr->QueueSoundByName(nullptr, &frog, "Nope.wav", 5, nullptr), "Could not find sound Nope.wav");
    EXPECT_FATAL(mgr->SetDefaultClickSound("Nope.wav", 8), "Could not find sound Nope.wav");
}

TEST_F(SoundMgrTest, TheTableHoldsOneHundredSoundsAndTheQueueTwentyRequests)
{
    char name[32];
    for (int i = 0; i < kMaxSounds; ++i) {
        std::snprintf(name, sizeof name, "Table%d.wav", i);
        ASSERT_EQ(mgr->RegisterSound(name, false), i);
    }
    // A full table makes registration return -1 rather than fail fatally.
    EXPECT_EQ(mgr->RegisterSound("Table100.wav", false), -1);
    EXPECT_EQ(mgr->SoundCount, kMaxSounds);
    // Known names are still found when the table is full.
    EXPECT_EQ(mgr->RegisterSound("table7.wav", true), 7);

    // The sound that plays takes the first of the queue's slots, so nineteen more fill it and the
    // next is refused.
    ASSERT_TRUE(mgr->PlaySound(nullptr, &frog, 0, 5, nullptr));
    for (int i = 1; i < kMaxSoundRequests; ++i) ASSERT_TRUE(mgr->QueueSoundByName(nullptr, &frog, "Table1.wav", 5, nullptr));
    EXPECT_FALSE(mgr->QueueSoundByName(nullptr, &frog, "Table2.wav", 5, nullptr));
    EXPECT_EQ(mgr->QueueLength, kMaxSoundRequests);
}

TEST_F(SoundMgrTest, SerialNumbersStartAtOneAndNameTheFinishedRequest)
{
    mgr->RegisterSound("Gulp.wav", false);
    mgr->PlaySoundByName(nullptr, &frog, "Gulp.wav", 5, nullptr);
    mgr->QueueSoundByName(nullptr, &frog, "Gulp.wav", 5, nullptr);
    EXPECT_EQ(mgr->Queue[0].Serial.load(), 1);
    EXPECT_EQ(mgr->Queue[1].Serial.load(), 2);
    // The device's report names the finished request by its serial before any poll.
    platform.waveOut.FinishPlaying();
    EXPECT_EQ(mgr->DoneSerial.load(), 1);
    mgr->PollSound();
    // The poll clears the finished serial and drops that request, which brings serial 2 to the
    // head.
    EXPECT_EQ(mgr->DoneSerial.load(), 0);
    EXPECT_EQ(mgr->Queue[0].Serial.load(), 2);
}

// The stage a sprite belongs to decides which scene its callback is given:
// the one current when the sound ends, seen at the stage's next step.
TScene* gCallbackScene = nullptr;
void RecordScene(TScene* scene, TGraphicSprite*) { gCallbackScene = scene; }

TEST(SoundMgrOnAStage, TheCallbackGetsTheSceneCurrentWhenTheSoundEnds)
{
    HeadlessPlatform platform;
    PackedSounds packed;
    TStage stage(platform.app.CreateMainWindow("Sound", 800, 600, clBlack), 8, clBlack, false, nullptr, nullptr);
    TScene first("First", 30, nullptr, nullptr), second("Second", 30, nullptr, nullptr);
    TGraphicSprite sprite;
    sprite.Stage = &stage;
    stage.CurrentScene = &first;
    TSoundMgr& sounds = *stage.SoundMgr;
    sounds.RegisterSound("Gulp.wav", false);
    gCallbackScene = nullptr;

    // The request names the first scene, which is not the one the callback will get.
    ASSERT_TRUE(sounds.PlaySoundByName(&first, &sprite, "Gulp.wav", 5, RecordScene));
    stage.CurrentScene = &second;
    platform.waveOut.FinishPlaying();
    // The device's report alone does not run the callback.
    EXPECT_EQ(gCallbackScene, nullptr);
    // The stage's step runs the callback with the scene current then.
    stage.Animate();
    EXPECT_EQ(gCallbackScene, &second);
    // The game never destroys its stage's managers; the test frees its own.
    delete stage.SoundMgr;
    stage.SoundMgr = nullptr;
    SetEngineStage(nullptr);
}

}  // namespace
