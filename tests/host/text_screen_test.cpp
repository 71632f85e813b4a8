#include "host/text/text_screen.h"

#include <gtest/gtest.h>

#include "platform/bios.h"
#include "platform/machine.h"

namespace kalvero::host {
namespace {

TextScreen Rows(int rows, int cursorRow) {
  TextScreen screen;
  screen.cells.assign(static_cast<size_t>(rows) * TextScreen::kColumns, {0, 0x0F});
  screen.cursorRow = cursorRow;
  return screen;
}

TEST(TextScreenTest, BlocksBecomeUnicodeAndTheCursorEndsTwoLinesBelow) {
  // Each of the four rows ends in a newline, and cursor row 6 adds 6 - 4 = 2 more.
  TextScreen screen = Rows(4, 6);
  screen.cells[0] = {220, 0x01};
  screen.cells[1] = {219, 0x09};
  screen.cells[2] = {223, 0x0F};
  screen.cells[80] = {196, 0x09};
  screen.cells[160] = {'Q', 0x0E};
  EXPECT_EQ(RenderForTerminal(screen, false),
            "\u2584\u2588\u2580\n"
            "\u2500\n"
            "Q\n"
            "\n"
            "\n\n");
}

TEST(TextScreenTest, AttributesBecomeAnsiColours) {
  TextScreen screen = Rows(1, 1);
  screen.cells[0] = {219, 0x01};  // blue
  screen.cells[1] = {219, 0x01};  // same colour: no new escape
  screen.cells[2] = {'x', 0x0C};  // bright red
  // 0x4E is background 4 and foreground 14: PC red is ANSI 1, hence 41, and bright yellow is 93.
  screen.cells[3] = {' ', 0x4E};  // yellow on red: a coloured blank is kept
  EXPECT_EQ(RenderForTerminal(screen, true),
            "\x1b[0;34;40m\u2588\u2588\x1b[0;91;40mx\x1b[0;93;41m \x1b[0m\n");
}

TEST(TextScreenTest, BlankOnlyWhenNothingShows) {
  TextScreen screen = Rows(4, 0);
  EXPECT_TRUE(screen.Blank());
  // A space shows through its background colour; below, a character counts even in black on black.
  screen.cells[5] = {' ', 0x10};
  EXPECT_FALSE(screen.Blank());
  screen.cells[5] = {'.', 0x00};
  EXPECT_FALSE(screen.Blank());
}

TEST(TextScreenTest, ReadsTextMemoryAndTheBiosCursor) {
  Machine pc;
  Registers r;
  r.ax = 0x0003;
  pc.Int(0x10, r);
  pc.memory().Write8({0xB800, 0}, 219);
  pc.memory().Write8({0xB800, 1}, 0x09);
  // A cell takes two bytes and a row 160, so this is row 3, column 1.
  pc.memory().Write8({0xB800, 3 * 160 + 2}, 'K');
  r.ax = 0x0200;
  r.bx = 0;
  r.dx = 0x0600;  // row 6, column 0
  pc.Int(0x10, r);
  TextScreen screen = ReadTextScreen(pc, 4);
  ASSERT_EQ(screen.rows(), 4);
  EXPECT_EQ(screen.cells[0].character, 219);
  EXPECT_EQ(screen.cells[0].attribute, 0x09);
  EXPECT_EQ(screen.cells[3 * 80 + 1].character, 'K');
  EXPECT_EQ(screen.cursorRow, 6);
}

}  // namespace
}  // namespace kalvero::host
