// Keys and the pointer: recorded by the stage, taken by sprites topmost first.
#include "sound/SoundMgr.h"
#include "tests/engine/EngineFixture.h"

namespace {

// Scene and sprite callbacks are plain functions with no context, so these counts are globals,
// reset in SetUp.
int gKeyDowns = 0;
int gKeyUps = 0;
int gMouseDowns = 0;
int gClicks = 0;
std::vector<std::string> gClicked;

// The key is taken by reference, but these counters leave it as it is.
void KeyDownCounter(TScene*, void*, uint16_t&, TShiftState) { ++gKeyDowns; }
void KeyUpCounter(TScene*, void*, uint16_t&, TShiftState) { ++gKeyUps; }
void MouseDownCounter(TScene*) { ++gMouseDowns; }
void Clicked(TScene*, TGraphicSprite* sprite)
{
    ++gClicks;
    gClicked.push_back(sprite->Name);
}

class InputTest : public EngineTest {
protected:
    void SetUp() override
    {
        gKeyDowns = gKeyUps = gMouseDowns = gClicks = 0;
        gClicked.clear();
        MakeStage();  // origin (112, 84)
        // Events the headless window raises reach the stage through forward. Tests also call
        // forward directly to skip the window.
        window->SetEventHandler(&forward);
        forward.stage = stage;
        scene = MakeScene("Test");
        scene->SetKeyDownHandler(&KeyDownCounter);
        scene->SetKeyUpHandler(&KeyUpCounter);
        scene->OnMouseDown = &MouseDownCounter;
        // Makes "Test" the current scene before any test body runs.
        stage->SetNextScene(scene, nullptr);
        Step();
    }

    // Window events reach the stage as the main form passes them.
    struct Forward : IWindowEvents {
        // forward passes itself as the sender, as the main form passes itself.
        void KeyDown(uint16_t& key, TShiftState shift) override { stage->KeyDown(this, key, shift); }
        void KeyUp(uint16_t& key, TShiftState shift) override { stage->KeyUp(this, key, shift); }
        void MouseMove(TShiftState s, int x, int y) override { stage->MouseMove(this, s, x, y); }
        void MouseDown(TMouseButton b, TShiftState s, int x, int y) override { stage->MouseDown(this, b, s, x, y); }
        void MouseUp(TMouseButton b, TShiftState s, int x, int y) override { stage->MouseUp(this, b, s, x, y); }
        void Paint() override {}
        void CloseRequested() override {}
        TStage* stage = nullptr;
    } forward;

    void NextFrame()
    {
        // 34 ms is one frame at the default 30 fps, whose period is about 33.3 ms.
        Advance(34);
        Step();
    }

    // Stage point to window point.
    int WX(int x) const { return x + 112; }
    int WY(int y) const { return y + 84; }

