// Keys and the pointer: recorded by the stage, taken by sprites topmost first.
#include "sound/SoundMgr.h"
#include "tests/engine/EngineFixture.h"

namespace {

int gKeyDowns = 0;
int gKeyUps = 0;
int gMouseDowns = 0;
int gClicks = 0;
std::vector<std::string> gClicked;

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
        window->SetEventHandler(&forward);
        forward.stage = stage;
        scene = MakeScene("Test");
        scene->SetKeyDownHandler(&KeyDownCounter);
        scene->SetKeyUpHandler(&KeyUpCounter);
        scene->OnMouseDown = &MouseDownCounter;
        stage->SetNextScene(scene, nullptr);
        Step();
    }

    // Window events reach the stage as the main form passes them.
    struct Forward : IWindowEvents {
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
        Advance(34);
        Step();
    }

    // Stage point to window point.
    int WX(int x) const { return x + 112; }
    int WY(int y) const { return y + 84; }

    TScene* scene = nullptr;
};

TEST_F(InputTest, ShiftEnterIsSwallowedOnKeyDownOnly)
{
    HeadlessWindow& w = platform.app.window;
    w.PressKey(VK_RETURN, ssShift);
    w.ReleaseKey(VK_RETURN, ssShift);
    w.PressKey(VK_RETURN);
    w.PressKey(VK_SPACE, ssShift);
    EXPECT_EQ(gKeyDowns, 2);
    EXPECT_EQ(gKeyUps, 1);
}

TEST_F(InputTest, PointerIsRecordedInStageCoordinates)
{
    EXPECT_EQ(stage->PointerPosition, (TPoint{-1, -1}));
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
    EXPECT_EQ(stage->ReleasePosition, (TPoint{400, 400}));
    NextFrame();
    EXPECT_EQ(gClicks, 0);
    EXPECT_EQ(gMouseDowns, 1);  // the second press, on the empty stage
    EXPECT_EQ(stage->PressPosition, (TPoint{-1, -1}));
}

TEST_F(InputTest, ReleaseWithoutPressSinceTheSceneStartedIsIgnored)
{
    forward.MouseUp(mbLeft, 0, WX(50), WY(50));
    EXPECT_EQ(stage->ReleasePosition, (TPoint{-1, -1}));
    forward.MouseDown(mbLeft, 0, WX(50), WY(50));
    forward.MouseUp(mbLeft, 0, WX(50), WY(50));
    EXPECT_EQ(stage->ReleasePosition, (TPoint{50, 50}));
}

TEST_F(InputTest, ButtonOnTopTakesTheClickAloneAndPlaysTheClickOnce)
{
    stage->SoundMgr->DevicePresent = false;
    TGraphicSprite* below = AddSprite(scene, "Below", SolidCast("below", 60, 60, kRed), 200, 200);
    below->Clickable = true;
    below->ClickCallback = &Clicked;
    SolidCast("normal", 40, 20, kBlue);
    SolidCast("lit", 40, 20, kGreen);
    TButtonSprite* button = scene->NewButtonSprite("Button", "normal", "lit", 200, 200);
    button->ClickCallback = &Clicked;
    // A click sound the manager can play without packed data.
    auto* click = new TSound("click");
    click->DataSize = 100;
    click->Data = static_cast<uint8_t*>(TrackedAlloc(100, "test"));
    click->Format.avgBytesPerSec = 11025;
    click->DurationMs = 9;
    stage->SoundMgr->Sounds[0].Sound = click;
    stage->SoundMgr->SoundCount = 1;
    stage->SoundMgr->DefaultClickSound = 0;
    stage->SoundMgr->DefaultClickPriority = 8;
    stage->SoundMgr->DefaultHoverSound = -1;

    platform.app.window.Click(WX(200), WY(200));
    NextFrame();
    EXPECT_EQ(gClicked, (std::vector<std::string>{"Button"}));
    EXPECT_EQ(gMouseDowns, 0);
    EXPECT_EQ(stage->SoundMgr->QueueLength, 1);
    EXPECT_EQ(stage->SoundMgr->Queue[0].Sound, click);
    NextFrame();
    EXPECT_EQ(gClicks, 1);

    // Right and bottom edges of the hit rectangle are outside it.
    button->SetHoverSound(nullptr, 0);  // silent: no click sound either
    stage->SoundMgr->StopCurrentSound();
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
    button->StartFlash(3, 100, 300, 2500);
    NextFrame();
    EXPECT_EQ(button->CurrentCast, 0);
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
    EXPECT_EQ(button->CurrentCast, button->FlashPhase);
}

}  // namespace
