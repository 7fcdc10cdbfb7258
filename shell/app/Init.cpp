/*
 * Builds the running game once the main window exists: StartUp checks the screen, seeds the
 * generator, then creates the score tracker, packed resources and stage, loads casts and resident
 * sounds, registers scenes and activates the intro. The seed is the clock's seconds unless
 * SetStartUpSeed named one, and a named seed serves one start-up only.
 */
#include <ctime>

#include "casts/CastMgr.h"
#include "resources/PackedResources.h"
#include "scenes/Scenes.h"
#include "base/Diagnostics.h"
#include "stage/Layout.h"
#include "base/Random.h"
#include "shell/app/Form.h"
#include "sound/SoundMgr.h"
#include "stage/Stage.h"
#include "web/Settings.h"
#include "web/WebTrack.h"

namespace {
uint32_t gStartUpSeed = 0;
bool gSeedGiven = false;
}  // namespace

void SetStartUpSeed(uint32_t seed)
{
    gStartUpSeed = seed;
    gSeedGiven = true;
}

uint32_t StartUpSeed() { return gStartUpSeed; }

void CheckDisplay(TForm1* form)
{
    ScreenInfo screen = ThePlatform().app->Screen();
    if (screen.bitsPerPixel < 8)
        FatalError("Your Desktop must be set to 256 (8 bpp)\n or more colors to enjoy this program.");
    FitWindowToScreen(form->Window, screen.width, screen.height);
}

void LoadResidentSounds(TStage* stage)
{
    LoadResidentSounds(*stage->SoundMgr);
}

void StartUp(TForm1* form)
{
    SetExitForm(form);
    CheckDisplay(form);
    MemoryReport();
    if (!gSeedGiven) gStartUpSeed = static_cast<uint32_t>(std::time(nullptr));
    // Cleared so that a later start-up without a new SetStartUpSeed falls back to the clock.
    gSeedGiven = false;
    SeedRandom(gStartUpSeed);
    TheWebTrack = new TWebTrack(TrackHost(), "lilyheave/lilymain.html", 1);
    ThePackedResources = new TPackedResources("PackedFile");
    TheStage = new TStage(form->Window, 8, clBlack, true, &ExitProgram, TheWebTrack);
    TheStage->CastMgr->LoadAllGraphicCasts();
    LoadResidentSounds(TheStage);
    RegisterScenes(TheStage);
    ResetGameValues();
    MemoryReport();
    TheStage->Activate("Intro");
}