    TScene* scene = nullptr;
};

TEST_F(InputTest, AClickNoSpriteTookStaysWithTheSceneItWasMadeIn)
{
    // A click on the empty stage of one scene, then a switch to a scene with
    // a button under that point and a background handler.
    forward.MouseDown(mbLeft, 0, WX(300), WY(300));
    forward.MouseUp(mbLeft, 0, WX(300), WY(300));
    TScene* next = MakeScene("Next");
    next->OnMouseDown = &MouseDownCounter;
    SolidCast("normal", 40, 20, kBlue);
    SolidCast("lit", 40, 20, kGreen);
    TButtonSprite* button = next->NewButtonSprite("Button", "normal", "lit", 300, 300);
    button->ClickCallback = &Clicked;
    stage->SetNextScene(next, nullptr);
    // The switch clears the press and release positions, so neither the new button nor the
    // background handler sees the old click.
    Step();
    NextFrame();
    NextFrame();
    EXPECT_EQ(gClicks, 0);
    EXPECT_EQ(gMouseDowns, 0);
    EXPECT_EQ(stage->PressPosition, (TPoint{-1, -1}));
    EXPECT_EQ(stage->ReleasePosition, (TPoint{-1, -1}));
}

TEST_F(InputTest, ShiftEnterIsSwallowedOnKeyDownOnly)
{
    HeadlessWindow& w = platform.app.window;
    w.PressKey(VK_RETURN, ssShift);
    w.ReleaseKey(VK_RETURN, ssShift);
    w.PressKey(VK_RETURN);
    w.PressKey(VK_SPACE, ssShift);
    // Shift+Enter is dropped on key down but its key up still arrives. Plain Enter and Shift+Space
    // both count, which makes two downs and one up.
    EXPECT_EQ(gKeyDowns, 2);
    EXPECT_EQ(gKeyUps, 1);
}

TEST_F(InputTest, PointerIsRecordedInStageCoordinates)
{
    EXPECT_EQ(stage->PointerPosition, (TPoint{-1, -1}));
    // The stage's origin in window coordinates maps to (0, 0).
    platform.app.window.MoveMouse(112, 84);
    EXPECT_EQ(stage->PointerPosition, (TPoint{0, 0}));
    forward.MouseDown(mbLeft, 0, 112, 84);
    EXPECT_EQ(stage->PressPosition, (TPoint{0, 0}));
}

TEST_F(InputTest, OnlyTheLastPressAndReleaseBetweenFramesCount)
{
    TGraphicSprite* target = AddSprite(scene, "Target", SolidCast("t", 20, 20, kRed), 100, 100);
    target->Clickable = true;
    target->ClickCallback = &Clicked;
    platform.app.window.Click(WX(100), WY(100));
    platform.app.window.Click(WX(400), WY(400));
    // The second click replaces the first before any frame runs.
    EXPECT_EQ(stage->ReleasePosition, (TPoint{400, 400}));
    NextFrame();
    EXPECT_EQ(gClicks, 0);
    EXPECT_EQ(gMouseDowns, 1);  // the second press, on the empty stage
    // The frame takes the press and release, setting both positions back to (-1, -1).
    EXPECT_EQ(stage->PressPosition, (TPoint{-1, -1}));
}

TEST_F(InputTest, ReleaseWithoutPressSinceTheSceneStartedIsIgnored)
{
    // A release with no press since the scene started is not recorded.
    forward.MouseUp(mbLeft, 0, WX(50), WY(50));
    EXPECT_EQ(stage->ReleasePosition, (TPoint{-1, -1}));
    forward.MouseDown(mbLeft, 0, WX(50), WY(50));
    forward.MouseUp(mbLeft, 0, WX(50), WY(50));
    EXPECT_EQ(stage->ReleasePosition, (TPoint{50, 50}));
}

TEST_F(InputTest, ButtonOnTopTakesTheClickAloneAndPlaysTheClickOnce)
{
    // With no device, the click request stays readable in the queue.
    stage->SoundMgr->DevicePresent = false;
    TGraphicSprite* below = AddSprite(scene, "Below", SolidCast("below", 60, 60, kRed), 200, 200);
    below->Clickable = true;
    below->ClickCallback = &Clicked;
    SolidCast("normal", 40, 20, kBlue);
    SolidCast("lit", 40, 20, kGreen);
    // The button is added after Below at the same point, so it is on top and takes the click
    // first.
    TButtonSprite* button = scene->NewButtonSprite("Button", "normal", "lit", 200, 200);
    button->ClickCallback = &Clicked;
    TSound* click = stage->SoundMgr->Sounds[AddTestSound("click", 0x22)].Sound;
    stage->SoundMgr->SetDefaultClickSound("click", 8);

    platform.app.window.Click(WX(200), WY(200));
    NextFrame();
    EXPECT_EQ(gClicked, (std::vector<std::string>{"Button"}));
    EXPECT_EQ(gMouseDowns, 0);
    EXPECT_EQ(stage->SoundMgr->QueueLength, 1);
    EXPECT_EQ(stage->SoundMgr->Queue[0].Sound, click);
    NextFrame();
    // The second frame neither repeats the click nor replays its sound.
    EXPECT_EQ(gClicks, 1);

    // Right and bottom edges of the hit rectangle are outside it.
    button->SetHoverSound(nullptr, 0);  // silent: no click sound either
    // Empties the queue, so the last check sees only new requests.
    stage->SoundMgr->StopCurrentSound();
    // The button is 40 x 20 centred on (200, 200), so it covers x 180 to 219 and y 190 to 209. x
    // 220 misses it and lands on Below.
    platform.app.window.Click(WX(220), WY(200));
    NextFrame();
    EXPECT_EQ(gClicked.back(), "Below");
    platform.app.window.Click(WX(219), WY(209));
    NextFrame();
    EXPECT_EQ(gClicked.back(), "Button");
    EXPECT_EQ(stage->SoundMgr->QueueLength, 0);
}

TEST_F(InputTest, AButtonFoundByNameTakesTheCallbackSetThroughTheSceneLookup)
{
    stage->SoundMgr->DevicePresent = false;
    SolidCast("normal", 40, 20, kBlue);
    SolidCast("lit", 40, 20, kGreen);
    scene->NewButtonSprite("Play", "normal", "lit", 200, 200);
    // Scenes reach their buttons through FindSprite, which gives a TGraphicSprite.
    TGraphicSprite* found = scene->FindSprite("Play");
    // A callback set through the base pointer still reaches the button's click.
    found->ClickCallback = &Clicked;
    platform.app.window.Click(WX(200), WY(200));
    NextFrame();
    EXPECT_EQ(gClicked, (std::vector<std::string>{"Play"}));
    EXPECT_EQ(gMouseDowns, 0);
}

TEST_F(InputTest, HoveringAFlashingButtonShowsTheLitPicture)
{
    stage->SoundMgr->DevicePresent = false;
    SolidCast("off", 40, 20, kBlue);
    SolidCast("on", 40, 20, kGreen);
    TButtonSprite* button = scene->NewButtonSprite("Big", "off", "on", 300, 300);
    // Count 3, first light after 100 ms, lit 300 ms, rest 2500 ms, in that order.
    button->StartFlash(3, 100, 300, 2500);
    NextFrame();
    EXPECT_EQ(button->CurrentCast, 0);
    // 120 ms passes the 100 ms delay, so the first flash is lit.
    Run(120);  // the first flash lights it
    EXPECT_EQ(button->FlashPhase, 1);
    Run(300);  // and it goes dark again
    EXPECT_EQ(button->FlashPhase, 0);
    EXPECT_EQ(button->CurrentCast, 0);
    platform.app.window.MoveMouse(WX(300), WY(300));
    NextFrame();
    EXPECT_EQ(button->Hovered, 1);
    EXPECT_EQ(button->CurrentCast, 1);
    Run(700);
    EXPECT_EQ(button->CurrentCast, 1);  // lit whatever the phase
    platform.app.window.MoveMouse(WX(10), WY(10));
    NextFrame();
    // Once the pointer leaves, the picture follows the flash phase again.
    EXPECT_EQ(button->CurrentCast, button->FlashPhase);
}

// Enter and leave are logged by name, so their order can be checked.
std::vector<std::string> gEvents;
void Entered(TScene*, TGraphicSprite* sprite) { gEvents.push_back(std::string("enter ") + sprite->Name); }
void Left(TScene*, TGraphicSprite* sprite) { gEvents.push_back(std::string("leave ") + sprite->Name); }

// Buttons with the resident sounds as start-up sets them: "roll6.wav" to hover
// (priority 2) and "Click.wav" to click (priority 8); markers tell them apart.
class ButtonTest : public InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        gEvents.clear();
        // Each sound's bytes are filled with its marker, so PlayedMarkers tells which sound the
        // device got.
        AddTestSound("roll6.wav", kHover);
        AddTestSound("Click.wav", kClick);
        stage->SoundMgr->SetDefaultHoverSound("roll6.wav", 2);
        stage->SoundMgr->SetDefaultClickSound("Click.wav", 8);
        SolidCast("normal", 40, 20, kBlue);
        SolidCast("lit", 40, 20, kGreen);
    }

    TButtonSprite* MakeButton(const char* name, int x, int y)
    {
        TButtonSprite* button = scene->NewButtonSprite(name, "normal", "lit", x, y);
        button->EnterCallback = &Entered;
        button->LeaveCallback = &Left;
        button->ClickCallback = &Clicked;
        return button;
    }

    // A clickable sprite under the button's spot, 60 x 60.
    TGraphicSprite* MakeBelow(int x, int y)
    {
        TGraphicSprite* below = AddSprite(scene, "Below", SolidCast("below", 60, 60, kRed), x, y);
        below->Clickable = true;
        below->ClickCallback = &Clicked;
        return below;
    }

    // The marker values only need to differ from each other and from 0, which PlayedMarkers gives
    // for empty data.
    static constexpr uint8_t kHover = 0x11, kClick = 0x22, kOwnHover = 0x33, kLight = 0x44;
};

