// The loader's end screen: its cells and how it is put up.
#include "loader/end_screen.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/bios.h"
#include "platform/machine.h"

namespace kalvero::loader {
namespace {

// Each cell takes two bytes, the character first and its attribute after it, with 80 cells to a
// row. Row 2, column 57 is thus at 2 * (2 * 80 + 57) = 434. Neither reader checks its range: the
// caller keeps to rows 0 to 3 and columns 0 to 79.
uint8_t Character(int row, int column) {
  return EndScreenImage[2 * (row * 80 + column)];
}
uint8_t Attribute(int row, int column) {
  return EndScreenImage[2 * (row * 80 + column) + 1];
}

// The column `to` is left out, so 57 to 80 gives the 23 characters that the rule and the credit
// each fill.
std::string RowText(int row, int from, int to) {
  std::string text;
  for (int column = from; column < to; ++column)
    text.push_back(static_cast<char>(Character(row, column)));
  return text;
}

TEST(EndScreenImageTest, TitleInBlocksThenRuleAndCredit) {
  const std::set<uint8_t> blocks = {' ', 219, 220, 223};
  const std::set<uint8_t> attributes = {0x01, 0x09, 0x0F, 0x0A, 0x0C, 0x0E};
  int blockCells = 0;
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 80; ++column) {
      const uint8_t c = Character(row, column);
      const uint8_t a = Attribute(row, column);
      EXPECT_TRUE(attributes.count(a)) << row << "," << column;
      if (row < 2) {
        EXPECT_TRUE(a == 0x01 || a == 0x09 || a == 0x0F) << "accents only in rows 2 and 3";
      }
      if (c == 219 || c == 220 || c == 223) ++blockCells;
      if (column < 55) {
        EXPECT_TRUE(blocks.count(c)) << row << "," << column;
      }
    }
  }
  // A blank drawing would pass the set checks above, since a space is in the set; the count asks
  // for real blocks.
  EXPECT_GT(blockCells, 100);
  EXPECT_EQ(RowText(2, 57, 80), std::string(23, static_cast<char>(196)));
  EXPECT_EQ(RowText(3, 57, 80), "a demo by Quintavarelle");
  // Past the drawing of the first two rows: character 0 in 0Fh.
  for (int row = 0; row < 2; ++row) {
    for (int column = 55; column < 80; ++column) {
      EXPECT_EQ(Character(row, column), 0);
      EXPECT_EQ(Attribute(row, column), 0x0F);
    }
  }
}

TEST(EndScreenImageTest, LettersStandSeparateInTheBlocks) {
  // Seven letters, each a run of columns with ink, split by empty columns.
  int letters = 0;
  bool inLetter = false;
  for (int column = 0; column < 57; ++column) {
    bool ink = false;
    for (int row = 0; row < 4; ++row) ink = ink || Character(row, column) != ' ';
    // A letter is counted at its first inked column, when the one before was empty.
    if (ink && !inLetter) ++letters;
    inLetter = ink;
  }
  EXPECT_EQ(letters, 7);
}

TEST(ShowEndScreenTest, ModeThreeImageAtTheTopCursorOnRowSix) {
  Machine pc;
  Registers r;
  // Starting from graphics mode 13h and a 55h fill means the mode and cells checked below must
  // come from ShowEndScreen.
  r.ax = 0x0013;
  pc.Int(0x10, r);
  pc.memory().Fill({0xB800, 0}, 0x55, 4000);

  ShowEndScreen(pc);

  EXPECT_EQ(pc.memory().Read8(Bios::kVideoMode), 3);
  std::array<uint8_t, 640> text{};
  pc.memory().ReadBlock({0xB800, 0}, text.data(), text.size());
  EXPECT_EQ(text, EndScreenImage);
  EXPECT_EQ(pc.bios().cursorRow(), 6);
  EXPECT_EQ(pc.bios().cursorColumn(), 0);
}

}  // namespace
}  // namespace kalvero::loader
