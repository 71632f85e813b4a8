// The list menu: placement, drawing colours, boxes and the cursor.
#include "setup/list_menu.h"

#include <gtest/gtest.h>

#include <set>

#include "artwork/fonts/fonts.h"
#include "artwork/pictures/setup_background.h"
#include "tests/support/test_show.h"

namespace kalvero::setup {
namespace {

using artwork::setup_background::BackgroundPicture;
using artwork::setup_background::kFlashColour;
using artwork::setup_background::kPictureHeight;
using artwork::setup_background::kPictureWidth;
using artwork::setup_background::PictureBytes;

using test::Key;

class ListMenuTest : public ::testing::Test {
 protected:
  // Members are built in the order they are declared, so show, font and the unfilled menuFont
  // exist before menu. The font must then be loaded into that same record before a menu is drawn.
  ListMenuTest() : font(show.pc), menu(show.pc, font, menuFont) {
    Registers r;
    r.ax = 0x0013;
    show.pc.Int(0x10, r);
    font.LoadFont(menuFont, artwork::fonts::kSetupMenuFont);
    // These two slots are entries 4 and 7 of the main menu, which the colour and cursor tests rely
    // on.
    mainMenu[MainMenuSlot(kFrequency)].enabled = false;
    mainMenu[MainMenuSlot(kDmaChannel)].enabled = false;
  }

  uint8_t Pixel(int x, int y) {
    return show.pc.memory().Read8({0xA000, static_cast<uint16_t>(y * 320 + x)});
  }
  // The colours written in rows y .. y + height - 1.
  std::set<uint8_t> ColoursIn(int x0, int x1, int y, int height) {
    std::set<uint8_t> colours;
    for (int row = y; row < y + height; ++row) {
      for (int x = x0; x < x1; ++x) {
        // Zero counts as background and is left out, so an empty set means that the area holds
        // nothing else.
        if (const uint8_t p = Pixel(x, row)) colours.insert(p);
      }
    }
    return colours;
  }

