#pragma once
// The main window and the start-up sequence that builds every other object.
#include "platform/Platform.h"

class TStage;
class TWebTrack;

class TForm1 final : public IWindowEvents {
public:
    TForm1();

    // The window's handlers.
    void Form1KeyDown(void* sender, uint16_t& key, TShiftState shift);
    void Form1KeyUp2(void* sender, uint16_t& key, TShiftState shift);
    void FormPaint(void* sender);

    // IWindowEvents.
    void KeyDown(uint16_t& key, TShiftState shift) override { Form1KeyDown(this, key, shift); }
    void KeyUp(uint16_t& key, TShiftState shift) override { Form1KeyUp2(this, key, shift); }
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void Paint() override { FormPaint(this); }
    void CloseRequested() override;

    IWindow* Window = nullptr;
};

extern TForm1* Form1;
extern TStage* TheStage;

void StartUp(TForm1* form);
void CheckDisplay(TForm1* form);
void LoadResidentSounds(TStage* stage);
void ExitProgram();
// The window ExitProgram closes.
void SetExitForm(TForm1* form);

// The generator's seed at start-up: the clock's seconds, unless the next
// start-up was told one (a replay tells it the recorded one). StartUpSeed is
// the seed the last start-up used.
void SetStartUpSeed(uint32_t seed);
uint32_t StartUpSeed();

// The entry point's body: application title, main form (and with it the whole
// start-up), message loop. Returns the process exit code.
int RunLilyfling();
