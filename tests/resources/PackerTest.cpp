// The packer's input checks and the layout of what it writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>

#include <unistd.h>

#include "PackerFormats.h"
#include "PackerInputs.h"
#include "tests/support/CaseNames.h"

namespace {

// Creates the folder on each call and overwrites any file of the same name, so PaletteRules can
// write p.txt again for every case.
std::string WriteTemp(const std::string& name, const std::string& text)
{
    // One folder per process: CTest runs the cases of this suite in parallel.
    const auto dir = std::filesystem::temp_directory_path() / ("lily_packer_test." + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / name).string();
    std::ofstream(path) << text;
    return path;
}

// The error text the reader throws, or "" when it accepts the input.
template <typename Read>
std::string ErrorOf(Read read)
{
    try {
        // Only PackerError is caught; any other exception leaves the lambda and fails the test
        // through gtest.
        read();
    } catch (const PackerError& e) {
        return e.what();
    }
    return "";
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(PackerInputs, LayoutRecordsWithCommentsAndPictures)
{
    // The first record shows that # inside quotes belongs to a name while # after the fields
    // starts a comment, and that any quoted names after x y visible mask are pictures; blank and
    // comment-only lines give no record.
    const std::string path = WriteTemp("Good.txt",
                                       "# comment\n\n"
                                       "\"Frog #1\" -22 501 1 2 \"Frog hop (A)\" \"Bird1RX\"  # trailing\n"
                                       "\"Sky\" 20 300 0 0\n");
    const auto records = ReadLayout(path, "Game");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].sprite, "Frog #1");
    EXPECT_EQ(records[0].x, -22);
    EXPECT_EQ(records[0].y, 501);
    EXPECT_EQ(records[0].mask, 2);
    EXPECT_EQ(records[0].pictures, (std::vector<std::string>{"Frog hop (A)", "Bird1RX"}));
    EXPECT_EQ(records[1].visible, 0);
    // A layout file that does not exist yields no records rather than an error.
    EXPECT_TRUE(ReadLayout(path + ".missing", "Game").empty());
}

struct BadLine {
    const char* line;
    const char* message;
};

std::ostream& operator<<(std::ostream& os, const BadLine& c) { return os << c.message; }

class BadLayoutLine : public ::testing::TestWithParam<BadLine> {};

TEST_P(BadLayoutLine, StopsWithItsFileLineAndReason)
{
    const std::string path = WriteTemp("Bad.txt", std::string("# first\n") + GetParam().line + "\n");
    const std::string error = ErrorOf([&] { ReadLayout(path, "Game"); });
    EXPECT_TRUE(Contains(error, "Bad.txt:2")) << error;
    EXPECT_TRUE(Contains(error, GetParam().message)) << error;
}

// Mask modes 3 and -1 and a visible value of 2 are refused; names must be quoted and at most 24
// characters (the one here has 25); and 9999999999 is larger than any 32-bit int.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadLayoutLine,
    ::testing::Values(BadLine{"\"Gauge\" 30 310 1 3", "unknown mask mode 3"},
                      BadLine{"\"Gauge\" 30 310 1 -1", "unknown mask mode -1"},
                      BadLine{"\"Gauge\" 30 310 2 1", "visible must be 0 or 1"},
                      BadLine{"Gauge 30 310 1 1", "expected \"Sprite Name\""},
                      BadLine{"\"Gauge\" 30 310", "expected x y visible mask"},
                      BadLine{"\"A sprite name of 25 chars\" 1 2 1 1", "longer than 24"},
                      BadLine{"\"Gauge\" 30 310 1 1 Gauge", "must be in double quotes"},
                      BadLine{"\"Gauge\" 9999999999 310 1 1", "out of range"}),
    ByPrintedName());