  test::TestShow show;
  runtime::BitmapFont font;
  runtime::FontRecord menuFont;
  ListMenu menu;
  // A copy, so that disabling entries here does not touch the shared MainMenu.
  MainMenuEntries mainMenu = MainMenu;
};

// Lines come every 11 rows, 8 of text and 3 of gap. Eight of them take 88 rows, and (200 - 88) / 2
// gives the 56.
TEST_F(ListMenuTest, MainMenuStandsWithItsBoxColumnAt88AndFirstLineAt56) {
  menu.SetUp(mainMenu, 1, 0, false);
  const MenuPlacement placement = menu.Placement();
  EXPECT_TRUE(placement.fits);
  EXPECT_EQ(placement.x0, 88);
  EXPECT_EQ(placement.y, 56);

  menu.DrawListMenu();
  // Cursor entry, enabled and disabled entries in their colours plus the ink value 1.
  const std::array<uint8_t, 8> expected = {129, 255, 255, 130, 255, 255, 130, 255};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(ColoursIn(0, 320, 56 + 11 * i, 8), std::set<uint8_t>{expected[i]})
        << "entry " << i + 1;
    EXPECT_TRUE(ColoursIn(0, 320, 56 + 11 * i + 8, 3).empty()) << "gap after entry " << i + 1;
  }
  EXPECT_TRUE(ColoursIn(0, 103, 0, 200).empty()) << "no boxes, text from x0 + 15";
  // Together with the check before it, this fixes the left edge of the text at 88 + 15 = 103.
  EXPECT_FALSE(ColoursIn(103, 104, 56, 88).empty());
  EXPECT_TRUE(ColoursIn(0, 320, 0, 56).empty());
  EXPECT_TRUE(ColoursIn(0, 320, 144, 56).empty());
}

TEST_F(ListMenuTest, OptionMenuBoxesOneTicked) {
  // 6 is the cursor's position and 7 the current value; both point at the sixth entry, IRQ 7,
  // which gets the tick and the cursor colour.
  menu.SetUp(IrqMenu, 6, 7, true);
  const MenuPlacement placement = menu.Placement();
  ASSERT_TRUE(placement.fits);
  EXPECT_EQ(placement.x0, 100);  // 13 characters
  EXPECT_EQ(placement.y, 23);    // 14 lines
  menu.DrawListMenu();

  for (int i = 0; i < 14; ++i) {
    // The box has 9 rows and starts one row above its 8-row text line.
    const int top = 23 + 11 * i - 1;
    for (int row = 0; row < kCheckBoxSize; ++row) {
      for (int column = 0; column < kCheckBoxSize; ++column) {
        const uint8_t pixel = Pixel(100 + column, top + row);
        if (i == 5) {
          // Non-zero bitmap values appear 127 higher, and where the bitmap is zero the pixel is 0.
          const uint8_t v = CheckMarkBitmap[row][column];
          EXPECT_EQ(pixel, v ? v + 127 : 0) << row << "," << column;
        } else {
          const bool edge = row == 0 || column == 0 || row == 8 || column == 8;
          EXPECT_EQ(pixel, edge ? 128 : 255) << "entry " << i + 1 << " " << row << "," << column;
        }
      }
    }
  }
  EXPECT_EQ(ColoursIn(115, 320, 23 + 55, 8), std::set<uint8_t>{129}) << "cursor on IRQ 7";
}

TEST_F(ListMenuTest, MenuTooWideIsNotDrawn) {
  const std::array<MenuEntry, 2> wide = {
      {{"A LINE OF THIRTY NINE CHARACTERS IN ALL", 1}, {"B", 2}}};
  menu.SetUp(wide, 1, 1, true);
  EXPECT_FALSE(menu.Placement().fits);
  // DrawListMenu goes by the placement itself: a menu that does not fit leaves the screen blank.
  menu.DrawListMenu();
  EXPECT_TRUE(ColoursIn(0, 320, 0, 200).empty());
}

TEST_F(ListMenuTest, NoMenuStandsOnTheFlashingMark) {
  // Red that shows between a menu's letters would flash white under them.
  struct Case {
    const char* name;
    std::span<const MenuEntry> entries;
    bool withBoxes;
  };
  const std::vector<Case> cases = {{"main", mainMenu, false},
                                   {"device", DeviceMenu, true},
                                   {"frequency", FrequencyMenu, true},
                                   {"port", PortMenu, true},
                                   {"serial port", SerialPortMenu, true},
                                   {"irq", IrqMenu, true},
                                   {"dma", DmaMenu, true}};
  const PictureBytes& picture = BackgroundPicture();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Put back for each menu, or the one before would count as part of the drawing.
    show.pc.memory().WriteBlock({0xA000, 0}, picture.data(), picture.size());
    menu.SetUp(c.entries, 1, c.entries[0].value, c.withBoxes);
    menu.DrawListMenu();
    // The limits start inverted: if no pixel differs, left stays 320 and right -1, and the
    // assertion below fails instead of an empty area passing.
    int left = 320, right = -1, top = 200, bottom = -1;
    for (int y = 0; y < kPictureHeight; ++y) {
      for (int x = 0; x < kPictureWidth; ++x) {
        if (Pixel(x, y) == picture[y * kPictureWidth + x]) continue;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
    ASSERT_LE(left, right) << "the menu is drawn";
    int red = 0;
    for (int y = top; y <= bottom; ++y) {
      // The comparison binds before +=, so a pixel of the flash colour adds 1. The whole rectangle
      // is searched, gaps between letters included.
      for (int x = left; x <= right; ++x) red += picture[y * kPictureWidth + x] == kFlashColour;
    }
    EXPECT_EQ(red, 0) << "in x " << left << ".." << right << ", y " << top << ".." << bottom;
  }
}

// cursor is a position counted from 1, while result is what RunListMenu returns: the last entry,
// at position 8, gives 255. Escape gives 255 as well.
struct CursorCase {
  uint16_t cursor;
  std::vector<Key> keys;
  uint16_t result;
};

class CursorTest : public ListMenuTest, public ::testing::WithParamInterface<CursorCase> {};

TEST_P(CursorTest, SkipsDisabledEntriesBothWaysAndRoundsTheEnds) {
  const CursorCase& c = GetParam();
  menu.SetUp(mainMenu, c.cursor, 0, false);
  // The keys are queued ahead, the first after 10 ms and the others 300 ms apart, because
  // RunListMenu runs until a choice is made. Each list therefore ends with Enter or Escape.
  VirtualTime t = show.pc.Now() + 10 * kMillisecond;
  for (const Key& key : c.keys) {
    show.PressKeys({key}, t);
    t += 300 * kMillisecond;
  }
  EXPECT_EQ(menu.RunListMenu(), c.result);
}

// From 3, down passes the disabled 4 and reaches 5. From 8, up passes 7 to 6 and then goes to 5,
// while down comes round to 1.
INSTANTIATE_TEST_SUITE_P(Keys, CursorTest,
                         ::testing::Values(CursorCase{3, {test::kDown, test::kEnter}, 5},
                                           CursorCase{5, {test::kUp, test::kEnter}, 3},
                                           CursorCase{
                                               6, {test::kDown, test::kEnter}, 255},  // EXIT TO DOS
                                           CursorCase{8, {test::kUp, test::kUp, test::kEnter}, 5},
                                           CursorCase{8, {test::kDown, test::kEnter}, 1},
                                           CursorCase{1, {test::kUp, test::kEnter}, 255},
                                           CursorCase{2, {test::kEscape}, 255},
                                           CursorCase{2, {test::kSpace, test::kEnter}, 2},
                                           // A cursor left on a disabled entry chooses it.
                                           CursorCase{4, {test::kEnter}, 4}));

}  // namespace
}  // namespace kalvero::setup
