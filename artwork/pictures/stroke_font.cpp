/*
 * Turns text into polylines in pixel coordinates and measures points against them. TextStrokes
 * scales and shifts the grid glyphs, TextWidth gives the extent of the same layout so that a
 * caller can centre it, and StrokesDistance lets a caller thicken the lines by comparing the
 * result with half a stroke width. The glyph table is the only shared state and is never changed
 * once built.
 */
#include "artwork/pictures/stroke_font.h"

#include <limits>
#include <map>

namespace kalvero::artwork {
namespace {

// Glyphs on a 4 x 6 grid, y down.
const std::map<char, std::vector<Path>>& Glyphs() {
  // Each glyph is a list of separate strokes, so A is its outline plus its bar.
  static const std::map<char, std::vector<Path>> kGlyphs = {
      {'A', {{{0, 6}, {2, 0}, {4, 6}}, {{0.7, 4}, {3.3, 4}}}},
      {'B',
       {{{0, 3}, {3, 3}, {4, 4}, {4, 5}, {3, 6}, {0, 6}, {0, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}}}},
      {'C', {{{4, 1}, {3, 0}, {1, 0}, {0, 1}, {0, 5}, {1, 6}, {3, 6}, {4, 5}}}},
      {'D', {{{0, 0}, {0, 6}, {2.5, 6}, {4, 4.5}, {4, 1.5}, {2.5, 0}, {0, 0}}}},
      {'E', {{{4, 0}, {0, 0}, {0, 6}, {4, 6}}, {{0, 3}, {3, 3}}}},
      {'F', {{{4, 0}, {0, 0}, {0, 6}}, {{0, 3}, {3, 3}}}},
      {'G',
       {{{4, 1}, {3, 0}, {1, 0}, {0, 1}, {0, 5}, {1, 6}, {3, 6}, {4, 5}, {4, 3.5}, {2.5, 3.5}}}},
      {'H', {{{0, 0}, {0, 6}}, {{4, 0}, {4, 6}}, {{0, 3}, {4, 3}}}},
      {'I', {{{2, 0}, {2, 6}}, {{1, 0}, {3, 0}}, {{1, 6}, {3, 6}}}},
      {'J', {{{4, 0}, {4, 5}, {3, 6}, {1, 6}, {0, 5}}}},
      {'K', {{{0, 0}, {0, 6}}, {{4, 0}, {0, 3.5}}, {{1.3, 2.6}, {4, 6}}}},
      {'L', {{{0, 0}, {0, 6}, {4, 6}}}},
      {'M', {{{0, 6}, {0, 0}, {2, 3}, {4, 0}, {4, 6}}}},
      {'N', {{{0, 6}, {0, 0}, {4, 6}, {4, 0}}}},
      {'O', {{{1, 0}, {3, 0}, {4, 1}, {4, 5}, {3, 6}, {1, 6}, {0, 5}, {0, 1}, {1, 0}}}},
      {'P', {{{0, 6}, {0, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}, {0, 3}}}},
      {'Q',
       {{{1, 0}, {3, 0}, {4, 1}, {4, 5}, {3, 6}, {1, 6}, {0, 5}, {0, 1}, {1, 0}},
        {{2.5, 4.5}, {4, 6.3}}}},
      {'R', {{{0, 6}, {0, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}, {0, 3}}, {{2, 3}, {4, 6}}}},
      {'S',
       {{{4, 1},
         {3, 0},
         {1, 0},
         {0, 1},
         {0, 2},
         {1, 3},
         {3, 3},
         {4, 4},
         {4, 5},
         {3, 6},
         {1, 6},
         {0, 5}}}},
      {'T', {{{0, 0}, {4, 0}}, {{2, 0}, {2, 6}}}},
      {'U', {{{0, 0}, {0, 5}, {1, 6}, {3, 6}, {4, 5}, {4, 0}}}},
      {'V', {{{0, 0}, {2, 6}, {4, 0}}}},
      {'W', {{{0, 0}, {1, 6}, {2, 3}, {3, 6}, {4, 0}}}},
      {'X', {{{0, 0}, {4, 6}}, {{4, 0}, {0, 6}}}},
      {'Y', {{{0, 0}, {2, 3}, {4, 0}}, {{2, 3}, {2, 6}}}},
      {'Z', {{{0, 0}, {4, 0}, {0, 6}, {4, 6}}}},
      {'9', {{{4, 3}, {1, 3}, {0, 2}, {0, 1}, {1, 0}, {3, 0}, {4, 1}, {4, 5}, {3, 6}, {1, 6}}}},
      {'5', {{{4, 0}, {0, 0}, {0, 2.6}, {3, 2.6}, {4, 3.6}, {4, 5}, {3, 6}, {0, 6}}}},
      {'.', {{{1.8, 5.8}, {2.2, 5.8}}}},
  };
  return kGlyphs;
}

}  // namespace

std::vector<Path> TextStrokes(std::string_view text, Vec2 origin, double height, double advance) {
  // A capital is 6 units high: height 32 gives about 5.33 pixels a unit.
  const double unit = height / 6.0;
  std::vector<Path> strokes;
  double x = origin.x;
  for (const char c : text) {
    const auto it = Glyphs().find(c);
    if (it != Glyphs().end()) {
      for (const Path& stroke : it->second) {
        Path placed;
        for (const Vec2 p : stroke) placed.push_back({x + p.x * unit, origin.y + p.y * unit});
        strokes.push_back(placed);
      }
    }
    // Advances for a character without a glyph too, so it leaves a gap: "K LVERO" keeps the second
    // slot free for a letter drawn by the caller.
    x += advance * unit;
  }
  return strokes;
}

double TextWidth(std::string_view text, double height, double advance) {
  // The formula below would give empty text a negative width at the default advance.
  if (text.empty()) return 0;
  // The last letter counts its own 4 units, not a full advance: 7 letters at advance 7.3 and
  // height 32 take 47.8 units, about 255 pixels.
  return ((static_cast<double>(text.size()) - 1) * advance + 4) * height / 6.0;
}

double StrokesDistance(Vec2 p, const std::vector<Path>& strokes) {
  // Without strokes this stays the largest double, so every point is far away.
  double best = std::numeric_limits<double>::max();
  for (const Path& stroke : strokes) best = std::min(best, PolylineDistance(p, stroke));
  return best;
}

}  // namespace kalvero::artwork