TEST(PackerInputs, PictureListNamesAndPrefixes)
{
    // A leading % marks a picture mirrored in x and %$ one mirrored both ways; baseName has the
    // prefix and the .bmp extension removed.
    const auto pictures = ReadPictureList(WriteTemp("list.txt", "199ZUB.bmp\n%Bird1.bmp\n%$Both.bmp\n"));
    ASSERT_EQ(pictures.size(), 3u);
    EXPECT_EQ(pictures[1].baseName, "Bird1");
    EXPECT_TRUE(pictures[1].mirrorX);
    EXPECT_FALSE(pictures[1].mirrorY);
    EXPECT_TRUE(pictures[2].mirrorX && pictures[2].mirrorY);
    // An overlong name, or a picture not ending in .bmp, stops the read with a PackerError; the
    // sound list applies its own length limit.
    EXPECT_TRUE(Contains(ErrorOf([] { ReadPictureList(WriteTemp("long.txt", "%Alligator Bite 4bcdefg.bmp\n")); }),
                         "longer than 23"));
    EXPECT_TRUE(Contains(ErrorOf([] { ReadPictureList(WriteTemp("ext.txt", "Sky.png\n")); }), "end in .bmp"));
    EXPECT_TRUE(Contains(ErrorOf([] { ReadSoundList(WriteTemp("snd.txt", "AVeryLongSoundNameXYZ\n")); }),
                         "longer than 23"));
}

std::string PaletteText(const std::function<void(std::vector<std::string>&)>& edit)
{
    std::vector<std::string> lines;
    // Every index starts as (i, i, 0); the fixed entries then make 0 black, 100 yellow, 101 a
    // near-white grey and 255 white, which together pass ReadPalette before edit breaks one rule.
    for (int i = 0; i < 256; ++i) lines.push_back(std::to_string(i) + " " + std::to_string(i) + " 0");
    lines[0] = "0 0 0";
    lines[100] = "255 255 0";
    lines[101] = "240 240 240";
    lines[255] = "255 255 255";
    edit(lines);
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    return text;
}

TEST(PackerInputs, PaletteRules)
{
    // The unedited palette is accepted, so each case below fails for its own edit alone.
    EXPECT_EQ(ErrorOf([] { ReadPalette(WriteTemp("p.txt", PaletteText([](auto&) {}))); }), "");
    struct Case {
        std::function<void(std::vector<std::string>&)> edit;
        const char* message;
    };
    // Each edit breaks one rule: index 0 not black, index 255 not white, white at index 7, index
    // 100 moved off pure yellow, 255 lines instead of 256, and a component of 300.
    const Case cases[] = {
        {[](auto& l) { l[0] = "1 0 0"; }, "index 0 must be black"},
        {[](auto& l) { l[255] = "250 250 250"; }, "index 255 must be white"},
        {[](auto& l) { l[7] = "255 255 255"; }, "white may only stand at index 255"},
        {[](auto& l) { l[100] = "255 254 0"; }, "yellow"},
        {[](auto& l) { l.pop_back(); }, "exactly 256"},
        {[](auto& l) { l[3] = "1 2 300"; }, "three numbers 0..255"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Contains(ErrorOf([&] { ReadPalette(WriteTemp("p.txt", PaletteText(c.edit))); }), c.message))
            << c.message;
    }
}

// where is "Game.txt:" plus the sprite name, so a conflict message can be matched against the
// sprites it cites.
LayoutRecord Record(const std::string& sprite, int mask, std::vector<std::string> pictures = {})
{
    LayoutRecord r;
    r.sprite = sprite;
    r.mask = mask;
    r.pictures = std::move(pictures);
    r.where = "Game.txt:" + sprite;
    return r;
}

TEST(PackerInputs, PictureModesComeFromTheRecordsThatShowThem)
{
    const auto pictures = ReadPictureList(WriteTemp("modes.txt", "Gauge.bmp\n%Bird1.bmp\nQuit Off.bmp\nLone.bmp\n"));
    PictureModes modes(pictures);
    // Pictures 0 to 3 are Gauge, Bird1 (mirrored in x), Quit Off and Lone; lowercase gauge still
    // takes mode 1 through its name alone, Bird07 reaches Bird1 through its mirrored name Bird1RX,
    // and Quit gives mode 0 through its list.
    modes.Apply({Record("gauge", 1), Record("Bird07", 2, {"Bird1RX"}), Record("Quit", 0, {"Quit Off"}),
                 Record("Bird1", 0)});
    EXPECT_EQ(modes.Mode(0), 1) << "sprite named like the picture";
    EXPECT_EQ(modes.Mode(1), 2) << "an explicit list wins over a sprite of the same name";
    EXPECT_EQ(modes.Mode(2), 0);
    EXPECT_FALSE(modes.Named(3));
    // Lone is shown by no record, so it is not named and keeps mode 2.
    EXPECT_EQ(modes.Mode(3), 2);

    PictureModes conflict(pictures);
    const std::string error =
        ErrorOf([&] { conflict.Apply({Record("Eye1", 2, {"Gauge"}), Record("Eye2", 1, {"Gauge.bmp"})}); });
    EXPECT_TRUE(Contains(error, "Game.txt:Eye2") && Contains(error, "Game.txt:Eye1") &&
                Contains(error, "one mode"))
        << error;
    PictureModes unknown(pictures);
    // A picture list naming something that is not in the picture list is an error that quotes the
    // name.
    EXPECT_TRUE(Contains(ErrorOf([&] { unknown.Apply({Record("X", 2, {"Nothing"})}); }), "no picture \"Nothing\""));
}

