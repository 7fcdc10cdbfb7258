#include "scenes/FastFacts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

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

TEST(FastFacts, AllDifferent) {
  for (int i = 0; i < FactCount; ++i)
    for (int j = i + 1; j < FactCount; ++j)
      EXPECT_STRNE(FactTexts[i], FactTexts[j]) << i << " and " << j;
}

}  // namespace
