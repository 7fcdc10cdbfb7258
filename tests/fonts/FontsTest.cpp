/*
 * Tests for the font layer: creating fonts by family through fontconfig, the limits of the font
 * table, fonts prepared ahead of time, and drawing text into 8- and 24-bit DIB bitmaps. The
 * fixture clears the font table around each test, so indexes into FontTable refer only to fonts
 * that test created. FindInk and the inline pixel loops measure what MyTextOut painted.
 * PrivateFonts builds a throwaway fontconfig directory, which the tests switch to with
 * UseFontConfigFile. TearDown switches back to the system set-up afterwards.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "graphics/DibBitmap.h"
#include "graphics/Fonts.h"
#include "tests/support/Fatal.h"

namespace fs = std::filesystem;

namespace {

// Every test starts with an empty font table and the system's fonts.
class Fonts : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateSharedBitmapHeader(8);
        DeleteAllFonts();
    }
    void TearDown() override
    {
        DeleteAllFonts();
        // Passing nullptr returns to the system configuration, so a private set-up chosen by one
        // test does not carry into the next.
        UseFontConfigFile(nullptr);
    }
};

// The ink's bounding box in a bitmap: pixels that differ from `background`.
struct InkBox {
    // The sentinels let the first ink pixel set every edge through min and max. Right and bottom
    // are exclusive, so one ink pixel at x 5 gives left 5 and right 6. With count 0 the box stays
    // inverted.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int count = 0;
};

InkBox FindInk(const DibBitmap& b, uint8_t background)
{
    InkBox box;
    // A 24-bit bitmap gives 3 bytes per pixel and an 8-bit bitmap gives 1. A pixel counts as ink
    // if any of its bytes differs from background, so a single off channel is enough.
    int bytes = b.BitsPerPixel / 8;
    for (int y = 0; y < b.Height; ++y) {
        const uint8_t* row = ScanLine(b, y);
        for (int x = 0; x < b.Width; ++x) {
            bool ink = false;
            for (int i = 0; i < bytes; ++i)
                ink |= row[x * bytes + i] != background;
            if (ink) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x + 1);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y + 1);
                ++box.count;
            }
        }
    }
    return box;
}

// A 24-bit bitmap filled with `fill` in every byte.
void MakeBitmap(DibBitmap& b, int width, int height, int bits, bool white)
{
    InitDibBitmap(b);
    CreateFilledDib(b, width, height, bits, white);
}

TEST_F(Fonts, ArialResolvesToLiberationSansWithWindowsCellMetrics)
{
    // Weight 700 asks for the bold face. The expected cell is ascent 16 plus descent 4, a height
    // of 20, which equals the requested size, while the em is only 18 pixels.
    ASSERT_TRUE(CreateFontByFamily("Arial", 20, 700));
    ASSERT_EQ(FontTable.Count, 1);
    const PlatformFont* font = FontTable.Fonts[0];
    EXPECT_STREQ(PlatformFontFamily(font), "Liberation Sans");
    EXPECT_NE(std::string(PlatformFontFile(font)).find("LiberationSans-Bold"), std::string::npos)
        << PlatformFontFile(font);
    const FontMetrics& m = PlatformFontMetrics(font);
    EXPECT_EQ(m.pixelsPerEm, 18);
    EXPECT_EQ(m.ascent, 16);
    EXPECT_EQ(m.descent, 4);
    EXPECT_EQ(m.height, 20);
}

TEST_F(Fonts, StageFontsFitTheirCells)
{
    CreateStageFonts();
    ASSERT_EQ(FontTable.Count, 3);
    // Each stage font's height may be its cell or one pixel less. For the first font, 19 and 20
    // pass.
    const int cells[] = {20, 44, 14};
    for (int i = 0; i < 3; ++i) {
        const FontMetrics& m = PlatformFontMetrics(FontTable.Fonts[i]);
        EXPECT_LE(m.height, cells[i]) << i;
        EXPECT_GE(m.height, cells[i] - 1) << i;
    }
    EXPECT_GT(PlatformFontMetrics(FontTable.Fonts[1]).pixelsPerEm, PlatformFontMetrics(FontTable.Fonts[0]).pixelsPerEm);
}

// Fonts made ahead on the worker come out as the main thread would make them,
// failures included, and each is handed out once.
TEST_F(Fonts, PreparedFontsAreTheFontsCreationWouldMake)
{
    // The second request names a family that cannot be found. Its failure must surface as the same
    // fatal error when the main thread asks for it.
    const FontRequest requests[] = {{"Arial", 20, 700}, {"No Such Family Anywhere", 20, 700}};
    PreparePlatformFonts(requests, 2);
    ASSERT_TRUE(CreateFontByFamily("Arial", 20, 700));  // the prepared one
    // The prepared font was handed out by the previous call, so this identical request builds a
    // new font. That is why the two pointers must differ.
    ASSERT_TRUE(CreateFontByFamily("Arial", 20, 700));  // made here
    EXPECT_FATAL(CreateFontByFamily("No Such Family Anywhere", 20, 700),
                 "Unable to Create font No Such Family Anywhere");
    ASSERT_EQ(FontTable.Count, 2);
    const PlatformFont* prepared = FontTable.Fonts[0];
    const PlatformFont* made = FontTable.Fonts[1];
    EXPECT_NE(prepared, made);
    EXPECT_STREQ(PlatformFontFile(prepared), PlatformFontFile(made));
    EXPECT_EQ(PlatformFontMetrics(prepared).pixelsPerEm, PlatformFontMetrics(made).pixelsPerEm);
    EXPECT_EQ(PlatformFontMetrics(prepared).height, PlatformFontMetrics(made).height);
    // '\xE9' is read as an unsigned char, so a character above 127 is compared as well.
    for (unsigned char ch : {'A', 'g', '7', '\xE9'}) {
        const GlyphImage& a = PlatformFontGlyph(prepared, ch);
        const GlyphImage& b = PlatformFontGlyph(made, ch);
        // This is an ASSERT so that a size mismatch stops the test before either buffer is read
        // for the larger size.
        ASSERT_EQ(a.rows * a.pitch, b.rows * b.pitch) << ch;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.bits), a.rows * a.pitch),
                  std::string(reinterpret_cast<const char*>(b.bits), b.rows * b.pitch))
            << ch;
        EXPECT_EQ(a.advance, b.advance) << ch;
    }
}

TEST_F(Fonts, BoldWeightDrawsHeavierGlyphsThanRegular)
{
    ASSERT_TRUE(CreateFontByFamily("Arial", 44, 400));
    ASSERT_TRUE(CreateFontByFamily("Arial", 44, 700));
    auto inkOf = [](const PlatformFont* f) {
        const GlyphImage& g = PlatformFontGlyph(f, 'l');
        int n = 0;
        for (int r = 0; r < g.rows; ++r)
            for (int c = 0; c < g.width; ++c)
                n += (g.bits[r * g.pitch + c / 8] >> (7 - c % 8)) & 1;
        return n;
    };
    EXPECT_GT(inkOf(FontTable.Fonts[1]), inkOf(FontTable.Fonts[0]));
}

TEST_F(Fonts, AnUnrelatedFamilyCannotBeCreated)
{
    EXPECT_FATAL(CreateFontByFamily("No Such Family Anywhere", 20, 700),
                 "Unable to Create font No Such Family Anywhere");
    EXPECT_EQ(FontTable.Count, 0);
}

TEST_F(Fonts, ANinthFontIsRefused)
{
    // Each font gets a different size, 10 + i, so the table fills with distinct requests. The next
    // request is then fatal and leaves Count unchanged.
    for (int i = 0; i < kMaxFonts; ++i)
        ASSERT_TRUE(CreateFontByFamily("Arial", 10 + i, 700));
    EXPECT_FATAL(CreateFontByFamily("Arial", 30, 700), "Unable to Create font Arial");
    EXPECT_EQ(FontTable.Count, kMaxFonts);
}

// A private fontconfig set-up whose only Arial twin has the given faces.
class PrivateFonts {
public:
    explicit PrivateFonts(std::initializer_list<std::string> files)
    {
        // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array rather
        // than a string literal.
        char pattern[] = "/tmp/lily-fonts-XXXXXX";
        root_ = mkdtemp(pattern);
        fs::create_directories(root_ / "fonts");
        for (const std::string& f : files)
            fs::copy_file(f, root_ / "fonts" / fs::path(f).filename());
        std::ofstream conf(root_ / "fonts.conf");
        // The configuration lists only the copied faces and keeps the cache inside root_, so
        // nothing is written elsewhere. The metric-alias include lets the Arial name reach the
        // copied faces. ignore_missing keeps the file loadable when that include is absent.
        conf << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
             << "<fontconfig>\n  <dir>" << (root_ / "fonts").string() << "</dir>\n"
             << "  <cachedir>" << (root_ / "cache").string() << "</cachedir>\n"
             << "  <include ignore_missing=\"yes\">/etc/fonts/conf.d/30-metric-aliases.conf</include>\n"
             << "</fontconfig>\n";
    }
    // remove_all removes the whole tree, including the cache directory fontconfig may have filled.
    ~PrivateFonts() { fs::remove_all(root_); }
    std::string Config() const { return (root_ / "fonts.conf").string(); }

private:
    fs::path root_;
};

// EXPECT_TRUE is used here because ASSERT_TRUE cannot appear in a function that returns a value.
// The table is emptied before and after the call, so the caller's table is left empty.
std::string SystemFaceFile(int weight)
{
    DeleteAllFonts();
    EXPECT_TRUE(CreateFontByFamily("Arial", 20, weight));
    std::string file = PlatformFontFile(FontTable.Fonts[0]);
    DeleteAllFonts();
    return file;
}

TEST_F(Fonts, AFamilyWithoutARegularStyleAddsNoFontAndReportsNothing)
{
    // Both face files are looked up under the system configuration, before either private set-up
    // is made.
    std::string bold = SystemFaceFile(700);
    std::string regular = SystemFaceFile(400);
    {
        PrivateFonts onlyBold({bold});
        ASSERT_TRUE(UseFontConfigFile(onlyBold.Config().c_str()));
        CatchFatalErrors catcher;
        EXPECT_FALSE(CreateFontByFamily("Arial", 20, 700));
        EXPECT_EQ(FontTable.Count, 0);
    }
    {
        // The same request succeeds once the regular face is present too. So the regular style
        // alone decides between the two outcomes.
        PrivateFonts both({bold, regular});
        ASSERT_TRUE(UseFontConfigFile(both.Config().c_str()));
        EXPECT_TRUE(CreateFontByFamily("Arial", 20, 700));
        EXPECT_EQ(FontTable.Count, 1);
    }
}

TEST_F(Fonts, FontIndexMustBeBelowTheCount)
{
    CreateStageFonts();
    TTextContext dc;
    // With three stage fonts the valid indexes are 0 to 2. Index 3 and index -1 are both fatal.
    SelectFontIndex(dc, 2);
    EXPECT_EQ(dc.Font, FontTable.Fonts[2]);
    RestoreFont(dc);
    EXPECT_EQ(dc.Font, nullptr);
    EXPECT_FATAL(SelectFontIndex(dc, 3), "Font Index out of range");
    EXPECT_FATAL(SelectFontIndex(dc, -1), "Font Index out of range");
}

TEST_F(Fonts, UnknownColourIsFatal)
{
    CreateStageFonts();
    DibBitmap b;
    MakeBitmap(b, 60, 30, 24, true);
    // 0xFF0000 is not one of the kText colours, and font index 3 is past the three stage fonts.
    EXPECT_FATAL(MyTextOut(b, "1", 0, 0, 0, 0xFF0000, kAlignCentre), "Unknown color for MyTextOut");
    EXPECT_FATAL(MyTextOut(b, "1", 0, 0, 3, 0, kAlignCentre), "Font Index out of range");
}

TEST_F(Fonts, TextMustBeLessTallThanTheSpaceBelowThePen)
{
    CreateStageFonts();
    struct Case {
        // MyTextOut returns the line height, 20 for font 0, or -1 when it draws nothing. Drawing
        // needs more than 20 rows from y to the bottom: 41 - 21 = 20 fails and 41 - 20 = 21 draws.
        int height, y, expected;
    } cases[] = {
        {20, 0, -1},   // exactly one line high: not enough
        {21, 0, 20},   // one pixel more: drawn
        {41, 21, -1},  // 20 left below the pen
        {41, 20, 20},
        {30, 90, -1},  // pen below the bitmap: pulled to its bottom, nothing fits
    };
    for (const Case& c : cases) {
        DibBitmap b;
        MakeBitmap(b, 100, c.height, 24, true);
        EXPECT_EQ(MyTextOut(b, "42", 0, c.y, 0, kTextBlack, kAlignLeft), c.expected) << c.height << " " << c.y;
        if (c.expected < 0) {
            // A refused call must leave the white fill untouched.
            EXPECT_EQ(FindInk(b, 0xFF).count, 0);
        }
    }
}

TEST_F(Fonts, WordWrapBreaksAtSpacesAndLineFeedsAndInsideOverlongWords)
{
    CreateStageFonts();
    TTextContext dc;
    SelectFontIndex(dc, 0);
    int w = MeasureWrappedText(dc, "MMMM", 1000);  // one line
    ASSERT_EQ(w, 20);
    // word is the width of four Ms, so a width of word holds exactly one four-letter word per
    // line. A lone trailing line feed adds no line, CRLF counts as one break, and "\n\n" makes an
    // empty line.
    int word = PlatformFontGlyph(dc.Font, 'M').advance * 4;
    struct Case {
        const char* text;
        int width, lines;
    } cases[] = {
        {"", 1000, 0},
        {"MMMM MMMM", 1000, 1},
        {"MMMM MMMM", word, 2},           // the space at the break is dropped
        {"MMMM MMMM", word + 3, 2},
        {"MMMM MMMM MMMM", 2 * word + 20, 2},
        {"MMMM\nMMMM", 1000, 2},
        {"MMMM\r\nMMMM", 1000, 2},
        {"MMMM\n\nMMMM", 1000, 3},
        {"MMMM\n", 1000, 1},
        {"MMMMMMMM", word, 2},            // too long for a line: broken inside
        {"MMMMMMMMM", word, 3},
        {"M", 1, 1},                      // one character wider than the line still goes
    };
    for (const Case& c : cases)
        EXPECT_EQ(MeasureWrappedText(dc, c.text, c.width), 20 * c.lines) << '"' << c.text << "\" " << c.width;
    RestoreFont(dc);
}

TEST_F(Fonts, AlignmentPlacesEachLineInTheTextRectangle)
{
    CreateStageFonts();
    const int width = 200;
    int left[3];
    int right[3];
    for (uint8_t a = 0; a < 3; ++a) {
        DibBitmap b;
        MakeBitmap(b, width, 30, 24, false);  // black, so the white cell shows too
        // Alignment values 0, 1 and 2 are checked as left, centre and right. The text rectangle
        // runs from x 10 to the bitmap's right edge.
        ASSERT_EQ(MyTextOut(b, "Frog", 10, 5, 0, kTextYellow, a), 20);
        // Yellow ink: red and green 255, blue 0.
        InkBox ink;
        for (int y = 0; y < b.Height; ++y)
            for (int x = 0; x < b.Width; ++x) {
                const uint8_t* p = ScanLine(b, y) + 3 * x;
                // Pixels are stored blue first, so yellow is 0, 255, 255 in byte order.
                if (p[0] == 0 && p[1] == 255 && p[2] == 255) {
                    ink.left = std::min(ink.left, x);
                    ink.right = std::max(ink.right, x + 1);
                }
            }
        left[a] = ink.left;
        right[a] = ink.right;
    }
    EXPECT_LT(left[0], 10 + 5);
    EXPECT_GE(left[0], 10);
    EXPECT_GT(right[2], width - 5);
    EXPECT_LE(right[2], width);
    int centre = (left[1] + right[1]) / 2;
    // The rectangle's centre is (10 + 200) / 2 = 105, and the ink's centre must lie within 3
    // pixels of it.
    EXPECT_NEAR(centre, (10 + width) / 2, 3);
}

TEST_F(Fonts, TextCellsArePaintedWhiteAndGlyphsHaveOneColourEach)
{
    CreateStageFonts();
    DibBitmap b;
    MakeBitmap(b, 120, 40, 24, false);
    ASSERT_EQ(MyTextOut(b, "Lily 7", 0, 0, 0, kTextLightGrey, kAlignLeft), 20);
    int white = 0, grey = 0;
    for (int y = 0; y < b.Height; ++y)
        for (int x = 0; x < b.Width; ++x) {
            const uint8_t* p = ScanLine(b, y) + 3 * x;
            bool isBlack = p[0] == 0 && p[1] == 0 && p[2] == 0;
            bool isWhite = p[0] == 255 && p[1] == 255 && p[2] == 255;
            bool isGrey = p[0] == 240 && p[1] == 240 && p[2] == 240;
            // Only exact black, white or grey pass, so any blended edge pixel fails.
            ASSERT_TRUE(isBlack || isWhite || isGrey) << "anti-aliased pixel at " << x << "," << y;
            // Rows 0 to 19 are the 20-pixel cell, and every row below it must keep the black fill.
            if (y >= 20) {
                ASSERT_TRUE(isBlack) << "below the text at " << x << "," << y;
            }
            white += isWhite;
            grey += isGrey;
        }
    EXPECT_GT(white, 0);
    EXPECT_GT(grey, 0);
}

TEST_F(Fonts, EightBitGlyphsTakeTheNearestPaletteEntry)
{
    CreateStageFonts();
    RgbQuad* table = SharedBitmapHeader->Colors;
    for (int i = 0; i < 256; ++i)
        table[i] = RgbQuad{uint8_t(i), 0, uint8_t(i), 0};  // purples: nothing near grey or yellow
    // Entries 0 and 255 are set to black and white, so black ink and the white cell have exact
    // matches.
    table[0] = RgbQuad{0, 0, 0, 0};
    table[255] = RgbQuad{255, 255, 255, 0};
    table[17] = RgbQuad{10, 250, 250, 0};     // near yellow
    table[40] = RgbQuad{235, 235, 235, 0};    // near light grey
    table[41] = RgbQuad{235, 235, 235, 0};    // as near; the first one wins
    struct Case {
        int32_t color;
        uint8_t index;
    } cases[] = {{kTextBlack, 0}, {kTextYellow, 17}, {kTextLightGrey, 40}};
    for (const Case& c : cases) {
        DibBitmap b;
        MakeBitmap(b, 80, 30, 8, false);
        ASSERT_EQ(MyTextOut(b, "88", 0, 0, 0, c.color, kAlignLeft), 20);
        int ink = 0, paper = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < b.Width; ++x) {
                uint8_t v = ScanLine(b, y)[x];
                // Black ink would also be index 0, the same as the black fill, so only the white
                // cell is counted for kTextBlack.
                ink += v == c.index && c.index != 0;
                paper += v == 255;
            }
        if (c.index != 0) {
            EXPECT_GT(ink, 0) << c.color;
        }
        EXPECT_GT(paper, 0) << c.color;
    }
    // The palette belongs to the shared header, so it is zeroed again here rather than left filled
    // with purples.
    for (int i = 0; i < 256; ++i)
        table[i] = RgbQuad{0, 0, 0, 0};
}

}  // namespace
