#include "shell/app/Form.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "base/Diagnostics.h"
#include "base/Random.h"
#include "base/Threads.h"
#include "shell/app/RealTime.h"
#include "shell/app/Recorder.h"
#include "stage/Stage.h"
#include "web/ProofUpload.h"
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

// Every handler first holds the game's clock at the event's tick and
// records the event (shell/app/Recorder.h); the stage then takes it.
void TForm1::Form1KeyDown(void* sender, uint16_t& key, TShiftState shift)
{
    if (!TheStage) return;
    const int32_t args[] = {key, shift};
    BeginInputEvent(RecordKind::KeyDown, args);
    TheStage->KeyDown(sender, key, shift);
}

void TForm1::Form1KeyUp2(void* sender, uint16_t& key, TShiftState shift)
{
    if (!TheStage) return;
    const int32_t args[] = {key, shift};
    BeginInputEvent(RecordKind::KeyUp, args);
    TheStage->KeyUp(sender, key, shift);
}

void TForm1::FormPaint(void*)
{
    if (!TheStage) return;
    BeginInputEvent(RecordKind::Paint);
    TheStage->InvalidateStage();
}

// The stage's mouse handlers take the pointer once the stage exists. The
// recording keeps stage pixels, which do not depend on the screen.
void TForm1::MouseMove(TShiftState shift, int x, int y)
{
    if (!TheStage) return;
    const int32_t args[] = {x - TheStage->Origin.X, y - TheStage->Origin.Y, shift};
    BeginInputEvent(RecordKind::Move, args);
    TheStage->MouseMove(this, shift, x, y);
}

void TForm1::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (!TheStage) return;
    const int32_t args[] = {button, x - TheStage->Origin.X, y - TheStage->Origin.Y, shift};
    BeginInputEvent(RecordKind::Press, args);
    TheStage->MouseDown(this, button, shift, x, y);
}

void TForm1::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (!TheStage) return;
    const int32_t args[] = {button, x - TheStage->Origin.X, y - TheStage->Origin.Y, shift};
    BeginInputEvent(RecordKind::Release, args);
    TheStage->MouseUp(this, button, shift, x, y);
}

// A close request from the window manager ends the game the way the game's
// own exit does, taskbar and all.
void TForm1::CloseRequested()
{
    if (TheStage) {
        BeginInputEvent(RecordKind::Close);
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

int RunLilyfling()
{
    IApplication* app = ThePlatform().app;
    // The game sees the machine's clock and sound device only at the start
    // of its steps and input events, which makes a recorded game replayable.
    InstallRealTime();
    SetStepStartHook(&BeginGameStep);
    app->SetTitle("Lilyfling");
    // The file is made before anything shows, so a path that cannot be
    // written is reported at once.
    const char* recording = std::getenv("LILYFLING_RECORD");
    std::string problem;
    if (recording && *recording && !OpenGameRecording(recording, &problem))
        FatalError("Cannot record the game (LILYFLING_RECORD): ", problem.c_str());
    Form1 = new TForm1();
    BeginGameRecording();
    // The end screen's button sends the recording kept in memory as the proof.
    SetGameProofSource(&GameProof);
    Form1->Window->Show();
    app->Run();
    if (!EndGameRecording(&problem)) std::fprintf(stderr, "LILYFLING_RECORD: %s\n", problem.c_str());
    return 0;
}
