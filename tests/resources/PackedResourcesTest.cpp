// The packed file's directory: loading, lookups, the extension walk and the
// report of unused entries.
#include <gtest/gtest.h>

#include <cstring>

#include "ResourceTestSupport.h"
#include "resources/PackedResources.h"
#include "tests/support/Fatal.h"
#include "tests/support/CaseNames.h"

namespace {

// The text's characters become bytes, with no terminator added.
std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::string ReadAll(TPackedResources& packed, const char* name)
{
    TPackedStream* s = packed.OpenEntry(name);
    std::string text(s->Size(), '\0');
    // The string is sized from the entry's reported size, then shrunk to the count Read actually
    // returns.
    text.resize(static_cast<size_t>(s->Read(text.data(), static_cast<int32_t>(text.size()))));
    packed.CloseEntry(s);
    return text;
}

class PackedResourcesTest : public ResourceTest {};

TEST_F(PackedResourcesTest, LoadingSetsTheGlobalAndDestructionClearsIt)
{
    InstallFixtureResources();
    {
        TPackedResources packed("PackedFile");
        EXPECT_EQ(ThePackedResources, &packed);
        // The packer's fixture directory holds 9 entries.
        EXPECT_EQ(packed.EntryCount(), 9);
    }
    EXPECT_EQ(ThePackedResources, nullptr);
}

TEST_F(PackedResourcesTest, NamesIgnoreCaseAndTheFirstOfTwoWins)
{
    InstallPackedFile({{"click.wav", Bytes("first")}, {"Click.WAV", Bytes("second")}, {"%Bird1.bmp", Bytes("bird")}});
    TPackedResources packed("PackedFile");
    // Both names match ignoring case, and lookup returns the first, index 0.
    EXPECT_EQ(packed.FindEntry("Click.wav"), 0);
    EXPECT_EQ(ReadAll(packed, "CLICK.wav"), "first");
    EXPECT_EQ(ReadAll(packed, "%bird1.BMP"), "bird");
    // The '%' prefix is part of the stored name, so the bare name is not found.
    EXPECT_FATAL(packed.FindEntry("Bird1.bmp"), "Could not find resource Bird1.bmp");
    EXPECT_FATAL(packed.OpenEntry("nothing.wav"), "Could not find resource nothing.wav");
}

TEST_F(PackedResourcesTest, FullLengthNamesWithoutTerminatorStillMatch)
{
    // 24 characters fill the name field with no NUL left; lookups must not
    // read past it.
    std::vector<uint8_t> file = PackedFileOf({{"abcdefghijklmnopqrstuvwx", Bytes("x")}});
    SetTestResource("ZUBPACKFILE", "PackedFile", file);
    TPackedResources packed("PackedFile");
    EXPECT_EQ(packed.FindEntry("ABCDEFGHIJKLMNOPQRSTUVWX"), 0);
    EXPECT_FATAL(packed.FindEntry("abcdefghijklmnopqrstuvwxy"), "Could not find resource abcdefghijklmnopqrstuvwxy");
}

// Collects every name the extension walk yields, in directory order. When the walk ends, the name
// buffer must be left as an empty string.
std::vector<std::string> Walk(TPackedResources& packed, const char* extension)
{
    std::vector<std::string> names;
    char name[32];
    for (bool found = packed.FindFirstByExtension(extension, name); found;
         found = packed.FindNextByExtension(extension, name)) {
        names.push_back(name);
    }
    EXPECT_STREQ(name, "");
    return names;
}

TEST_F(PackedResourcesTest, ExtensionWalkNormalisesTheExtension)
{
    InstallPackedFile({{"%A.bmp", Bytes("")},
                       {"b.wav", Bytes("")},
                       {"noext", Bytes("")},
                       {"c.BMP", Bytes("")},
                       {"d.bmp.wav", Bytes("")},
                       {"e.bmpx", Bytes("")},
                       {"$f.bmp", Bytes("")}});
    TPackedResources packed("PackedFile");
    const std::vector<std::string> expected{"%A.bmp", "c.BMP", "$f.bmp"};
    // The leading dot is dropped, case is ignored, and only the name's last extension is compared.
    // So "d.bmp.wav" counts as wav, and "e.bmpx" and "noext" never match bmp.
    EXPECT_EQ(Walk(packed, "bmp"), expected);
    EXPECT_EQ(Walk(packed, ".BMP"), expected);
    EXPECT_EQ(Walk(packed, "bmpx"), expected) << "cut to three letters";
    EXPECT_EQ(Walk(packed, ".bmpx"), expected) << "with a dot, its first four characters";
    EXPECT_EQ(Walk(packed, ".bm"), std::vector<std::string>{}) << "a shorter extension must match whole";
    EXPECT_EQ(Walk(packed, "wav"), (std::vector<std::string>{"b.wav", "d.bmp.wav"}));
    EXPECT_TRUE(Walk(packed, "txt").empty());
}

TEST_F(PackedResourcesTest, EachUnusedEntryIsReportedOnceAtDestruction)
{
    InstallPackedFile({{"a.bmp", Bytes("1")}, {"b.wav", Bytes("2")}, {"c.wav", Bytes("3")}});
    CaptureDebugLog log;
    {
        TPackedResources packed("PackedFile");
        // Reading b.wav twice must still give no duplicate warning, and the unread a.bmp stays
        // unused.
        ReadAll(packed, "b.wav");
        ReadAll(packed, "b.wav");
        EXPECT_FALSE(packed.EntryUsed(0));
        EXPECT_TRUE(packed.EntryUsed(1));
    }
    // Unused entries are reported in directory order, each once, when the reader is destroyed.
    EXPECT_EQ(log.text, "Warning: did not use resource a.bmp\nWarning: did not use resource c.wav\n");
}

TEST_F(PackedResourcesTest, MissingResourceIsFatal)
{
    // The reader fails the same way whether no resource exists or the packed file sits under
    // another name.
    EXPECT_FATAL(TPackedResources("PackedFile"), "Error Loading Packed Resources");
    InstallPackedFile({});
    EXPECT_FATAL(TPackedResources("OtherName"), "Error Loading Packed Resources");
}

TEST_F(PackedResourcesTest, AnEmptyDirectoryLoads)
{
    InstallPackedFile({});
    TPackedResources packed("PackedFile");
    EXPECT_EQ(packed.EntryCount(), 0);
    char name[32];
    // With no entries, the walk finds nothing from its first step.
    EXPECT_FALSE(packed.FindFirstByExtension("bmp", name));
}

// Damaged directories: the reader must refuse them before reading anything.
struct DamageCase {
    const char* what;
    size_t at;        // byte offset to overwrite, or SIZE_MAX to cut the file
    uint32_t value;   // the new u32, or the new length when cutting
};

std::ostream& operator<<(std::ostream& os, const DamageCase& c) { return os << c.what; }

class DamagedDirectory : public ResourceTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedDirectory, EndsInTheLoadError)
{
    std::vector<uint8_t> file = PackedFileOf({{"a.bmp", Bytes("hello")}, {"b.wav", Bytes("world")}});
    const DamageCase c = GetParam();
    if (c.at == SIZE_MAX) {
        file.resize(c.value);
    } else {
        std::memcpy(&file[c.at], &c.value, 4);
    }
    SetTestResource("ZUBPACKFILE", "PackedFile", file);
    SCOPED_TRACE(c.what);
    EXPECT_FATAL(TPackedResources("PackedFile"), "Error Loading Packed Resources");
}

