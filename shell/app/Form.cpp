#include "shell/app/Form.h"

#include <ctime>

#include "shell/Random.h"
#include "shell/Threads.h"
#include "shell/app/RealTime.h"
#include "stage/Stage.h"
#include "web/WebTrack.h"

TForm1* Form1 = nullptr;
TStage* TheStage = nullptr;

namespace {
// The window ExitProgram closes; set first thing in StartUp.
TForm1* gExitForm = nullptr;
}  // namespace

TForm1::TForm1()
{
    Window = ThePlatform().app->CreateMainWindow("Lily Heave", 800, 600, clGray);
    Window->SetEventHandler(this);
    SeedRandom(static_cast<uint32_t>(std::time(nullptr)));
    StartUp(this);
}

// Every handler first holds the game's clock at the event's tick; the stage
// then takes the event.
void TForm1::Form1KeyDown(void* sender, uint16_t& key, TShiftState shift)
{
    if (!TheStage) return;
    BeginEventTime();
    TheStage->KeyDown(sender, key, shift);
}

void TForm1::Form1KeyUp2(void* sender, uint16_t& key, TShiftState shift)
{
    if (!TheStage) return;
    BeginEventTime();
    TheStage->KeyUp(sender, key, shift);
}

void TForm1::FormPaint(void*)
{
    if (!TheStage) return;
    BeginEventTime();
    TheStage->InvalidateStage();
}

// The stage's mouse handlers take the pointer once the stage exists.
void TForm1::MouseMove(TShiftState shift, int x, int y)
{
    if (!TheStage) return;
    BeginEventTime();
    TheStage->MouseMove(this, shift, x, y);
}

void TForm1::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (!TheStage) return;
    BeginEventTime();
    TheStage->MouseDown(this, button, shift, x, y);
}

void TForm1::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (!TheStage) return;
    BeginEventTime();
    TheStage->MouseUp(this, button, shift, x, y);
}

// A close request from the window manager ends the game the way the game's
// own exit does, taskbar and all.
void TForm1::CloseRequested()
{
    if (TheStage) {
        BeginEventTime();
        TheStage->Exit();
    } else {
        ExitProgram();
    }
}

void ExitProgram()
{
    if (gExitForm) gExitForm->Window->Close();
    ThePlatform().app->Terminate();
}

void SetExitForm(TForm1* form) { gExitForm = form; }

namespace {
void HoldStepTime() { BeginStepTime(); }
}  // namespace

int RunLilyfling()
{
    IApplication* app = ThePlatform().app;
    // The game sees the machine's clock and sound device only at the start
    // of its steps and input events, which makes a recorded game replayable.
    InstallRealTime();
    SetStepStartHook(&HoldStepTime);
    app->SetTitle("Lilyfling");
    Form1 = new TForm1();
    Form1->Window->Show();
    app->Run();
    return 0;
}
