/*
 * Checks the fixed table of text lines that the band shows, four lines to a page, 156 lines on 39
 * pages. The tests look at the wording and place of certain lines, at which pages are empty or
 * hold a single line, and at the length and characters of every line. Lines and pages are counted
 * from 1 throughout, and Line turns a number into a table index.
 */
#include "parts/textpages/text_pages.h"

#include <gtest/gtest.h>

#include <string_view>

namespace kalvero::parts::textpages {
namespace {

// k must be 1 to 156; 0 would wrap round to a huge index in the cast.
std::string_view Line(int k) {
  return TextPages[static_cast<size_t>(k - 1)];
}

bool PageEmpty(int page) {
  for (int k = 4 * page - 3; k <= 4 * page; ++k) {
    if (!Line(k).empty()) return false;
  }
  return true;
}

TEST(TextPagesTest, TheQuotedLinesStandAtTheirPlaces) {
  struct Case {
    int line;
    std::string_view text;
  };
  const Case cases[] = {
      {1, "   NOW GREETINGS  "},
      {2, " AND  THANKS  GO  "},
      {3, "        :]        "},
      {4, ""},
      {6, " ADVISE  YOU  TO  "},
      {7, " SWITCH  OFF THE  "},
      {8, "   L I G H T S    "},
      {14, "        OK?       "},
      {18, "     LETS  GO...  "},
      {22, " THANKS:          "},
      {46, "GREETINGS TO:     "},
      {57, "  A N D    A L L  "},
      {58, "   DEMO   GROUPS  "},
      {59, "A N D  C O D E R S"},
      {60, " AROUND THE WORLD "},
      {62, "SPECIAL GREETINGS:"},
      {82, "REFUSALS:"},
      {106, "ANOTHER THING:    "},
      {109, " C O M M E N T S  "},
      {110, "   ARE WELCOME    "},
      {111, ""},
      {112, ""},
      {113, "     E=MAIL       "},
      {115, ""},
      {116, "   BYE  BYE  :]   "},
      {133, "THATS ALL DUDE :] "},
      {143, "    PRODUCTION    "},
      {144, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Line(c.line), c.text) << "line " << c.line;
  // The thanks pages and the rebuke keep their name-free lines.
  const std::string_view thanks[] = {
      "    THANKS TO     ", " FOR SHARING HIS  ", "    KNOWLEDGES    ", "   FOR SUPPORT    ",
      "AND COLLABORATION ", " FOR REPORTING US ", " THIS COMPETITION ", "       :]         "};
  for (std::string_view text : thanks) {
    int found = 0;
    for (int k = 25; k <= 40; ++k) found += Line(k) == text;
    EXPECT_GE(found, 1) << text;
  }
  const std::string_view rebuke[] = {"  REALLY DID YOU  ", "  THINK   NOBODY  ",
                                     "  REALIZE   THAT  ", "   I S   T H E    ",
                                     "  HATE  FROM HERE ", "  PEOPLE LIKE YOU "};
  for (std::string_view text : rebuke) {
    int found = 0;
    for (int k = 85; k <= 100; ++k) found += Line(k) == text;
    // On pages 22 to 25 each of these lines must occur exactly once, so a repeated line fails as
    // well as a lost one.
    EXPECT_EQ(found, 1) << text;
  }
}

TEST(TextPagesTest, PagesHaveTheirShape) {
  for (int page : {3, 11, 20, 26, 30, 31, 32, 33, 35, 38, 39}) EXPECT_TRUE(PageEmpty(page)) << page;
  for (int page = 1; page <= 39; ++page) {
    if (page == 3 || page == 11 || page == 20 || page == 26 || (page >= 30 && page <= 33) ||
        page == 35 || page == 38 || page == 39) {
      continue;
    }
    EXPECT_FALSE(PageEmpty(page)) << page;
  }
  // One line in the second slot alone.
  for (int page : {4, 5, 6, 12, 16, 21, 27}) {
    EXPECT_TRUE(Line(4 * page - 3).empty() && Line(4 * page - 1).empty() && Line(4 * page).empty())
        << page;
  }
  // Page 34 is the other way round: its single line is in the first slot.
  EXPECT_FALSE(Line(133).empty());
  EXPECT_TRUE(Line(134).empty() && Line(135).empty() && Line(136).empty());
  // Page 37 repeats page 36.
  for (int s = 0; s < 4; ++s) EXPECT_EQ(Line(145 + s), Line(141 + s)) << s;
  // These lines need only hold some text; what it says is not compared.
  for (int k : {49, 50, 51, 52, 53, 54, 55, 56, 65, 76, 114, 141, 142})
    EXPECT_FALSE(Line(k).empty()) << k;
}

TEST(TextPagesTest, LinesArePaddedTo18AndDrawableButOne) {
  int shortLines = 0;
  for (int k = 1; k <= 156; ++k) {
    const std::string_view line = Line(k);
    // At 17 pixels a character, 18 characters take 306 of the band's 320 pixels.
    EXPECT_LE(line.size(), 18u) << k;
    if (!line.empty() && line.size() != 18) {
      ++shortLines;
      EXPECT_EQ(k, 82);
    }
    for (char c : line) {
      // In ASCII the range from 1 to ] takes in the other digits up to 9, the capitals and signs
      // such as : = and ?, but not 0, small letters or the hyphen.
      EXPECT_TRUE(c == ' ' || c == ',' || c == '.' || (c >= '1' && c <= ']'))
          << "line " << k << ": " << c;
    }
  }
  EXPECT_EQ(shortLines, 1);
}

}  // namespace
}  // namespace kalvero::parts::textpages
