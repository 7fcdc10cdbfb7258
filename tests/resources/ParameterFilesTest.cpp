// The cast-parameter and sprite-parameter files: lookups and what makes a
// file load or not.
#include <gtest/gtest.h>

#include <cstring>

#include "ResourceTestSupport.h"
#include "resources/PackedResources.h"
#include "resources/SaveCasts.h"
#include "resources/SaveParms.h"
#include "tests/support/Fatal.h"
#include "tests/support/CaseNames.h"

namespace {

class ParameterFilesTest : public ResourceTest {
protected:
    void SetUp() override
    {
        // The base SetUp clears every test resource, so the fixture files must be installed after
        // it.
        ResourceTest::SetUp();
        InstallFixtureResources();
    }
};

TEST_F(ParameterFilesTest, SpriteRecordsOfAllScenesInOrderAndTheLaterWins)
{
    TSaveParms parms;
    ASSERT_TRUE(parms.LoadFromResource("Parms"));
    // The fixture holds 6 sprite records across its scenes.
    EXPECT_EQ(parms.RecordCount(), 6);
    const SpriteParmEntry* cloud = parms.FindSprite("cloud1");
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ((std::vector<int>{cloud->X, cloud->Y, cloud->Visible, cloud->MaskMode}),
              (std::vector<int>{100, 200, 0, 2}));
    const SpriteParmEntry* off = parms.FindSprite("OFFSTAGE");
    ASSERT_NE(off, nullptr);
    EXPECT_EQ((std::vector<int>{off->X, off->Y, off->Visible, off->MaskMode}), (std::vector<int>{-50, 300, 0, 2}));
    // Only a whole name matches: the 24-character name is found, but its first 23 characters are
    // not.
    EXPECT_NE(parms.FindSprite("Long Sprite Name 24chars"), nullptr);
    EXPECT_EQ(parms.FindSprite("Long Sprite Name 24char"), nullptr);
    EXPECT_EQ(parms.FindSprite("Nobody"), nullptr);
}

TEST_F(ParameterFilesTest, AnUnloadedSpriteTableFindsNothing)
{
    TSaveParms parms;
    // A table that never loaded reports 0 records and finds nothing; a failed load from a resource
    // that does not exist leaves it that way.
    EXPECT_EQ(parms.RecordCount(), 0);
    EXPECT_EQ(parms.FindSprite("Cloud1"), nullptr);
    EXPECT_FALSE(parms.LoadFromResource("Elsewhere"));
    EXPECT_EQ(parms.FindSprite("Cloud1"), nullptr);
}

TEST_F(ParameterFilesTest, CastLookupsIgnoreCaseAndTheLaterRecordWins)
{
    TSaveCasts fixture;
    ASSERT_TRUE(fixture.LoadFromResource("Casts"));
    // Case is ignored in the base name and in the extension alike, and both spellings return the
    // same record pointer.
    EXPECT_EQ(fixture.FindCast("bothrxy.BMP"), fixture.FindCast("BothRXY.bmp"));
    EXPECT_NE(fixture.FindCast("bothrxy.BMP"), nullptr);

    // Replaces the Casts resource with three records whose first and third names differ only in
    // case; each gives a name, a mode and two rectangles, the second of them being Crop.
    SetTestResource("ZUBCASTFILE", "Casts",
                    EncodeCastFile({{"Alligator Bite 4bRX.bmp", 2, {0, 0, 9, 9}, {1, 1, 2, 2}},
                                    {"Other.bmp", 0, {0, 0, 5, 5}, {0, 0, 5, 5}},
                                    {"alligator bite 4brx.BMP", 1, {0, 0, 9, 9}, {3, 3, 4, 4}}}));
    TSaveCasts casts;
    ASSERT_TRUE(casts.LoadFromResource("Casts"));
    const CastParmEntry* r = casts.FindCast("ALLIGATOR BITE 4bRX.bmp");
    ASSERT_NE(r, nullptr);
    // The crop of the third record comes back, so the later of two records with the same name
    // wins.
    EXPECT_EQ(r->Crop, (TRect{3, 3, 4, 4}));
}

TEST_F(ParameterFilesTest, TheCastTableReportsTheBitmapMemoryWhenDestroyed)
{
    // The destructor writes both globals and their difference, 5000 − 1200 = 3800, to the debug
    // log, even for a table that never loaded.
    OriginalBitmapMemory = 5000;
    NewBitmapMemory = 1200;
    CaptureDebugLog log;
    { TSaveCasts casts; }
    EXPECT_EQ(log.text, "Cast Parms reports: Original bitmap memory = 5000, New bitmap memory = 1200, Savings = 3800\n");
}

// Both files share one header layout: signature, count, records offset.
struct FileFormat {
    const char* type;
    const char* name;
    // Bytes the signature occupies; the 32-bit record count is stored at this offset and the
    // records offset four bytes later.
    size_t signatureSize;
    size_t textLength;  // the signature text without its NUL
    bool (*load)();
};

bool LoadCasts()
{
    TSaveCasts casts;
    return casts.LoadFromResource("Casts");
}

bool LoadParms()
{
    TSaveParms parms;
    return parms.LoadFromResource("Parms");
}

// The cast signature takes 32 bytes with 24 characters of text, the parameter signature 40 bytes
// with 33.
const FileFormat kCastFile{"ZUBCASTFILE", "Casts", 32, 24, &LoadCasts};
const FileFormat kParmFile{"ZUBPARMFILE", "Parms", 40, 33, &LoadParms};

struct HeaderEdit {
    const char* what;
    bool loads;
    void (*edit)(std::vector<uint8_t>& file, const FileFormat& format);
};

struct HeaderCase {
    FileFormat format;
    HeaderEdit edit;
};

std::ostream& operator<<(std::ostream& os, const HeaderCase& c) { return os << c.format.name << " " << c.edit.what; }

void PutU32At(std::vector<uint8_t>& file, size_t at, uint32_t v) { std::memcpy(&file[at], &v, 4); }

// Each edit changes one thing in the fixture file, and loads says whether the loader must still
// accept it: flipping the case of the last signature character is refused, so the match is
// case-sensitive; cutting to signatureSize + 7 leaves the records offset one byte short; a count
// of 0xFFFFFFFF makes count times record size wrap in 32 bits.
const HeaderEdit kEdits[] = {
    {"as packed", true, [](std::vector<uint8_t>&, const FileFormat&) {}},
    {"any bytes after the NUL", true,
     [](std::vector<uint8_t>& f, const FileFormat& t) {
         // For the cast file this fills bytes 25 to 31 with 0x01; the NUL at 24 still ends the
         // text, and the load must succeed.
         std::memset(&f[t.textLength + 1], 0x01, t.signatureSize - t.textLength - 1);
     }},
    {"first character differs", false, [](std::vector<uint8_t>& f, const FileFormat&) { f[0] = 't'; }},
    {"last character differs", false,
     [](std::vector<uint8_t>& f, const FileFormat& t) { f[t.textLength - 1] ^= 0x20; }},
    {"text runs on past its end", false,
     [](std::vector<uint8_t>& f, const FileFormat& t) { f[t.textLength] = '!'; }},
    {"shorter than the header", false,
     [](std::vector<uint8_t>& f, const FileFormat& t) { f.resize(t.signatureSize + 7); }},
    {"last record cut short", false, [](std::vector<uint8_t>& f, const FileFormat&) { f.pop_back(); }},
    {"count beyond the file", false,
     [](std::vector<uint8_t>& f, const FileFormat& t) { PutU32At(f, t.signatureSize, 1000000); }},
    {"count times size wraps", false,
     [](std::vector<uint8_t>& f, const FileFormat& t) { PutU32At(f, t.signatureSize, 0xFFFFFFFF); }},
    {"records offset past the end", false,
     [](std::vector<uint8_t>& f, const FileFormat& t) { PutU32At(f, t.signatureSize + 4, 0xFFFFFFF0); }},
    {"records offset off alignment", false,
     [](std::vector<uint8_t>& f, const FileFormat& t) {
         // The offset is set just past the header at signatureSize + 9, and the count is cut to 1
         // so the one record read from there stays near the header.
         PutU32At(f, t.signatureSize + 4, static_cast<uint32_t>(t.signatureSize + 9));
         PutU32At(f, t.signatureSize, 1);
     }},
};

class ParameterFileHeader : public ResourceTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(ParameterFileHeader, LoadsOnlyWhenSignedAndWhole)
{
    InstallFixtureResources();
    const HeaderCase c = GetParam();
    // The fixture file is named after the resource: Casts.bin or Parms.bin.
    std::vector<uint8_t> file = ReadFixtureFile(std::string(c.format.name) + ".bin");
    c.edit.edit(file, c.format);
    SetTestResource(c.format.type, c.format.name, file);
    EXPECT_EQ(c.format.load(), c.edit.loads) << c.format.name << ": " << c.edit.what;
}

std::vector<HeaderCase> AllHeaderCases()
{
    std::vector<HeaderCase> cases;
    // Every edit is paired with both formats, giving 2 × 11 = 22 cases.
    for (const FileFormat& f : {kCastFile, kParmFile}) {
        for (const HeaderEdit& e : kEdits) cases.push_back(HeaderCase{f, e});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(BothFiles, ParameterFileHeader, ::testing::ValuesIn(AllHeaderCases()), ByPrintedName());

TEST_F(ParameterFilesTest, MissingFilesDoNotLoad)
{
    ClearTestResources();
    EXPECT_FALSE(LoadCasts());
    EXPECT_FALSE(LoadParms());
}

TEST_F(ParameterFilesTest, ADamagedCastFileLeavesNoTable)
{
    std::vector<uint8_t> file = ReadFixtureFile("Casts.bin");
    // Changing the fourth signature byte is enough to refuse the file, and the packed resources
    // then hold no cast table.
    file[3] = 'x';
    SetTestResource("ZUBCASTFILE", "Casts", file);
    TPackedResources packed("PackedFile");
    EXPECT_FALSE(packed.LoadCastParms());
    EXPECT_EQ(packed.CastParms(), nullptr);
}

TEST_F(ParameterFilesTest, TheCastTableIsLoadedOnce)
{
    TPackedResources packed("PackedFile");
    ASSERT_TRUE(packed.LoadCastParms());
    TSaveCasts* first = packed.CastParms();
    // A second LoadCastParms returns true and keeps the same table object instead of loading a new
    // one.
    EXPECT_TRUE(packed.LoadCastParms());
    EXPECT_EQ(packed.CastParms(), first);
}

}  // namespace
