/*
 * Builds the top four rows of a text screen as character and attribute pairs, then puts them on
 * the PC's display. DrawEndScreen fills in a background first, then overwrites parts of it with
 * the block-letter title, the rule and the credit. ShowEndScreen copies the finished image into
 * text memory between two video BIOS calls.
 */
#include "loader/end_screen.h"

#include <string_view>

#include "platform/machine.h"
#include "platform/ports.h"

namespace kalvero::loader {

namespace {

constexpr uint8_t kLowerHalf = 220;
constexpr uint8_t kFullBlock = 219;
constexpr uint8_t kUpperHalf = 223;
constexpr uint8_t kRule = 196;
constexpr uint8_t kBlank = ' ';

constexpr uint8_t kDarkBlue = 0x01;
constexpr uint8_t kLightBlue = 0x09;
constexpr uint8_t kLightGreen = 0x0A;
constexpr uint8_t kLightRed = 0x0C;
constexpr uint8_t kYellow = 0x0E;
constexpr uint8_t kWhite = 0x0F;

// Seven pixel rows per letter; each text row shows two of them.
constexpr int kLetterRows = 7;
constexpr int kLetterWidth = 6;
constexpr int kLetterGap = 2;
constexpr int kLogoColumn = 1;
constexpr std::array<std::array<std::string_view, kLetterRows>, 7> kTitleLetters = {{
    {"##..##", "##.##.", "####..", "###...", "####..", "##.##.", "##..##"},  // K
    {".####.", "##..##", "##..##", "######", "##..##", "##..##", "##..##"},  // A
    {"##....", "##....", "##....", "##....", "##....", "##....", "######"},  // L
    {"##..##", "##..##", "##..##", "##..##", "##..##", ".####.", "..##.."},  // V
    {"######", "##....", "##....", "#####.", "##....", "##....", "######"},  // E
    {"#####.", "##..##", "##..##", "#####.", "##.##.", "##..##", "##..##"},  // R
    {".####.", "##..##", "##..##", "##..##", "##..##", "##..##", ".####."},  // O
}};
// 1 + 7 * 8 - 2 = 55, the column just past the last letter, whose trailing gap is taken off again.
constexpr int kLogoEnd =
    kLogoColumn + static_cast<int>(kTitleLetters.size()) * (kLetterWidth + kLetterGap) - kLetterGap;

// The rule and the credit stand right of the title in the last two rows.
constexpr int kRightColumn = 57;
constexpr int kRuleRow = 2;
constexpr int kCreditRow = 3;
constexpr std::array<uint8_t, 3> kRuleAccents = {kLightRed, kYellow, kLightGreen};
constexpr std::string_view kCreditLead = "a demo by ";
constexpr std::string_view kCreditName = "Quintavarelle";

// Each letter takes eight columns, gap included: x = 9 gives column 8, so letter 1, within 0, the
// left edge of the A, while x = 7 falls in a gap. Testing x first keeps a negative index from
// reaching the table.
constexpr bool LogoPixel(int x, int y) {
  if (y >= kLetterRows || x < kLogoColumn) return false;
  const int column = x - kLogoColumn;
  const int letter = column / (kLetterWidth + kLetterGap);
  const int within = column % (kLetterWidth + kLetterGap);
  if (letter >= static_cast<int>(kTitleLetters.size()) || within >= kLetterWidth) return false;
  return kTitleLetters[letter][y][within] == '#';
}

constexpr EndScreenCells DrawEndScreen() {
  EndScreenCells cells{};
  auto put = [&cells](int row, int column, uint8_t character, uint8_t attribute) {
    const int at = 2 * (row * kEndScreenColumns + column);
    cells[at] = character;
    cells[at + 1] = attribute;
  };
  for (int row = 0; row < kEndScreenRows; ++row) {
    for (int column = 0; column < kEndScreenColumns; ++column) put(row, column, 0, kWhite);
  }
  // The title: bright in its upper half, dark in its lower half.
  for (int row = 0; row < kEndScreenRows; ++row) {
    const uint8_t attribute = row < 2 ? kLightBlue : kDarkBlue;
    for (int column = 0; column < kLogoEnd; ++column) {
      // Text row 3 asks for pixel rows 6 and 7. LogoPixel answers false for 7, so the last text
      // row holds only upper halves and blanks.
      const bool top = LogoPixel(column, 2 * row);
      const bool bottom = LogoPixel(column, 2 * row + 1);
      const uint8_t character = top && bottom ? kFullBlock
                                : top         ? kUpperHalf
                                : bottom      ? kLowerHalf
                                              : kBlank;
      put(row, column, character, attribute);
    }
  }
  // Columns 55 and 56 get spaces here; in rows 0 and 1 everything right of the title keeps
  // character 0.
  for (int row = kRuleRow; row <= kCreditRow; ++row) {
    for (int column = kLogoEnd; column < kRightColumn; ++column) put(row, column, kBlank, kWhite);
  }
  for (int column = kRightColumn; column < kEndScreenColumns; ++column) {
    const int accent = column - kRightColumn;
    put(kRuleRow, column, kRule,
        accent < static_cast<int>(kRuleAccents.size()) ? kRuleAccents[accent] : kLightBlue);
  }
  int column = kRightColumn;
  // 10 + 13 characters from column 57 end exactly in column 79. This is the last row, so a longer
  // credit would write past the end of the array.
  for (char c : kCreditLead) put(kCreditRow, column++, static_cast<uint8_t>(c), kLightBlue);
  for (char c : kCreditName) put(kCreditRow, column++, static_cast<uint8_t>(c), kWhite);
  return cells;
}

using ports::kTextSegment;
constexpr uint8_t kCursorRow = 6;

}  // namespace

const EndScreenCells EndScreenImage = DrawEndScreen();

void ShowEndScreen(Machine& pc) {
  Registers r;
  // AH = 0 sets the mode, which also clears the screen, so the image must be written after this
  // call.
  r.ax = 0x0003;
  pc.Int(0x10, r);
  pc.memory().WriteBlock({kTextSegment, 0}, EndScreenImage.data(), EndScreenImage.size());
  r = {};
  r.ax = 0x0200;
  r.bx = 0x0000;  // page 0
  r.dx = static_cast<uint16_t>(kCursorRow << 8);
  pc.Int(0x10, r);
}

}  // namespace kalvero::loader
