// Every picture of the list as the game gets it: packed whole, with the mask
// mode its sprites give it, cropped and masked so that what was drawn shows
// and what was left see-through does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ArtStage.h"
#include "casts/CastMgr.h"
#include "casts/GraphicCast.h"
#include "graphics/DibBitmap.h"
#include "resources/PackedResources.h"
#include "resources/SaveCasts.h"
#include "stage/Stage.h"

namespace {

constexpr int kPictures = 173;
constexpr int kCasts = 212;
constexpr uint8_t kSeeThrough = 255;

// Pictures no layout record names: the Game scene's code makes their sprites
// and gives their casts these modes.
const std::map<std::string, int> kModesSetByCode = {{"skygradient.bmp", 0}, {"weeds.bmp", 2}};

std::string Lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// One packed 8-bit BMP, rows from the top.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Reads the entry whole, as it was packed, before any crop or mask.
Picture ReadPackedPicture(int32_t index)
{
    const PackedEntry entry = ThePackedResources->Entry(index);
    std::vector<uint8_t> bytes(entry.UnpackedSize);
    {
        TPackedEntryGuard guard(ThePackedResources, ThePackedResources->OpenEntry(entry.Name));
        EXPECT_EQ(guard.Get()->Read(bytes.data(), static_cast<int32_t>(bytes.size())),
                  static_cast<int32_t>(bytes.size()));
    }
    Picture p;
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M' || bytes[28] != 8) {
        ADD_FAILURE() << entry.Name << " is not an 8-bit BMP";
        return p;
    }
    const uint32_t offset = U32(bytes, 10);
    p.width = static_cast<int>(U32(bytes, 18));
    p.height = static_cast<int>(U32(bytes, 22));
    const size_t stride = (static_cast<size_t>(p.width) + 3) & ~size_t{3};
    if (p.width <= 0 || p.height <= 0 || offset + stride * p.height > bytes.size()) {
        ADD_FAILURE() << entry.Name << ": rows outside the entry";
        return Picture{};
    }
    for (int y = 0; y < p.height; ++y) {
        const uint8_t* row = bytes.data() + offset + stride * (p.height - 1 - y);  // bottom-up
        p.pixels.insert(p.pixels.end(), row, row + p.width);
    }
    return p;
}

// The packer's marked stand-in: 48 x 48, a see-through margin of 4, a black
// border and cross over one fill colour.
bool IsStandIn(const Picture& p)
{
    if (p.width != 48 || p.height != 48) return false;
    const uint8_t fill = p.At(10, 20);
    return p.At(0, 0) == kSeeThrough && p.At(47, 47) == kSeeThrough && p.At(5, 5) == 0 && p.At(24, 24) == 0 &&
           fill != 0 && fill != kSeeThrough && p.At(20, 10) == fill;
}

class PackedPictures : public ArtStage {
protected:
    // The mode the sprites give each cast (lower-case cast name), from the
    // records that name its picture and from the scene code.
    std::map<std::string, int> ExpectedModes()
    {
        std::map<std::string, int> modes = kModesSetByCode;
        std::map<std::string, std::string> source;
        for (const ArtRecord& r : records) {
            for (const std::string& picture : r.pictures) {
                const std::string cast = Lower(picture + ".bmp");
                auto [it, added] = modes.emplace(cast, r.mask);
                if (!added && it->second != r.mask)
                    ADD_FAILURE() << picture << ": mode " << r.mask << " at " << r.where << " but mode "
                                  << it->second << " at " << source[cast]
                                  << "; the scene that starts later re-masks it";
                source.emplace(cast, r.where);
            }
        }
        return modes;
    }
};

TEST_F(PackedPictures, EveryListedPictureIsPackedAndNoneIsAStandIn)
{
    std::vector<std::string> packed;
    for (int32_t i = 0; i < ThePackedResources->EntryCount(); ++i) {
        const PackedEntry entry = ThePackedResources->Entry(i);
        const char* dot = std::strrchr(entry.Name, '.');
        if (!dot || Lower(dot) != ".bmp") continue;
        packed.push_back(entry.Name);
        EXPECT_FALSE(IsStandIn(ReadPackedPicture(i))) << entry.Name << " is the packer's stand-in: its SVG is missing";
    }
    const std::vector<std::string> listed = ListedPictureEntries();
    EXPECT_EQ(listed.size(), static_cast<size_t>(kPictures));
    EXPECT_EQ(packed, listed);
    EXPECT_EQ(stage->CastMgr->Count, kCasts);
}

TEST_F(PackedPictures, EveryPictureIsShownBySomeSprite)
{
    const std::map<std::string, int> modes = ExpectedModes();
    for (const std::string& entry : ListedPictureEntries()) {
        std::string cast = entry.substr(entry.find_first_not_of("%$"));
        EXPECT_TRUE(modes.count(Lower(cast))) << cast << " is packed but no sprite shows it";
    }
}