TEST_F(ButtonTest, EnterAndLeaveFollowThePointerWithTheButtonsOwnHoverSound)
{
    TButtonSprite* plain = MakeButton("Plain", 200, 200);
    TButtonSprite* own = MakeButton("Own", 400, 200);
    AddTestSound("hover2.wav", kOwnHover);
    own->SetHoverSound("hover2.wav", 5);

    platform.app.window.MoveMouse(WX(200), WY(200));
    NextFrame();
    EXPECT_EQ(plain->Hovered, 1);
    EXPECT_EQ(plain->CurrentCast, 1);
    platform.app.window.MoveMouse(WX(210), WY(205));  // still over it: no second enter
    NextFrame();
    platform.app.window.MoveMouse(WX(400), WY(200));
    NextFrame();
    // Topmost first: the later button enters before the earlier one leaves.
    EXPECT_EQ(gEvents, (std::vector<std::string>{"enter Plain", "enter Own", "leave Plain"}));
    EXPECT_EQ(plain->CurrentCast, 0);
    EXPECT_EQ(own->CurrentCast, 1);
    // The own hover sound went in at priority 5, not the default 2.
    EXPECT_EQ(stage->SoundMgr->Queue[0].Priority, 5);

    // A named hover sound leaves the default click sound in place.
    platform.app.window.Click(WX(400), WY(200));
    NextFrame();
    EXPECT_EQ(gClicked, (std::vector<std::string>{"Own"}));
    // In order: the default hover for Plain, Own's hover, then the default click.
    EXPECT_EQ(PlayedMarkers(), (std::vector<uint8_t>{kHover, kOwnHover, kClick}));
}

