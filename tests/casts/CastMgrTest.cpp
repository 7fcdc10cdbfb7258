/*
 * Exercises the cast manager through the CastTest fixture: its capacity, case-insensitive lookup,
 * the fatal error raised without packed resources, and LoadAllGraphicCasts over packed files built
 * in memory. The loading tests show several rules. '%' and '$' prefixes on bitmap entries add
 * mirrored variants tagged RX, RY and RXY. Non-bitmap entries make no cast. The first picture sets
 * the stage palette. A cast-parameter file crops each picture and moves its registration point.
 * UsePackedFile must come before loading, because the stage it remakes is where the manager picks
 * up the parameters.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "resources/PackedResources.h"
#include "tests/casts/CastFixture.h"

namespace {

TGraphicCast* NamedCast(TStage* stage, const char* name)
{
    // Constructing a cast with the stage is enough to register it with the stage's manager, as the
    // Count checks below show.
    auto* cast = new TGraphicCast(stage, nullptr, kMaskNone);
    BoundedCopy(cast->Name, name, kMaxCastName);
    return cast;
}

TEST_F(CastTest, TheManagerHoldsTwoHundredFiftyFiveCasts)
{
    TCastMgr* mgr = stage->CastMgr;
    ASSERT_EQ(mgr->Count, 0);
    char name[32];
    // One cast past kMaxCasts is made. The extra one is not registered, so Count stops at
    // kMaxCasts and "Cast256.bmp" is not found.
    for (int i = 1; i <= kMaxCasts + 1; ++i) {
        std::snprintf(name, sizeof name, "Cast%d.bmp", i);
        NamedCast(stage, name);
    }
    EXPECT_EQ(mgr->Count, kMaxCasts);
    EXPECT_NE(mgr->Find("Cast255.bmp"), nullptr);
    EXPECT_EQ(mgr->Find("Cast256.bmp"), nullptr);
    EXPECT_STREQ(mgr->Casts[kMaxCasts - 1]->Name, "Cast255.bmp");
}

TEST_F(CastTest, FindIgnoresLetterCaseAndReturnsTheFirstOfTwins)
{
    TGraphicCast* first = NamedCast(stage, "Bird1.bmp");
    NamedCast(stage, "BIRD1.BMP");
    TGraphicCast* other = NamedCast(stage, "Bird1RX.bmp");
    // Find ignores letter case and returns the earlier of two names that differ only in case.
    EXPECT_EQ(stage->CastMgr->Find("bird1.bmp"), first);
    EXPECT_EQ(stage->CastMgr->Find("BIRD1rx.BMP"), other);
    // The whole name must match; "Bird1" without its extension is not a prefix match.
    EXPECT_EQ(stage->CastMgr->Find("Bird1"), nullptr);
}

TEST_F(CastTest, LoadingAllCastsNeedsThePackedResources)
{
    TPackedResources* saved = ThePackedResources;
    ThePackedResources = nullptr;
    EXPECT_FATAL(stage->CastMgr->LoadAllGraphicCasts(), "Packed Resource not valid in LoadAllGraphicCasts");
    // Putting the pointer back lets TearDown delete the real resources.
    ThePackedResources = saved;
}

// A picture no mirror maps onto itself: every pixel tells its position.
uint8_t Gradient(int x, int y) { return static_cast<uint8_t>(4 + x + 9 * y); }

TEST_F(CastTest, PrefixesMakeTheMirroredVariantsInDirectoryOrder)
{
    // The WAV entry makes no cast. '%' adds an X mirror and '$' adds a Y mirror. Both prefixes, in
    // either order, give all four variants, while "%%" gives only one RX.
    UsePackedFile({Picture("Plain.bmp", 5, 3, Gradient), PackItem{"Click.wav", MakeStandInWave()},
                   Picture("%Bird1.bmp", 5, 3, Gradient), Picture("$Drop.bmp", 5, 3, Gradient),
                   Picture("%$Both.bmp", 5, 3, Gradient), Picture("$%Twin.bmp", 5, 3, Gradient),
                   Picture("%%Double.bmp", 5, 3, Gradient)});
    ASSERT_TRUE(stage->CastMgr->LoadAllGraphicCasts());

    struct Expected {
        const char* name;
        bool mirrorX, mirrorY;
    } expected[] = {
        {"Plain.bmp", false, false}, {"Bird1.bmp", false, false}, {"Bird1RX.bmp", true, false},
        {"Drop.bmp", false, false},  {"DropRY.bmp", false, true}, {"Both.bmp", false, false},
        {"BothRX.bmp", true, false}, {"BothRY.bmp", false, true}, {"BothRXY.bmp", true, true},
        {"Twin.bmp", false, false},  {"TwinRX.bmp", true, false}, {"TwinRY.bmp", false, true},
        {"TwinRXY.bmp", true, true}, {"Double.bmp", false, false}, {"DoubleRX.bmp", true, false},
    };
    // The plain cast of each picture comes first, followed by its RX, RY and RXY variants, in
    // directory order.
    const int count = sizeof expected / sizeof expected[0];
    ASSERT_EQ(stage->CastMgr->Count, count);
    for (int i = 0; i < count; ++i) {
        const TGraphicCast* cast = stage->CastMgr->Casts[i];
        const Expected& e = expected[i];
        ASSERT_STREQ(cast->Name, e.name);
        EXPECT_EQ(cast->Mode, kMaskNone) << e.name;
        EXPECT_EQ(cast->FullRect, (TRect{0, 0, 5, 3})) << e.name;
        EXPECT_EQ(cast->Bounds, cast->FullRect) << e.name;
        // With no parameters the registration point is the integer centre: 5 / 2 = 2 and 3 / 2 =
        // 1.
        EXPECT_EQ(cast->RegistrationX, 2) << e.name;
        EXPECT_EQ(cast->RegistrationY, 1) << e.name;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                ASSERT_EQ(Pixel(cast->Image, x, y), Gradient(e.mirrorX ? 4 - x : x, e.mirrorY ? 2 - y : y))
                    << e.name << " " << x << "," << y;
    }
}

TEST_F(CastTest, TheFirstPictureSuppliesTheStagePalette)
{
    UsePackedFile({Picture("First.bmp", 2, 2, Gradient), Picture("Second.bmp", 2, 2, Gradient)});
    for (int i = 0; i < 256; ++i)
        SharedBitmapHeader->Colors[i] = RgbQuad{};
    ASSERT_EQ(stage->Palette, nullptr);
    ASSERT_TRUE(stage->CastMgr->LoadAllGraphicCasts());
    ASSERT_NE(stage->Palette, nullptr);
    const std::vector<Rgb> palette = TestPalette();
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(SharedBitmapHeader->Colors[i].Red, palette[i][0]) << i;
        EXPECT_EQ(SharedBitmapHeader->Colors[i].Blue, palette[i][2]) << i;
        EXPECT_EQ(stage->Palette->Entries[i].g, palette[i][1]) << i;
    }
    // The test table has black at index 0 and white at 255, and the mask values follow it.
    EXPECT_EQ(MaskWhite, 255);
    EXPECT_EQ(MaskBlack, 0);
}

TEST_F(CastTest, APackedFileWithoutBitmapsMakesNoCast)
{
    UsePackedFile({PackItem{"Click.wav", MakeStandInWave()}, PackItem{"roll6.wav", MakeStandInWave()}});
    // Loading reports false when the packed file holds no bitmap.
    EXPECT_FALSE(stage->CastMgr->LoadAllGraphicCasts());
    EXPECT_EQ(stage->CastMgr->Count, 0);
}

// A 96 x 144 picture whose opaque part is (12, 19, 85, 104), on white.
uint8_t Framed(int x, int y) { return x >= 12 && x < 85 && y >= 19 && y < 104 ? Gradient(x % 7, y % 5) : uint8_t{kWhite}; }

TEST_F(CastTest, CastParametersCropThePictureAndKeepItsRegistrationPoint)
{
    // Each record gives a name, a mode, the full box and the crop box. The RX record's crop is
    // mirrored: 96 - 85 = 11 and 96 - 12 = 84.
    const std::vector<CastRecord> records = {
        {"Reg.bmp", 2, Box{0, 0, 96, 144}, Box{12, 19, 85, 104}},
        {"RegRX.bmp", 2, Box{0, 0, 96, 144}, Box{11, 19, 84, 104}},  // mirrored coordinates
        {"Whole.bmp", 0, Box{0, 0, 73, 85}, Box{0, 0, 73, 85}},
    };
    UsePackedFile({Picture("%Reg.bmp", 96, 144, Framed), Picture("Whole.bmp", 73, 85, Gradient)}, &records);
    ASSERT_TRUE(stage->CastMgr->LoadAllGraphicCasts());

    TGraphicCast* reg = stage->CastMgr->Find("Reg.bmp");
    TGraphicCast* mirrored = stage->CastMgr->Find("RegRX.bmp");
    TGraphicCast* whole = stage->CastMgr->Find("Whole.bmp");
    ASSERT_TRUE(reg && mirrored && whole);
    // Cropping to (12, 19, 85, 104) leaves 73 x 85 pixels.
    EXPECT_EQ(reg->FullRect, (TRect{0, 0, 73, 85}));
    // The registration point is the uncropped centre moved into cropped coordinates: 96 / 2 - 12 =
    // 36 and 144 / 2 - 19 = 53. The mirrored cast gets 48 - 11 = 37.
    EXPECT_EQ(reg->RegistrationX, 36);
    EXPECT_EQ(reg->RegistrationY, 53);
    EXPECT_EQ(mirrored->FullRect, (TRect{0, 0, 73, 85}));
    EXPECT_EQ(mirrored->RegistrationX, 37);
    EXPECT_EQ(mirrored->RegistrationY, 53);
    EXPECT_EQ(Pixel(reg->Image, 0, 0), Framed(12, 19));
    // The mirrored picture's first column is source column 95 - 11 = 84.
    EXPECT_EQ(Pixel(mirrored->Image, 0, 0), Framed(84, 19));
    // Uncropped, the point is simply the centre: 73 / 2 = 36 and 85 / 2 = 42.
    EXPECT_EQ(whole->RegistrationX, 36);
    EXPECT_EQ(whole->RegistrationY, 42);

    // The cropped picture still masks and bounds itself.
    reg->SetMaskMode(kMaskTransparent);
    // Every pixel of the crop is opaque gradient, so the transparent mask bounds cover the whole
    // cropped picture.
    EXPECT_EQ(reg->Bounds, (TRect{0, 0, 73, 85}));
}

TEST_F(CastTest, WithoutCastParametersPicturesLoadWhole)
{
    UsePackedFile({Picture("%Reg.bmp", 96, 144, Framed)});
    ASSERT_TRUE(stage->CastMgr->LoadAllGraphicCasts());
    TGraphicCast* reg = stage->CastMgr->Find("reg.BMP");
    ASSERT_NE(reg, nullptr);
    EXPECT_EQ(reg->FullRect, (TRect{0, 0, 96, 144}));
    // Uncropped, the centre is 96 / 2 = 48 and 144 / 2 = 72.
    EXPECT_EQ(reg->RegistrationX, 48);
    EXPECT_EQ(reg->RegistrationY, 72);
    reg->SetMaskMode(kMaskMatte);
    // Matte mode bounds only the opaque frame, because the white surround reaches the border.
    EXPECT_EQ(reg->Bounds, (TRect{12, 19, 85, 104}));
}

}  // namespace
