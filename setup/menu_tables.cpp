/*
 * Searches a menu table from the top, so the first of equal values wins.
 */
#include "setup/menu_tables.h"

namespace kalvero::setup {

uint16_t PositionOf(std::span<const MenuEntry> table, uint16_t value) {
  for (size_t i = 0; i < table.size(); ++i) {
    if (table[i].value == value) return static_cast<uint16_t>(i + 1);
  }
  return 0;
}

}  // namespace kalvero::setup