// The header is 24 bytes, with the entry count at offset 16. Entries are 40 bytes each from offset
// 24, holding the packed size at +24 and the data offset at +32. 24 + 40 + 10 cuts the file inside
// the second entry, and 24 + 40 + 32 is the second entry's offset.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedDirectory,
    ::testing::Values(DamageCase{"shorter than the header", SIZE_MAX, 20},
                      DamageCase{"directory cut off", SIZE_MAX, 24 + 40 + 10},
                      DamageCase{"count beyond the file", 16, 1000},
                      DamageCase{"count wraps 32 bits", 16, 0xFFFFFFFF},
                      DamageCase{"offset past the end", 24 + 40 + 32, 0x7FFFFFF0},
                      DamageCase{"packed size past the end", 24 + 24, 0xFFFFFFF0},
                      DamageCase{"offset plus size wraps", 24 + 32, 0xFFFFFFFF}),
    ByPrintedName());

TEST_F(PackedResourcesTest, UnpackedSizeIsOnlyReportedNotTrusted)
{
    std::vector<uint8_t> file = PackedFileOf({{"a.wav", Bytes("hello")}});
    const uint32_t huge = 0x90000000;
    // Offset 24 + 28 is the first entry's unpacked size.
    std::memcpy(&file[24 + 28], &huge, 4);
    SetTestResource("ZUBPACKFILE", "PackedFile", file);
    TPackedResources packed("PackedFile");
    TPackedStream* s = packed.OpenEntry("a.wav");
    // Size reports the unpacked size capped at INT32_MAX. Read still returns only the 5 bytes that
    // exist.
    EXPECT_EQ(s->Size(), INT32_MAX);
    char text[16] = {};
    EXPECT_EQ(s->Read(text, 16), 5);
    packed.CloseEntry(s);
}

}  // namespace
