/*
 * Turns outlines, noise and colour stops into the numbers that the picture code paints with.
 * SmoothPath expands a few control points into a dense path, which the distance functions measure
 * edge by edge through SegmentDistance, with PolygonContains supplying the sign. Hash feeds
 * ValueNoise, and FractalNoise layers that at doubling frequencies. QuantiseLevel and SetRamp are
 * the two halves of colouring: one picks a level, the other fills the palette entries. Nothing
 * here keeps state between calls.
 */
#include "artwork/pictures/draw.h"

#include <algorithm>
#include <limits>

namespace kalvero::artwork {

Path SmoothPath(const Path& points, bool closed, int steps) {
  Path out;
  const int n = static_cast<int>(points.size());
  if (n < 3) return points;
  auto at = [&](int i) {
    // The second % is needed because C++ gives -1 % n as -1; here i = -1 becomes n - 1.
    if (closed) return points[static_cast<std::size_t>((i % n + n) % n)];
    return points[static_cast<std::size_t>(std::clamp(i, 0, n - 1))];
  };
  const int spans = closed ? n : n - 1;
  for (int i = 0; i < spans; ++i) {
    const Vec2 p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
    // t stops short of 1, since a span's end is the next span's first point. An open path
    // therefore needs its last point added after the loop: 10 points at 8 steps give 73, or 80
    // when closed.
    for (int s = 0; s < steps; ++s) {
      const double t = static_cast<double>(s) / steps;
      const double t2 = t * t, t3 = t2 * t;
      out.push_back(p0 * (-0.5 * t3 + t2 - 0.5 * t) + p1 * (1.5 * t3 - 2.5 * t2 + 1) +
                    p2 * (-1.5 * t3 + 2 * t2 + 0.5 * t) + p3 * (0.5 * t3 - 0.5 * t2));
    }
  }
  if (!closed) out.push_back(points.back());
  return out;
}

Path Translate(Path path, Vec2 by) {
  for (Vec2& p : path) p = p + by;
  return path;
}

Path Scale(Path path, Vec2 centre, double factor) {
  for (Vec2& p : path) p = centre + (p - centre) * factor;
  return path;
}

double SegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 ab = b - a;
  const double len2 = Dot(ab, ab);
  // Clamping keeps the nearest point between the ends; a zero-length segment is measured as the
  // point a.
  const double t = len2 == 0 ? 0 : std::clamp(Dot(p - a, ab) / len2, 0.0, 1.0);
  return Length(p - (a + ab * t));
}

double PolylineDistance(Vec2 p, const Path& path) {
  // A path with fewer than two points has no segments and returns this maximum.
  double best = std::numeric_limits<double>::max();
  for (std::size_t i = 1; i < path.size(); ++i) {
    best = std::min(best, SegmentDistance(p, path[i - 1], path[i]));
  }
  return best;
}

bool PolygonContains(Vec2 p, const Path& polygon) {
  bool inside = false;
  const std::size_t n = polygon.size();
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const Vec2 a = polygon[i], b = polygon[j];
    // Comparing with > at both ends counts a shared vertex once and skips horizontal edges, so the
    // division never sees zero.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
      inside = !inside;
    }
  }
  return inside;
}

double PolygonDistance(Vec2 p, const Path& polygon) {
  double best = std::numeric_limits<double>::max();
  const std::size_t n = polygon.size();
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    best = std::min(best, SegmentDistance(p, polygon[j], polygon[i]));
  }
  return PolygonContains(p, polygon) ? -best : best;
}

void Field::Fill(const std::function<double(double, double)>& f) {
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) (*this)(x, y) = f(x + 0.5, y + 0.5);
  }
}

double Hash(int x, int y, std::uint32_t seed) {
  std::uint32_t h = seed * 0x9E3779B9u;
  h ^= static_cast<std::uint32_t>(x) * 0x85EBCA6Bu;
  h = (h ^ (h >> 13)) * 0xC2B2AE35u;
  h ^= static_cast<std::uint32_t>(y) * 0x27D4EB2Fu;
  h = (h ^ (h >> 15)) * 0x165667B1u;
  h ^= h >> 16;
  return static_cast<double>(h & 0xFFFFFFu) / static_cast<double>(0xFFFFFFu);
}

double ValueNoise(double x, double y, std::uint32_t seed, int period) {
  const double fx = std::floor(x), fy = std::floor(y);
  int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
  int x1 = x0 + 1, y1 = y0 + 1;
  if (period > 0) {
    auto wrap = [period](int v) { return ((v % period) + period) % period; };
    x0 = wrap(x0), x1 = wrap(x1), y0 = wrap(y0), y1 = wrap(y1);
  }
  // The fractions use the unwrapped floor; with period 4, x = 3.5 blends cells 3 and 0 halfway.
  const double tx = x - fx, ty = y - fy;
  const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
  const double a = Mix(Hash(x0, y0, seed), Hash(x1, y0, seed), sx);
  const double b = Mix(Hash(x0, y1, seed), Hash(x1, y1, seed), sx);
  return Mix(a, b, sy);
}

double FractalNoise(double x, double y, std::uint32_t seed, int octaves, int period) {
  double sum = 0, amplitude = 0.5, total = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += amplitude * ValueNoise(x, y, seed + static_cast<std::uint32_t>(i) * 101u, period);
    total += amplitude;
    x *= 2, y *= 2, amplitude *= 0.5;
    // Cells halve in size with each octave, so the period doubles to keep the repeat distance the
    // same.
    if (period > 0) period *= 2;
  }
  return sum / total;
}

double BayerThreshold(int x, int y) {
  static constexpr int kBayer[4][4] = {
      {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  return (kBayer[y & 3][x & 3] + 0.5) / 16.0;
}

int QuantiseLevel(double v, int levels, int x, int y, double dither) {
  const double scaled = Clamp01(v) * (levels - 1);
  // With v = 0.6, 4 levels and dither 1, scaled is 1.8: 13 of every 16 pixels get level 2 and 3
  // get level 1.
  const double offset = dither > 0 ? (BayerThreshold(x, y) - 0.5) * dither : 0.0;
  return std::clamp(static_cast<int>(std::floor(scaled + 0.5 + offset)), 0, levels - 1);
}

Rgb MixRgb(Rgb a, Rgb b, double t) {
  return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t)};
}

void SetColour(Picture& picture, int index, Rgb colour) {
  auto byte = [](double v) {
    // Clamping must precede the cast, which would wrap 256 to 0.
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
  };
  picture.SetColour(index, byte(colour.r), byte(colour.g), byte(colour.b));
}

void SetRamp(Picture& picture, int first, int count, const std::vector<Rgb>& stops) {
  for (int i = 0; i < count; ++i) {
    const double t = count == 1 ? 0.0 : static_cast<double>(i) / (count - 1);
    const double pos = t * static_cast<double>(stops.size() - 1);
    // Capping k keeps k + 1 valid at the last entry: with 4 stops pos is 3, so k is 2 and the
    // blend is 1.
    const std::size_t k = std::min(static_cast<std::size_t>(pos), stops.size() - 2);
    SetColour(picture, first + i, MixRgb(stops[k], stops[k + 1], pos - static_cast<double>(k)));
  }
}

}  // namespace kalvero::artwork
