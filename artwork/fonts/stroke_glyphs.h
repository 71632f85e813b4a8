#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace kalvero::artwork::fonts {

// How a stroke skeleton becomes pixels: the skeleton's 4 x 6 design grid is
// laid into a box of the cell, strokes are swept with an elliptical pen whose
// size gives stems and bars their exact pixel widths, and corners are cut.
struct StrokeStyle {
  int cellWidth = 0;
  int cellHeight = 0;
  int boxLeft = 0;  // the design grid's outer edges, stems included
  int boxTop = 0;
  int boxWidth = 0;
  int boxHeight = 0;     // down to the baseline; descenders hang below
  int stemWidth = 1;     // vertical strokes, pixels
  int barHeight = 1;     // horizontal strokes, pixels
  double cornerCut = 0;  // pixels taken off each side of a corner
};

// The skeleton of glyph `ch` (49..93): strokes split by '|', each a list of
// "x,y" grid points (x 0..4, y 0..6 from the top, 7 for a descender); a point
// ending in '!' keeps a sharp corner; a stroke of one point is a dot.
std::string_view GlyphSkeleton(int ch);

// One glyph as a cellWidth x cellHeight mask, 1 where the pen inks.
std::vector<uint8_t> RasterizeSkeleton(std::string_view skeleton, const StrokeStyle& style);

}  // namespace kalvero::artwork::fonts
