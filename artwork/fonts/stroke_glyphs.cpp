/*
 * Draws glyphs by sweeping an elliptical pen along short text skeletons. GlyphSkeleton looks up
 * the text for a character; RasterizeSkeleton parses it into strokes, moves the points from the
 * design grid (x 0 to 4, y 0 to 6 downwards) to pixels, cuts the corners and inks each pixel whose
 * centre the pen covers. One set of skeletons thus serves every StrokeStyle, with box, stem, bar
 * and corner sizes coming from the style.
 */
#include "artwork/fonts/stroke_glyphs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

#include "artwork/fonts/font_blob.h"

namespace kalvero::artwork::fonts {
namespace {

// "1" to "]"; "<" is drawn as a comma and ">" as a full stop, because the
// text drawing maps those characters onto them.
constexpr std::array<std::string_view, kGlyphCount> kSkeletons = {
    "1,1 2,0! 2,6",                                   // 1
    "0,0 4,0 4,3 0,3 0,6! 4,6",                       // 2
    "0,0 4,0 4,6 0,6 | 1.5,3 4,3",                    // 3
    "3,6 3,0! 0,4! 4,4",                              // 4
    "4,0 0,0! 0,3 4,3 4,6 0,6",                       // 5
    "3,0 0,3! 0,6 4,6 4,3 0,3",                       // 6
    "0,0 4,0! 1.5,6",                                 // 7
    "0.5,3 0.5,0 3.5,0 3.5,3 | 0,3 4,3 4,6 0,6 0,3",  // 8
    "1,6 4,3! 4,0 0,0 0,3 4,3",                       // 9
    "2,2.5 | 2,6",                                    // :
    "2,2.5 | 2,6 1.5,7",                              // ;
    "2,6 1.5,7",                                      // < (comma)
    "0.5,2 3.5,2 | 0.5,4.5 3.5,4.5",                  // =
    "2,6",                                            // > (full stop)
    "0,0 4,0 4,3 2,3 2,4 | 2,6",                      // ?
    "4,6 0,6 0,0 4,0 4,4! 2,4 2,2 4,2",               // @
    "0,6 0,0 4,0 4,6 | 0,3 4,3",                      // A
    "3,3 3,0 0,0! 0,6! 4,6 4,3 0,3",                  // B
    "4,0 0,0 0,6 4,6",                                // C
    "0,0! 4,0 4,6 0,6! 0,0!",                         // D
    "4,0 0,0! 0,6! 4,6 | 0,3 3,3",                    // E
    "4,0 0,0! 0,6 | 0,3 3,3",                         // F
    "4,0 0,0 0,6 4,6 4,3 2,3",                        // G
    "0,0 0,6 | 4,0 4,6 | 0,3 4,3",                    // H
    "2,0 2,6 | 1,0 3,0 | 1,6 3,6",                    // I
    "4,0 4,6 0,6 0,4",                                // J
    "0,0 0,6 | 4,0 0.5,3! 4,6",                       // K
    "0,0 0,6 4,6",                                    // L
    "0,6 0,0! 2,3! 4,0! 4,6",                         // M
    "0,6 0,0! 4,6! 4,0",                              // N
    "0,0 4,0 4,6 0,6 0,0",                            // O
    "0,6 0,0! 4,0 4,3 0,3",                           // P
    "0,0 4,0 4,6 0,6 0,0 | 2.5,4.5 4,6.5",            // Q
    "0,6 0,0! 4,0 4,3 0,3 | 2,3 4,6",                 // R
    "4,0 0,0 0,3 4,3 4,6 0,6",                        // S
    "0,0 4,0 | 2,0 2,6",                              // T
    "0,0 0,6 4,6 4,0",                                // U
    "0,0 2,6! 4,0",                                   // V
    "0,0 0,6! 2,3! 4,6! 4,0",                         // W
    "0,0 4,6 | 4,0 0,6",                              // X
    "0,0 2,3! 4,0 | 2,3 2,6",                         // Y
    "0,0 4,0! 0,6! 4,6",                              // Z
    "3,0 1,0! 1,6! 3,6",                              // [
    "0,0 4,6",                                        // backslash
    "1,0 3,0! 3,6! 1,6",                              // ]
};

// Holds design grid units when it comes from ParseSkeleton and pixel units after ToPixels; sharp
// exempts the corner from cutting.
struct Point {
  double x = 0;
  double y = 0;
  bool sharp = false;
};

using Stroke = std::vector<Point>;

// Points are "x,y" separated by spaces, a trailing "!" marks a sharp corner and "|" starts a new
// stroke. "2,2.5 | 2,6 1.5,7" gives two strokes, of one and two points. A point without its comma,
// or without a number, throws std::invalid_argument.
std::vector<Stroke> ParseSkeleton(std::string_view text) {
  std::vector<Stroke> strokes(1);
  size_t i = 0;
  auto skipSpaces = [&] {
    while (i < text.size() && text[i] == ' ') ++i;
  };
  while (true) {
    skipSpaces();
    if (i >= text.size()) break;
    if (text[i] == '|') {
      strokes.emplace_back();
      ++i;
      continue;
    }
    const size_t end = text.find_first_of(" |", i);
    const std::string token(text.substr(i, end == std::string_view::npos ? text.npos : end - i));
    i = end == std::string_view::npos ? text.size() : end;
    Point p;
    size_t used = 0;
    p.x = std::stod(token, &used);
    if (used >= token.size() || token[used] != ',')
      throw std::invalid_argument("bad point " + token);
    const std::string rest = token.substr(used + 1);
    // used now counts characters within rest: for "3,0!" rest is "0!", used becomes 1 and rest[1]
    // is the mark.
    p.y = std::stod(rest, &used);
    p.sharp = used < rest.size() && rest[used] == '!';
    strokes.back().push_back(p);
  }
  // Drops the initial stroke of an empty text and those around a stray bar, so each returned
  // stroke has at least one point.
  std::erase_if(strokes, [](const Stroke& s) { return s.empty(); });
  return strokes;
}

// Design grid to pixel coordinates: stems land on whole pixel columns.
Point ToPixels(const Point& p, const StrokeStyle& s) {
  // The pen's centre can only travel the box less one pen width. With a box 7 wide and a stem of 2
  // the span is 5, so grid x 4 becomes 5 + 1 = 6 and inks columns 5 and 6. Coordinates past the
  // grid, like the comma's y of 7, reach below the box.
  const double spanX = s.boxWidth - s.stemWidth;
  const double spanY = s.boxHeight - s.barHeight;
  return {s.boxLeft + std::round(p.x * spanX / 4.0) + s.stemWidth / 2.0,
          s.boxTop + std::round(p.y * spanY / 6.0) + s.barHeight / 2.0, p.sharp};
}

bool SamePlace(const Point& a, const Point& b) {
  return std::abs(a.x - b.x) < 1e-9 && std::abs(a.y - b.y) < 1e-9;
}

// Cuts every corner that is not marked sharp; a closed stroke's start is a corner too.
Stroke CutCorners(const Stroke& in, double cut) {
  // Dots and single lines have no corner to cut.
  if (in.size() < 3 || cut <= 0) return in;
  // A closed stroke repeats its first point at the end. n leaves the repeat out, so the start is
  // handled once, with the first point's sharp flag, and its neighbours are found by wrapping
  // around.
  const bool closed = SamePlace(in.front(), in.back());
  const size_t n = closed ? in.size() - 1 : in.size();
  Stroke out;
  auto cutVertex = [&](size_t prev, size_t at, size_t next) {
    const Point& v = in[at];
    const double inX = v.x - in[prev].x, inY = v.y - in[prev].y;
    const double outX = in[next].x - v.x, outY = in[next].y - v.y;
    const double inLen = std::hypot(inX, inY), outLen = std::hypot(outX, outY);
    // Nearly straight on, or a repeated point: nothing to cut.
    if (v.sharp || inLen == 0 || outLen == 0 ||
        (inX * outX + inY * outY) / (inLen * outLen) > 0.95) {
      out.push_back(v);
      return;
    }
    // At most 45% of either adjoining side goes, so the cuts at both ends of a side cannot meet.
    // With cut 1, a corner at (6, 0.5) between a side of 5 from the left and one of 6 downwards
    // becomes (5, 0.5) and (6, 1.5).
    const double k = std::min({cut, 0.45 * inLen, 0.45 * outLen});
    out.push_back({v.x - inX / inLen * k, v.y - inY / inLen * k, false});
    out.push_back({v.x + outX / outLen * k, v.y + outY / outLen * k, false});
  };
  if (!closed) out.push_back(in.front());
  // An open stroke keeps its two end points as they are; only the points between them are corners.
  for (size_t at = closed ? 0 : 1; at < (closed ? n : n - 1); ++at) {
    cutVertex((at + n - 1) % n, at, (at + 1) % n);
  }
  if (closed) {
    // Closes onto the first output point, which may be a cut point and no longer the original
    // start.
    out.push_back(out.front());
  } else {
    out.push_back(in.back());
  }
  return out;
}

// Distance from (px, py) to segment a-b, in units of the pen's radii.
double PenDistance(double px, double py, const Point& a, const Point& b, double rx, double ry) {
  // Dividing by the radii turns the elliptical pen into a unit circle, so a result of at most 1
  // means the pen covers the point.
  const double ax = a.x / rx, ay = a.y / ry, bx = b.x / rx, by = b.y / ry;
  const double qx = px / rx, qy = py / ry;
  const double dx = bx - ax, dy = by - ay;
  const double len2 = dx * dx + dy * dy;
  // t is the nearest position along the segment. Clamping it to 0..1 gives strokes rounded ends,
  // and a segment of zero length keeps t at 0 and measures to the point itself.
  double t = len2 > 0 ? ((qx - ax) * dx + (qy - ay) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(qx - (ax + t * dx), qy - (ay + t * dy));
}

}  // namespace

// Codes 49 to 93 map to entries 0 to 44, so the table must stay in character order. The view
// refers to a string literal and stays valid.
std::string_view GlyphSkeleton(int ch) {
  if (ch < kFirstGlyphChar || ch >= kFirstGlyphChar + kGlyphCount) {
    throw std::out_of_range("no glyph for this character");
  }
  return kSkeletons[static_cast<size_t>(ch - kFirstGlyphChar)];
}

std::vector<uint8_t> RasterizeSkeleton(std::string_view skeleton, const StrokeStyle& style) {
  std::vector<Stroke> strokes;
  for (const Stroke& grid : ParseSkeleton(skeleton)) {
    Stroke pixels;
    for (const Point& p : grid) pixels.push_back(ToPixels(p, style));
    // Corners are cut after the move to pixels because cornerCut is in pixels and the grid's x and
    // y scales differ.
    strokes.push_back(CutCorners(pixels, style.cornerCut));
  }
  // Just over half a stem: exactly stemWidth columns and barHeight rows ink.
  const double rx = style.stemWidth / 2.0 + 0.2;
  // For a bar of 3 centred at 1.5, ry is 1.7: the row centres 0.5, 1.5 and 2.5 lie within it,
  // while 3.5 is 2 away and stays clear.
  const double ry = style.barHeight / 2.0 + 0.2;

  // Only pixels of the cell are tested, so any part of a stroke outside it is clipped.
  std::vector<uint8_t> mask(static_cast<size_t>(style.cellWidth * style.cellHeight), 0);
  for (int y = 0; y < style.cellHeight; ++y) {
    for (int x = 0; x < style.cellWidth; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      bool ink = false;
      for (const Stroke& stroke : strokes) {
        for (size_t i = 0; i < stroke.size() && !ink; ++i) {
          const Point& a = stroke[i];
          // The last point is paired with itself, which is what makes a one-point stroke, such as
          // the full stop, come out as a dot.
          const Point& b = stroke[std::min(i + 1, stroke.size() - 1)];
          ink = PenDistance(px, py, a, b, rx, ry) <= 1.0;
        }
        if (ink) break;
      }
      mask[static_cast<size_t>(y * style.cellWidth + x)] = ink ? 1 : 0;
    }
  }
  return mask;
}

}  // namespace kalvero::artwork::fonts
