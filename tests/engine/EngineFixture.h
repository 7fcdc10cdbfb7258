#pragma once
// A stage on the headless platform, with casts drawn in memory, for tests of
// the engine's composition, scenes, sprites and input.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "casts/GraphicCast.h"
#include "graphics/DibBitmap.h"
#include "platform/headless/Headless.h"
#include "resources/SaveParms.h"
#include "stage/Layout.h"
#include "base/StringHelpers.h"
#include "base/Threads.h"
#include "sound/SoundMgr.h"
#include "sprites/Sprite.h"
#include "stage/Scene.h"
#include "stage/Stage.h"
#include "tests/resources/MemoryResources.h"
#include "tests/support/Fatal.h"

// Palette indices the test pictures use, with distinct window colours.
enum : uint8_t { kBlack = 0, kRed = 1, kGreen = 2, kBlue = 3, kWhite = 255 };

class EngineTest : public ::testing::Test {
protected:
    // The sprite parameters of the resource fixtures, which the stage reads
    // when it is activated.
    EngineTest() { InstallFixtureResources(); }

    void TearDown() override
    {
        // Written by steps the loop ran; steps the tests call leave it empty.
        StepDueTime.reset();
        SetEngineStage(nullptr);
        SetLayoutExcess(0, 0);
        delete stage;
        delete TheStageParms;
        TheStageParms = nullptr;
    }

    // A full-screen stage on a screen of the given size, made the way start-up
    // makes it: the 800 x 600 window fitted to the screen, the stage, and its
    // activation without a first scene.
    void MakeStage(int screenWidth = 1024, int screenHeight = 768)
    {
        platform.app.screen = ScreenInfo{screenWidth, screenHeight, 24};
        window = platform.app.CreateMainWindow("Lily Heave", 800, 600, clGray);
        FitWindowToScreen(window, screenWidth, screenHeight);
        stage = new TStage(window, 8, clBlack, true, nullptr, nullptr);
        SetTestPalette();
        stage->Activate(nullptr);
    }

    // A cast of w x h pixels painted by `paint(x, y)`, with its registration
    // point at its centre, registered with the stage's cast manager.
    TGraphicCast* MakeCast(const char* name, int w, int h, const std::function<uint8_t(int, int)>& paint,
                           MaskMode mode = kMaskNone)
    {
        auto* cast = new TGraphicCast(stage, nullptr, kMaskNone);
        BoundedCopy(cast->Name, name, kMaxCastName);
        CreateDib(cast->Image, w, h, 8);
        for (int y = 0; y < h; ++y) {
            uint8_t* row = ScanLine(cast->Image, y);
            for (int x = 0; x < w; ++x) row[x] = paint(x, y);
        }
        cast->FullRect = cast->Bounds = TRect{0, 0, w, h};
        cast->Mode = kMaskUnset;
        cast->SetMaskMode(mode);
        cast->SetRegistrationPoint(w / 2, h / 2);
        return cast;
    }

    TGraphicCast* SolidCast(const char* name, int w, int h, uint8_t colour, MaskMode mode = kMaskNone)
    {
        return MakeCast(name, w, h, [colour](int, int) { return colour; }, mode);
    }

    TScene* MakeScene(const char* name, int fps = 30, PrepareCallback prepare = nullptr, SceneCallback start = nullptr)
    {
        auto* scene = new TScene(name, fps, prepare, start);
        stage->AddScene(scene);
        scene->Stage = stage;
        return scene;
    }

    TGraphicSprite* AddSprite(TScene* scene, const char* name, TGraphicCast* cast, int x, int y)
    {
        auto* sprite = new TGraphicSprite();
        sprite->Init(stage, name);
        sprite->AddCastObject(cast, x, y);
        scene->AddSprite(sprite);
        return sprite;
    }

    // A sound the manager can play without packed data: 100 bytes of
    // `marker`, 8-bit mono at 11025 Hz, kept for the whole run.
    int AddTestSound(const char* name, uint8_t marker)
    {
        TSoundMgr* sounds = stage->SoundMgr;
        int index = sounds->RegisterSound(name, true);
        TSound* sound = sounds->Sounds[index].Sound;
        sound->Format = WaveFormat{WAVE_FORMAT_PCM, 1, 11025, 11025, 1, 8, 0};
        sound->DataSize = 100;
        sound->Data = static_cast<uint8_t*>(TrackedAlloc(sound->DataSize, "test"));
        std::memset(sound->Data, marker, sound->DataSize);
        sound->DurationMs = 9;
        return index;
    }

    // The marker of every sound the device was given, in order.
    std::vector<uint8_t> PlayedMarkers() const
    {
        std::vector<uint8_t> markers;
        for (const RecordedPlay& play : platform.waveOut.plays) markers.push_back(play.data.empty() ? 0 : play.data[0]);
        return markers;
    }

    // One animation step at the current virtual time.
    void Step() { AnimateStage(); }
    void Advance(uint32_t ms) { platform.clock.Advance(ms); }
    // Steps every millisecond for `ms` milliseconds.
    void Run(uint32_t ms)
    {
        for (uint32_t i = 0; i < ms; ++i) {
            Advance(1);
            Step();
        }
    }

    uint32_t WindowPixel(int x, int y) { return platform.app.window.PixelAt(x, y); }

    static uint32_t Rgb(uint8_t index)
    {
        switch (index) {
        case kBlack: return 0x000000;
        case kRed: return 0xFF0000;
        case kGreen: return 0x00FF00;
        case kBlue: return 0x0000FF;
        case kWhite: return 0xFFFFFF;
        default: return 0x808080;
        }
    }

    HeadlessPlatform platform;
    CatchFatalErrors fatal;
    IWindow* window = nullptr;
    TStage* stage = nullptr;

private:
    void SetTestPalette()
    {
        for (int i = 0; i < 256; ++i) {
            uint32_t rgb = Rgb(static_cast<uint8_t>(i));
            SharedBitmapHeader->Colors[i] = RgbQuad{uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16), 0};
        }
        stage->Palette = nullptr;
    }
};
