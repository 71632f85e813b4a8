// The title logo's chrome letters, which the program's icon is drawn from too.
#pragma once
#include <array>
#include <cstdint>

#include "artwork/pictures/picture_codec.h"

namespace kalvero::artwork {

// The letters' capital height and stroke width in the logo, in pixels.
inline constexpr double kTitleLetterHeight = 32;
inline constexpr double kTitleLetterStroke = 8.5;

// The chrome's bands down a letter: sky light above a dark horizon, ground
// light below it.  A band holds the heights up to `below`, 0 at the stroke's
// top edge and 1 at its bottom edge, in the logo's palette entry `colour`.
struct ChromeBand {
  double below;
  std::uint8_t colour;
};
inline constexpr std::array<ChromeBand, 7> kTitleChromeBands = {{
    {0.12, 10},
    {0.36, 9},
    {0.5, 10},
    {0.56, 12},
    {0.72, 11},
    {0.88, 10},
    {1e9, 9},
}};

inline std::uint8_t TitleChromeColour(double t) {
  for (const ChromeBand& band : kTitleChromeBands) {
    if (t < band.below) return band.colour;
  }
  return kTitleChromeBands.back().colour;
}

// The logo's colours, entries 9 (brightest chrome) to 13 (the mirror floor)
// when `first` is 9.
void SetTitleLogoColours(Picture& picture, int first);

}  // namespace kalvero::artwork
