/*
 * Shows a list of entries and lets the keyboard move through them until one is chosen or the menu
 * is left. SetUp copies the entries and has to come before RunListMenu, which draws the list,
 * reads a key, moves the cursor and draws again. Nothing is erased between drawings: each entry
 * lands on the same pixels in the colour of its present state. The tick marks the value given to
 * SetUp and does not follow the cursor.
 */
#include "setup/list_menu.h"

#include <algorithm>
#include <cassert>

#include "platform/machine.h"
#include "platform/ports.h"

namespace kalvero::setup {

namespace {
constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 200;
constexpr int kBoxColumn = 15;  // the box and a gap before the text
constexpr int kLineGap = 3;
constexpr uint8_t kCharacterSpacing = 1;
constexpr uint8_t kCheckMarkBase = 127;
}  // namespace

const std::array<std::array<uint8_t, kCheckBoxSize>, kCheckBoxSize> CheckMarkBitmap = {{
    {1, 1, 1, 1, 1, 1, 1, 1, 1},
    {1, 128, 128, 128, 128, 128, 128, 128, 2},
    {1, 128, 128, 128, 128, 128, 128, 2, 2},
    {1, 128, 2, 128, 128, 128, 2, 2, 1},
    {1, 128, 3, 2, 128, 2, 3, 128, 1},
    {1, 128, 128, 2, 2, 3, 128, 128, 1},
    {1, 128, 128, 3, 3, 128, 128, 128, 1},
    {1, 128, 128, 128, 128, 128, 128, 128, 1},
    {1, 1, 1, 1, 1, 1, 1, 1, 1},
}};

void ListMenu::SetUp(std::span<const MenuEntry> entries, uint16_t cursor, uint16_t tickedValue,
                     bool withBoxes) {
  // Entries beyond kMaxMenuEntries are dropped. The list must not be empty, since no cursor could
  // then lie in 1..count_.
  count_ = static_cast<uint16_t>(std::min<size_t>(entries.size(), kMaxMenuEntries));
  std::copy_n(entries.begin(), count_, entries_.begin());
  assert(cursor >= 1 && cursor <= count_);
  cursor_ = cursor;
  tickedValue_ = tickedValue;
  withBoxes_ = withBoxes;
}

uint16_t ListMenu::RunListMenu() {
  DrawListMenu();
  for (;;) {
    switch (keyboard_.ReadKey()) {
      case kKeyDown:
        MoveCursor(+1);
        break;
      case kKeyUp:
        MoveCursor(-1);
        break;
      case kKeyEnter:
        // Enabled is not checked here: MoveCursor stops only on enabled entries, so the cursor
        // given to SetUp should be on one too.
        return entries_[cursor_ - 1].value;
      case kKeyEscape:
        return kMenuLeft;
      default:
        break;
    }
    DrawListMenu();
  }
}

void ListMenu::MoveCursor(int step) {
  // Disabled entries are skipped, round from one end to the other.
  int at = cursor_;
  for (int tried = 0; tried < count_; ++tried) {
    // Adding count_ keeps the remainder from going negative: with 5 entries, up from 1 gives (1 -
    // 1 - 1 + 5) % 5 + 1 = 5. The last try is the starting entry itself, so the cursor stays when
    // no other entry is enabled.
    at = (at - 1 + step + count_) % count_ + 1;
    if (entries_[at - 1].enabled) {
      cursor_ = static_cast<uint16_t>(at);
      return;
    }
  }
}

MenuPlacement ListMenu::Placement() const {
  size_t longest = 0;
  for (int i = 0; i < count_; ++i) longest = std::max(longest, entries_[i].text.size());
  const int width = menuFont_.width * static_cast<int>(longest) + kBoxColumn;
  // Five entries in a font 8 pixels high take 55 rows and start at y = 72.
  const int height = (menuFont_.height + kLineGap) * count_;
  if (width > kScreenWidth || height > kScreenHeight) return {};
  return {true, (kScreenWidth - width) / 2, (kScreenHeight - height) / 2};
}

void ListMenu::DrawListMenu() {
  const MenuPlacement placement = Placement();
  // A menu too large for the screen is not drawn, yet RunListMenu goes on taking keys for it.
  if (!placement.fits) return;
  int y = placement.y;
  for (int i = 0; i < count_; ++i) {
    const MenuEntry& entry = entries_[i];
    menuFont_.colour = i + 1 == cursor_ ? kCursorColour
                       : entry.enabled  ? kEnabledColour
                                        : kDisabledColour;
    font_.DrawTextAt(ports::kVgaSegment, static_cast<uint16_t>(placement.x0 + kBoxColumn),
                     static_cast<uint16_t>(y), menuFont_, kCharacterSpacing, entry.text);
    if (withBoxes_) DrawCheckBox(placement.x0, y - 1, entry.value == tickedValue_);
    y += menuFont_.height + kLineGap;
  }
}

void ListMenu::DrawCheckBox(int x, int y, bool ticked) {
  SegmentView screen(pc_.memory(), ports::kVgaSegment);
  for (int row = 0; row < kCheckBoxSize; ++row) {
    for (int column = 0; column < kCheckBoxSize; ++column) {
      const auto at = static_cast<uint16_t>((y + row) * kScreenWidth + x + column);
      if (ticked) {
        // The table holds colours less 127: 1 is shown as 128 and 128 as 255. It has no zeros, so
        // a ticked box replaces all 81 pixels, just as an unticked one does.
        const uint8_t v = CheckMarkBitmap[row][column];
        if (v != 0) screen.Set(at, static_cast<uint8_t>(v + kCheckMarkBase));
      } else {
        const bool edge =
            row == 0 || column == 0 || row == kCheckBoxSize - 1 || column == kCheckBoxSize - 1;
        screen.Set(at, edge ? kBoxOutlineColour : kBoxInsideColour);
      }
    }
  }
}

}  // namespace kalvero::setup
