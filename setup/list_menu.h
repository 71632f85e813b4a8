#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "runtime/text/bitmap_font.h"
#include "setup/menu_tables.h"
#include "setup/setup_keyboard.h"

namespace kalvero {
class Machine;
}

namespace kalvero::setup {

// Colours the entries are drawn with; the menu font's ink value 1 is added,
// so they show in palette entries 129, 255 and 130.
inline constexpr uint8_t kCursorColour = 128;
inline constexpr uint8_t kEnabledColour = 254;
inline constexpr uint8_t kDisabledColour = 129;
inline constexpr uint8_t kBoxOutlineColour = 128;
inline constexpr uint8_t kBoxInsideColour = 255;
inline constexpr int kMaxMenuEntries = 14;
inline constexpr int kCheckBoxSize = 9;

// Drawn as value + 127 where the value is not 0.
extern const std::array<std::array<uint8_t, kCheckBoxSize>, kCheckBoxSize> CheckMarkBitmap;

// Where DrawListMenu puts a menu: the box column and the first line.
struct MenuPlacement {
  bool fits = false;
  int x0 = 0;
  int y = 0;
};

// The list menu every menu of the setup runs: drawn straight into video
// memory over the background, with no frame, driven by the arrow keys.
class ListMenu {
 public:
  ListMenu(Machine& pc, runtime::BitmapFont& font, runtime::FontRecord& menuFont)
      : pc_(pc), keyboard_(pc), font_(font), menuFont_(menuFont) {}

  // The state for the next run: a working copy of the entries (at most 14),
  // the cursor (1-based) and the value whose entry gets the ticked box.
  void SetUp(std::span<const MenuEntry> entries, uint16_t cursor, uint16_t tickedValue,
             bool withBoxes);
  // Until Enter (the cursor entry's value) or Escape (255).
  uint16_t RunListMenu();
  void DrawListMenu();
  void DrawCheckBox(int x, int y, bool ticked);

  MenuPlacement Placement() const;
  uint16_t cursor() const { return cursor_; }

 private:
  void MoveCursor(int step);

  Machine& pc_;
  SetupKeyboard keyboard_;
  runtime::BitmapFont& font_;
  runtime::FontRecord& menuFont_;
  std::array<MenuEntry, kMaxMenuEntries> entries_{};
  uint16_t count_ = 0;
  uint16_t cursor_ = 1;
  uint16_t tickedValue_ = 0;
  bool withBoxes_ = false;
};

}  // namespace kalvero::setup
