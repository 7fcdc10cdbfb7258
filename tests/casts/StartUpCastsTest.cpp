// Start-up's cast loading over the game's own packed file.
#include <gtest/gtest.h>

#include <strings.h>

#include <cstring>

#include "casts/CastMgr.h"
#include "casts/GraphicCast.h"
#include "platform/headless/Headless.h"
#include "resources/PackedResources.h"
#include "resources/SaveCasts.h"
#include "stage/Stage.h"
#include "tests/support/Fatal.h"

namespace {

// Loads the game's real packed file, not one built in memory, and checks every cast against that
// file's own directory and cast parameters.
TEST(StartUpCasts, EveryPictureOfTheGameBecomesACast)
{
    HeadlessPlatform platform;
    CatchFatalErrors fatal;
    IWindow* window = platform.app.CreateMainWindow("Lily Heave", 800, 600, clGray);
    new TPackedResources("PackedFile");
    // The constructor's result is not kept; the test reads the ThePackedResources global, which
    // holds the opened file.
    ASSERT_NE(ThePackedResources, nullptr);
    auto* stage = new TStage(window, 8, clBlack, true, nullptr, nullptr);
    ASSERT_NE(ThePackedResources->CastParms(), nullptr);

    // What the directory asks for: one cast per picture, two per '%'.
    int expected = 0;
    // Each ".bmp" entry, with the extension matched in any letter case, counts once, and a '%'
    // prefix counts twice.
    for (int32_t i = 0; i < ThePackedResources->EntryCount(); ++i) {
        const PackedEntry entry = ThePackedResources->Entry(i);
        const char* dot = std::strrchr(entry.Name, '.');
        if (dot && strcasecmp(dot, ".bmp") == 0)
            expected += entry.Name[0] == '%' ? 2 : 1;
    }

    ASSERT_TRUE(stage->CastMgr->LoadAllGraphicCasts());
    TCastMgr* mgr = stage->CastMgr;
    EXPECT_EQ(mgr->Count, expected);
    // 212 is the cast total this particular packed file yields, and 199ZUB.bmp is its first cast.
    EXPECT_EQ(mgr->Count, 212);
    EXPECT_STREQ(mgr->Casts[0]->Name, "199ZUB.bmp");
    ASSERT_NE(stage->Palette, nullptr);
    EXPECT_EQ(MaskWhite, 255);
    EXPECT_EQ(MaskBlack, 0);

    for (int32_t i = 0; i < mgr->Count; ++i) {
        TGraphicCast* cast = mgr->Casts[i];
        SCOPED_TRACE(cast->Name);
        // Find must return the cast itself, so no two casts share a name, even when letter case is
        // ignored.
        EXPECT_EQ(mgr->Find(cast->Name), cast);  // names are unique
        EXPECT_EQ(cast->Image.BitsPerPixel, 8);
        EXPECT_EQ(cast->FullRect, (TRect{0, 0, cast->Image.Width, cast->Image.Height}));
        const CastParmEntry* record = ThePackedResources->CastParms()->FindCast(cast->Name);
        ASSERT_NE(record, nullptr);
        // The mode the scenes use leaves the bounds inside the picture.
        cast->SetMaskMode(record->SavedMode);
        EXPECT_GE(cast->Bounds.Left, 0);
        EXPECT_GE(cast->Bounds.Top, 0);
        EXPECT_LE(cast->Bounds.Right, cast->Image.Width);
        EXPECT_LE(cast->Bounds.Bottom, cast->Image.Height);
        EXPECT_LT(cast->Bounds.Left, cast->Bounds.Right);
        EXPECT_LT(cast->Bounds.Top, cast->Bounds.Bottom);
    }
    // The stage is detached from the engine before it is deleted, and the resources are deleted
    // last.
    SetEngineStage(nullptr);
    delete stage;
    delete ThePackedResources;
}

}  // namespace