TEST_F(ButtonTest, ADisabledButtonNeitherLightsNorClicksYetKeepsThePointsFromTheSpritesBelow)
{
    // Below sits under the same point, so this checks that the disabled button still takes the
    // pointer from it.
    MakeBelow(200, 200);
    TButtonSprite* button = MakeButton("Off", 200, 200);
    button->Enabled = false;
    platform.app.window.Click(WX(200), WY(200));
    NextFrame();
    EXPECT_EQ(button->Hovered, 0);
    EXPECT_EQ(button->CurrentCast, 0);
    EXPECT_TRUE(gEvents.empty());
    EXPECT_EQ(gClicks, 0);
    EXPECT_EQ(gMouseDowns, 0);
    EXPECT_TRUE(PlayedMarkers().empty());
    // The release was taken without a click, so no handler ran.
    EXPECT_EQ(stage->ReleasePosition, (TPoint{-1, -1}));

    button->Enabled = true;  // the pointer is still over it
    NextFrame();
    // The enter happens on the next frame even though the pointer did not move.
    EXPECT_EQ(gEvents, (std::vector<std::string>{"enter Off"}));
    EXPECT_EQ(button->CurrentCast, 1);
}

TEST_F(ButtonTest, AReleaseOverAButtonWithoutAClickCallbackReachesNothing)
{
    MakeBelow(200, 200);
    TButtonSprite* button = MakeButton("Quiet", 200, 200);  // 180..220 of the sprite below's 170..230
    button->ClickCallback = nullptr;
    platform.app.window.Click(WX(200), WY(200));
    NextFrame();
    EXPECT_EQ(gClicks, 0);
    EXPECT_EQ(gMouseDowns, 0);
    EXPECT_EQ(stage->ReleasePosition, (TPoint{-1, -1}));
    // The hover sound plays, but with no click callback there is no click sound.
    EXPECT_EQ(PlayedMarkers(), (std::vector<uint8_t>{kHover}));  // no click sound
    // Beside the button the sprite below takes the click.
    platform.app.window.Click(WX(225), WY(200));
    NextFrame();
    EXPECT_EQ(gClicked, (std::vector<std::string>{"Below"}));
}

