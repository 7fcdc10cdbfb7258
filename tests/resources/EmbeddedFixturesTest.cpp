// The packer's fixture output through the real embedding path: the packed
// file, the cast table and the sprite table are found by type and name, and
// every bitmap loads as the cast manager would load it.
#include <gtest/gtest.h>

#include <cstring>

#include "graphics/DibBitmap.h"
#include "resources/PackedResources.h"
#include "resources/SaveCasts.h"
#include "resources/SaveParms.h"

TEST(EmbeddedFixtures, EveryBitmapAndVariantLoadsThroughTheEmbeddedResources)
{
    CreateSharedBitmapHeader(8);
    TPackedResources packed("PackedFile");
    ASSERT_EQ(ThePackedResources, &packed);
    ASSERT_TRUE(packed.LoadCastParms());
    PaletteHandle palette = nullptr;
    int loaded = 0;
    char entry[32];
    for (bool found = packed.FindFirstByExtension("bmp", entry); found;
         found = packed.FindNextByExtension("bmp", entry)) {
        const char* plain = entry;
        while (*plain == '%' || *plain == '$') ++plain;
        const bool x = std::strchr(entry, '%') != nullptr;
        const bool y = std::strchr(entry, '$') != nullptr;
        for (int variant = 0; variant < 4; ++variant) {
            const bool mx = variant & 1;
            const bool my = variant & 2;
            if ((mx && !x) || (my && !y)) continue;
            char cast[64];
            std::strcpy(cast, plain);
            if (mx || my) {
                char* dot = std::strchr(cast, '.');
                std::string tail = dot;
                *dot = '\0';
                std::strcat(cast, mx && my ? "RXY" : mx ? "RX" : "RY");
                std::strcat(cast, tail.c_str());
            }
            DibBitmap image;
            InitDibBitmap(image);
            ASSERT_NE(packed.LoadBitmap(&image, cast, entry, palette ? nullptr : &palette, mx, my), nullptr) << cast;
            DeleteDib(image);
            ++loaded;
        }
    }
    EXPECT_EQ(loaded, 12);
    EXPECT_NE(palette, nullptr);
    TSaveParms parms;
    EXPECT_TRUE(parms.LoadFromResource("Parms"));
    DeletePalette(palette);
}