TEST(PackerFormats, PackedFileHeaderAndDirectory)
{
    const std::vector<uint8_t> file =
        EncodePackedFile({{"a.bmp", std::vector<uint8_t>(300, 7)}, {"b.wav", std::vector<uint8_t>(5, 1)}});
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data())), "ZUB Rules!");
    uint32_t u[4];
    // After the signature, the entry count sits at offset 16 and the data offset at 20; with
    // 40-byte directory entries starting at 24, two entries give 24 + 2 × 40 = 104.
    std::memcpy(u, &file[16], 8);
    EXPECT_EQ(u[0], 2u);
    EXPECT_EQ(u[1], 24u + 80u);
    // Each directory entry has 24 bytes of name, then four 32-bit words: the packed length, the
    // unpacked length (300), the stream's offset and a word that is 0 here.
    std::memcpy(u, &file[24 + 24], 16);
    EXPECT_EQ(u[1], 300u);
    EXPECT_EQ(u[2], 104u) << "first stream at the data offset";
    EXPECT_EQ(u[3], 0u);
    // The first stream is stored in zlib format, so a zlib header begins at offset 104.
    EXPECT_EQ(file[104], 0x78);
    EXPECT_EQ(file[105], 0x9C);
    uint32_t second[4];
    std::memcpy(second, &file[64 + 24], 16);
    // The second stream starts where the first ends (104 plus the first packed length) and ends at
    // the file's last byte.
    EXPECT_EQ(second[2], 104 + u[0]) << "streams end to end";
    EXPECT_EQ(second[2] + second[0], file.size()) << "the last stream ends the file";
}

TEST(PackerFormats, OpaqueBoundsAndMirroring)
{
    IndexedPicture p;
    p.width = 6;
    p.height = 4;
    p.pixels.assign(24, 255);
    p.pixels[1 * 6 + 2] = 254;  // near-white is opaque
    p.pixels[2 * 6 + 4] = 0;
    // With mask mode 2 and opaque pixels at (2, 1) and (4, 2), the box is left 2, top 1, right 4 +
    // 1 = 5, bottom 2 + 1 = 3: right and bottom lie one past the last opaque column and row.
    const Box b = OpaqueBounds(p, 2);
    EXPECT_EQ((std::vector<int>{b.left, b.top, b.right, b.bottom}), (std::vector<int>{2, 1, 5, 3}));
    // Mask mode 0 gives the whole 6 × 4 picture whatever its pixels.
    const Box whole = OpaqueBounds(p, 0);
    EXPECT_EQ((std::vector<int>{whole.left, whole.top, whole.right, whole.bottom}), (std::vector<int>{0, 0, 6, 4}));
    // Mirroring both ways maps left to 6 − 5 = 1, right to 6 − 2 = 4, top to 4 − 3 = 1 and bottom
    // to 4 − 1 = 3.
    const Box m = MirrorBox(b, 6, 4, true, true);
    EXPECT_EQ((std::vector<int>{m.left, m.top, m.right, m.bottom}), (std::vector<int>{1, 1, 4, 3}));
    p.pixels.assign(24, 255);
    // A picture with no opaque pixel gets the whole picture as its box, not an empty one.
    const Box empty = OpaqueBounds(p, 1);
    EXPECT_EQ((std::vector<int>{empty.left, empty.top, empty.right, empty.bottom}), (std::vector<int>{0, 0, 6, 4}));
}

}  // namespace