// The end screen's settings: burst 3, 1500 ms delay, 300 ms on, 2500 ms rest.
TEST_F(ButtonTest, AFlashingButtonLightsThreeTimesThenRestsWithItsFlashSoundEachTime)
{
    AddTestSound("light.wav", kLight);
    TButtonSprite* button = MakeButton("BigRedButton", 300, 300);
    const uint32_t t = platform.clock.now;
    button->StartFlash(3, 1500, 300, 2500);
    button->SetFlashSound("light.wav", 1);
    std::vector<std::pair<uint32_t, int>> changes;  // (ms after the start, phase)
    int phase = 0;
    for (uint32_t ms = 1; ms <= 6000; ++ms) {
        platform.clock.now = t + ms;
        bool pressUnclaimed = true, releaseUnclaimed = true;
        // Drives the button directly once per millisecond, with the press and release marked
        // unclaimed, rather than through stage frames.
        button->HandleButtonInput(stage, static_cast<int32_t>(t + ms), pressUnclaimed, releaseUnclaimed);
        if (button->FlashPhase != phase) changes.push_back({ms, phase = button->FlashPhase});
        EXPECT_EQ(button->CurrentCast, button->FlashPhase);
        // A louder sound while the second flash lights: the flash sound gives way.
        if (ms == 1600) stage->SoundMgr->PlaySoundByName(nullptr, nullptr, "Click.wav", 8, nullptr);
        if (ms == 2600) {
            // Ends the click sound, and the poll frees the device for the third flash's sound.
            platform.waveOut.FinishPlaying();
            stage->SoundMgr->PollSound();
        }
    }
    // Lit 300 ms and dark 300 ms between flashes. After the third goes dark at 3001, the 2500 ms
    // rest gives the next burst at 5501.
    EXPECT_EQ(changes, (std::vector<std::pair<uint32_t, int>>{{1501, 1}, {1801, 0}, {2101, 1}, {2401, 0},
                                                              {2701, 1}, {3001, 0}, {5501, 1}, {5801, 0}}));
    // The second flash's light sound gives way to the louder click, so the device gets four
    // sounds, not five.
    EXPECT_EQ(PlayedMarkers(), (std::vector<uint8_t>{kLight, kClick, kLight, kLight}));
    // The last request is the fourth flash's sound at priority 1.
    EXPECT_EQ(stage->SoundMgr->Queue[0].Priority, 1);
}

TEST_F(ButtonTest, StartingTheSceneAgainResetsItsButtonsButKeepsTheirChoices)
{
    AddTestSound("light.wav", kLight);
    TButtonSprite* button = MakeButton("BigRedButton", 300, 300);
    button->SetHoverSound(nullptr, 0);
    // A zero delay lights the button on the first frame.
    button->StartFlash(3, 0, 300, 2500);
    button->SetFlashSound("light.wav", 1);
    platform.app.window.MoveMouse(WX(300), WY(300));
    NextFrame();
    ASSERT_EQ(button->Hovered, 1);
    ASSERT_EQ(button->FlashPhase, 1);
    // State set by the test, which the restart must undo.
    button->Enabled = false;
    button->MoveTo(320, 330);
    platform.app.window.MoveMouse(WX(10), WY(10));

    stage->StartScene("Test");
    Step();
    // Starting the scene again clears flashing, hover, enabled state and position.
    EXPECT_FALSE(button->Flashing);
    EXPECT_EQ(button->FlashPhase, 0);
    EXPECT_EQ(button->FlashCount, 0);
    EXPECT_EQ(button->FlashNextTime, 0);
    EXPECT_EQ(button->FlashSound.Index, -1);
    EXPECT_EQ(button->Hovered, 0);
    EXPECT_EQ(button->CurrentCast, 0);
    EXPECT_TRUE(button->Enabled);
    EXPECT_EQ(button->Position, (TPoint{300, 300}));
    // The hover choice keeps the value SetHoverSound(nullptr, 0) gave it, unlike the flash sound,
    // whose index returns to -1.
    EXPECT_EQ(button->HoverSound.Index, -2);
    EXPECT_EQ(button->EnterCallback, &Entered);
    EXPECT_EQ(button->ClickCallback, &Clicked);
}

}  // namespace
