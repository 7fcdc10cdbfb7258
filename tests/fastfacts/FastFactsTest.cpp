#include "scenes/FastFacts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/DibBitmap.h"
#include "graphics/Fonts.h"

namespace {

std::vector<std::string> SplitLines(const char* text) {
  std::vector<std::string> lines(1);
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c == '\n')
      lines.emplace_back();
    else
      lines.back() += *c;
  }
  return lines;
}

class FastFactTest : public testing::TestWithParam<int> {};

// The fact panel's text band holds 11 lines of the small bold font, and the
// texts were sized between 144 and 255 characters to fill it without crowding.
TEST_P(FastFactTest, LengthFitsThePanel) {
  const char* text = FactTexts[GetParam()];
  ASSERT_NE(text, nullptr);
  size_t length = std::strlen(text);
  EXPECT_GE(length, 144u);
  EXPECT_LE(length, 255u);
}

TEST_P(FastFactTest, BrokenIntoNineToElevenShortLines) {
  std::vector<std::string> lines = SplitLines(FactTexts[GetParam()]);
  EXPECT_GE(lines.size(), 9u);
  EXPECT_LE(lines.size(), 11u);
  // About 22 characters of the small bold font fill the band; a longer line
  // would wrap and push the text past the panel's bottom.
  for (const std::string& line : lines)
    EXPECT_LE(line.size(), 22u) << '"' << line << '"';
  EXPECT_FALSE(lines.back().empty()) << "a trailing line feed adds an empty line";
}

// The text renderer draws single-byte characters; anything outside printable
// ASCII would show as a wrong glyph.
TEST_P(FastFactTest, OnlyPrintableAscii) {
  for (const char* c = FactTexts[GetParam()]; *c != '\0'; ++c) {
    unsigned char u = static_cast<unsigned char>(*c);
    EXPECT_TRUE(u == '\n' || (u >= 0x20 && u < 0x7F)) << "character code " << int(u);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryFact, FastFactTest, testing::Range(0, FactCount));

// The end screen lays the fact text over the fact panel, 2 px in from its left
// edge and from 72 px below its top to 10 px above its bottom, and draws it in
// stage font 2 (Arial bold, 14 px cells), word-wrapped and centred.
constexpr int kInsetLeft = 2, kInsetRight = 0, kInsetTop = 72, kInsetBottom = 10;
constexpr int kFactFont = 2;

// Width and height of the panel picture, from its SVG source.
bool PanelSize(int& width, int& height) {
  std::ifstream in(std::string(LILY_PICTURE_DIR) + "/FastFact.svg");
  std::stringstream text;
  text << in.rdbuf();
  std::smatch m;
  std::string svg = text.str();
  if (!std::regex_search(svg, m, std::regex("<svg[^>]*width=\"(\\d+)\"[^>]*height=\"(\\d+)\"")))
    return false;
  width = std::atoi(m[1].str().c_str());
  height = std::atoi(m[2].str().c_str());
  return true;
}

class FactTextLayout : public testing::Test {
 protected:
  void SetUp() override {
    CreateSharedBitmapHeader(8);
    DeleteAllFonts();
    CreateStageFonts();
  }
  void TearDown() override { DeleteAllFonts(); }
};

// With the real font, no hand-broken line wraps again and every text is less
// tall than the panel's text band, so the text sprite never comes out empty.
TEST_F(FactTextLayout, EveryFactFitsThePanelWithoutWrappingAgain) {
  int width = 0, height = 0;
  ASSERT_TRUE(PanelSize(width, height));
  TRect band = Rect(0, 0, width - kInsetLeft - kInsetRight, height - kInsetTop - kInsetBottom);
  ASSERT_GT(FontTable.Count, kFactFont);
  TTextContext dc;
  SelectFontIndex(dc, kFactFont);
  int lineHeight = MeasureWrappedText(dc, "X", 1000);
  ASSERT_GT(lineHeight, 0);
  for (int i = 0; i < FactCount; ++i) {
    int lines = int(SplitLines(FactTexts[i]).size());
    EXPECT_EQ(MeasureWrappedText(dc, FactTexts[i], band.Right), lines * lineHeight) << "fact " << i;
    EXPECT_TRUE(TextFits(dc, FactTexts[i], band)) << "fact " << i;
  }
  RestoreFont(dc);
}

TEST(FastFacts, AllDifferent) {
  for (int i = 0; i < FactCount; ++i)
    for (int j = i + 1; j < FactCount; ++j)
      EXPECT_STRNE(FactTexts[i], FactTexts[j]) << i << " and " << j;
}

}  // namespace