TEST_F(PackedPictures, EachCastIsPackedForTheModeOfTheSpritesThatShowIt)
{
    const std::map<std::string, int> modes = ExpectedModes();
    TCastMgr* mgr = stage->CastMgr;
    int named = 0;
    for (int32_t i = 0; i < mgr->Count; ++i) {
        const TGraphicCast* cast = mgr->Casts[i];
        auto mode = modes.find(Lower(cast->Name));
        if (mode == modes.end()) continue;  // a mirrored variant no sprite shows
        ++named;
        const CastParmEntry* record = ThePackedResources->CastParms()->FindCast(cast->Name);
        ASSERT_NE(record, nullptr) << cast->Name;
        // The packer crops a picture for one mode; the Game scene's code sets
        // the sky's, which no record names, and any crop of a picture without
        // see-through pixels is the whole picture.
        if (kModesSetByCode.count(Lower(cast->Name))) continue;
        EXPECT_EQ(record->SavedMode, mode->second) << cast->Name;
    }
    EXPECT_EQ(named, static_cast<int>(modes.size())) << "a record names a picture that is not a cast";
}

TEST_F(PackedPictures, WhatWasDrawnShowsAndWhatWasLeftSeeThroughDoesNot)
{
    const std::map<std::string, int> modes = ExpectedModes();
    // The whole pictures, by cast name, mirrored as the cast manager mirrors them.
    std::map<std::string, Picture> wholes;
    for (int32_t i = 0; i < ThePackedResources->EntryCount(); ++i) {
        const PackedEntry entry = ThePackedResources->Entry(i);
        const char* dot = std::strrchr(entry.Name, '.');
        if (!dot || Lower(dot) != ".bmp") continue;
        Picture p = ReadPackedPicture(i);
        char name[kMaxCastName + 1];
        CastNameFromEntry(name, entry.Name, false, false);
        wholes[Lower(name)] = p;
        if (entry.Name[0] == '%') {
            for (int y = 0; y < p.height; ++y)
                std::reverse(p.pixels.begin() + static_cast<ptrdiff_t>(y) * p.width,
                             p.pixels.begin() + static_cast<ptrdiff_t>(y + 1) * p.width);
            CastNameFromEntry(name, entry.Name, true, false);
            wholes[Lower(name)] = p;
        }
    }

    TCastMgr* mgr = stage->CastMgr;
    for (int32_t i = 0; i < mgr->Count; ++i) {
        TGraphicCast* cast = mgr->Casts[i];
        auto mode = modes.find(Lower(cast->Name));
        if (mode == modes.end()) continue;
        SCOPED_TRACE(std::string(cast->Name) + " in mode " + std::to_string(mode->second));
        const Picture& whole = wholes[Lower(cast->Name)];
        ASSERT_GT(whole.width, 0);

        int drawnInWhole = 0, seeThroughInWhole = 0;
        for (uint8_t v : whole.pixels) (v == kSeeThrough ? seeThroughInWhole : drawnInWhole)++;
        if (mode->second == kMaskNone) {
            // The whole rectangle shows: a see-through pixel would show white.
            EXPECT_EQ(seeThroughInWhole, 0) << "see-through pixels show white in mode 0";
        }

        // The cast as loaded (the crop applied, no mask yet), then masked as its sprites mask it.
        const DibBitmap& image = cast->Image;
        std::vector<uint8_t> before;
        for (int y = 0; y < image.Height; ++y) before.insert(before.end(), ScanLine(image, y), ScanLine(image, y) + image.Width);
        int drawnInCast = 0;
        for (uint8_t v : before) drawnInCast += v != kSeeThrough;
        EXPECT_EQ(drawnInCast, drawnInWhole) << "the crop cuts drawn pixels away";

        cast->SetMaskMode(static_cast<MaskMode>(mode->second));
        int hidden = 0, shownWhite = 0;
        for (int y = 0; y < image.Height; ++y) {
            for (int x = 0; x < image.Width; ++x) {
                const bool opaque = mode->second == kMaskNone || ScanLine(cast->Mask, y)[x] == MaskBlack;
                const bool drawn = before[static_cast<size_t>(y) * image.Width + x] != kSeeThrough;
                hidden += drawn && !opaque;
                shownWhite += !drawn && opaque;
            }
        }
        EXPECT_EQ(hidden, 0) << "drawn pixels turn transparent";
        EXPECT_EQ(shownWhite, 0) << "see-through pixels show white (enclosed by the drawing, under a matte)";
    }
}

}  // namespace
