// The program's icon: the first letter of the title logo, its chrome K on the
// logo's mirror floor, drawn from the same strokes and colours at any size.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kalvero::artwork {

// size x size pixels, row by row, red, green, blue and alpha; the corners
// round off to transparent.
std::vector<std::uint8_t> DrawIcon(int size);

// The same drawing as SVG.
std::string IconSvg();

}  // namespace kalvero::artwork
