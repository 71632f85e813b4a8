// A small stroke font of capitals for captions drawn into pictures.
#pragma once

#include <string_view>
#include <vector>

#include "artwork/pictures/draw.h"

namespace kalvero::artwork {

// Strokes of a text whose capitals are `height` pixels high, starting at `origin`
// (top left), letters `advance` grid units apart (a capital is 4 x 6 units).
// Letters without a glyph are skipped.
inline constexpr double kLetterAdvance = 6.4;
std::vector<Path> TextStrokes(std::string_view text, Vec2 origin, double height,
                              double advance = kLetterAdvance);
double TextWidth(std::string_view text, double height, double advance = kLetterAdvance);

// Distance from p to the nearest stroke.
double StrokesDistance(Vec2 p, const std::vector<Path>& strokes);

}  // namespace kalvero::artwork
