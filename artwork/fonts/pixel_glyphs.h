#pragma once
#include <cstdint>
#include <vector>

namespace kalvero::artwork::fonts {

// The setup's 3 x 5 status font, drawn pixel by pixel: at this size strokes
// cannot be swept, every pixel is a choice.  45 glyphs, 1 for ink.
std::vector<uint8_t> StatusGlyphs3x5();

}  // namespace kalvero::artwork::fonts
