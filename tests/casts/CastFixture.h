#pragma once
// A stage on the headless platform and casts painted in memory, for the
// cast tests.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "casts/CastMgr.h"
#include "casts/GraphicCast.h"
#include "graphics/DibBitmap.h"
#include "MemoryResources.h"
#include "PackerFormats.h"
#include "platform/headless/Headless.h"
#include "resources/PackedResources.h"
#include "base/StringHelpers.h"
#include "stage/Stage.h"
#include "tests/support/Fatal.h"

// Palette indices of the test colour table.
enum : uint8_t { kBlack = 0, kRed = 1, kGrey = 2, kYellow = 3, kWhite = 255 };

class CastTest : public ::testing::Test {
public:
    // 8 bits: the index; 24 bits: 0x00RRGGBB.
    static uint32_t Pixel(const DibBitmap& b, int x, int y)
    {
        const uint8_t* row = ScanLine(b, y);
        if (b.BitsPerPixel == 8)
            return row[x];
        return row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16;
    }

protected:
    void SetUp() override { MakeStage(); }

    void TearDown() override
    {
        SetEngineStage(nullptr);
        delete stage;
        delete ThePackedResources;
        ClearTestResources();
    }

    // Black at 0, white at 255, a few named colours and dull greens between.
    static std::vector<Rgb> TestPalette()
    {
        std::vector<Rgb> palette(256);
        for (int i = 0; i < 256; ++i)
            palette[i] = Rgb{uint8_t(i / 3), uint8_t(64 + i / 4), uint8_t(i / 2)};
        palette[kBlack] = Rgb{0, 0, 0};
        palette[kRed] = Rgb{255, 0, 0};
        palette[kGrey] = Rgb{238, 238, 238};
        palette[kYellow] = Rgb{250, 250, 0};
        palette[kWhite] = Rgb{255, 255, 255};
        return palette;
    }

    // A fresh stage; its cast manager takes the cast-parameter table of the
    // packed resources open at that moment.
    void MakeStage()
    {
        if (stage) {
            SetEngineStage(nullptr);
            delete stage;
        }
        if (!window)
            window = platform.app.CreateMainWindow("Lily Heave", 800, 600, clGray);
        stage = new TStage(window, 8, clBlack, false, nullptr, nullptr);
        const std::vector<Rgb> palette = TestPalette();
        for (int i = 0; i < 256; ++i)
            SharedBitmapHeader->Colors[i] = RgbQuad{palette[i][2], palette[i][1], palette[i][0], 0};
    }

    // Opens a packed file of these entries (with a cast-parameter file when
    // `records` is given) as the program's packed resources, then makes a
    // new stage so that its manager reads the parameters.
    void UsePackedFile(const std::vector<PackItem>& items, const std::vector<CastRecord>* records = nullptr)
    {
        delete ThePackedResources;
        ClearTestResources();
        SetTestResource("ZUBPACKFILE", "PackedFile", EncodePackedFile(items));
        if (records)
            SetTestResource("ZUBCASTFILE", "Casts", EncodeCastFile(*records));
        new TPackedResources("PackedFile");
        ASSERT_NE(ThePackedResources, nullptr);
        MakeStage();
    }

    // An 8-bit BMP entry painted by `paint(x, y)` (palette indices).
    static PackItem Picture(const char* entryName, int w, int h, const std::function<uint8_t(int, int)>& paint)
    {
        IndexedPicture picture;
        picture.width = w;
        picture.height = h;
        picture.pixels.resize(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                picture.pixels[static_cast<size_t>(y) * w + x] = paint(x, y);
        return PackItem{entryName, EncodeBmp(picture, TestPalette())};
    }

    // A cast of w x h pixels at the given depth painted by `paint(x, y)`
    // (8 bits: an index; 24 bits: 0x00RRGGBB), registered with the stage's
    // manager, in mode `mode`.
    TGraphicCast* PaintedCast(const char* name, int w, int h, int bits, const std::function<uint32_t(int, int)>& paint,
                              MaskMode mode = kMaskNone)
    {
        auto* cast = new TGraphicCast(stage, nullptr, kMaskNone);
        BoundedCopy(cast->Name, name, kMaxCastName);
        CreateDib(cast->Image, w, h, bits);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                SetPixel(cast->Image, x, y, paint(x, y));
        cast->FullRect = cast->Bounds = TRect{0, 0, w, h};
        cast->Mode = kMaskUnset;
        cast->SetMaskMode(mode);
        cast->SetRegistrationPoint(w / 2, h / 2);
        return cast;
    }

    static void SetPixel(DibBitmap& b, int x, int y, uint32_t value)
    {
        uint8_t* row = ScanLine(b, y);
        if (b.BitsPerPixel == 8) {
            row[x] = static_cast<uint8_t>(value);
        } else {
            row[3 * x] = uint8_t(value);
            row[3 * x + 1] = uint8_t(value >> 8);
            row[3 * x + 2] = uint8_t(value >> 16);
        }
    }

    // The white and black of a bitmap of that depth.
    static uint32_t White(int bits) { return bits == 8 ? MaskWhite : (MaskWhite ? 0xFFFFFFu : 0u); }
    static uint32_t Black(int bits) { return bits == 8 ? MaskBlack : (MaskBlack ? 0xFFFFFFu : 0u); }

    HeadlessPlatform platform;
    CatchFatalErrors fatal;
    IWindow* window = nullptr;
    TStage* stage = nullptr;
};
