#pragma once
#include "runtime/screen/palette_table.h"

namespace kalvero::parts::landscape {

// First entries of the colour ranges the picture uses.
inline constexpr uint8_t kWaterFirst = 1;    // 1..23, blues, palest first
inline constexpr uint8_t kHillFirst = 24;    // 24..135, reds, darkest first
inline constexpr uint8_t kSkyHorizon = 144;  // 144..207, from the horizon up
inline constexpr uint8_t kSkyTop = 207;

// The part's own 256 entries (6-bit red, green, blue); what the picture never
// uses comes from the standard table.
const runtime::PaletteBytes& LandscapePalette();

}  // namespace kalvero::parts::landscape
