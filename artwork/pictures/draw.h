// Drawing helpers shared by the picture generators: shapes as signed distances,
// smooth outlines, deterministic noise and quantising to palette levels.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "artwork/pictures/picture_codec.h"

namespace kalvero::artwork {

struct Vec2 {
  double x = 0;
  double y = 0;
};
inline Vec2 operator+(Vec2 a, Vec2 b) {
  return {a.x + b.x, a.y + b.y};
}
inline Vec2 operator-(Vec2 a, Vec2 b) {
  return {a.x - b.x, a.y - b.y};
}
inline Vec2 operator*(Vec2 a, double s) {
  return {a.x * s, a.y * s};
}
inline double Dot(Vec2 a, Vec2 b) {
  return a.x * b.x + a.y * b.y;
}
inline double Length(Vec2 a) {
  return std::sqrt(Dot(a, a));
}

using Path = std::vector<Vec2>;

// Closed or open curve through the given points (Catmull-Rom), steps points per span.
Path SmoothPath(const Path& points, bool closed, int steps = 8);
Path Translate(Path path, Vec2 by);
Path Scale(Path path, Vec2 centre, double factor);

// Distance from p to the segment a-b.
double SegmentDistance(Vec2 p, Vec2 a, Vec2 b);
// Distance to an open polyline.
double PolylineDistance(Vec2 p, const Path& path);
// Signed distance to a closed polygon: negative inside (even-odd rule).
double PolygonDistance(Vec2 p, const Path& polygon);
bool PolygonContains(Vec2 p, const Path& polygon);

// Antialiased coverage from a signed distance at one pixel.
inline double CoverageFromDistance(double d) {
  return d <= -0.5 ? 1.0 : (d >= 0.5 ? 0.0 : 0.5 - d);
}

inline double Clamp01(double v) {
  return v < 0 ? 0 : (v > 1 ? 1 : v);
}
inline double SmoothStep(double a, double b, double v) {
  const double t = Clamp01((v - a) / (b - a));
  return t * t * (3 - 2 * t);
}
inline double Mix(double a, double b, double t) {
  return a + (b - a) * t;
}

// A 320 x 200 plane of values, one per pixel.
class Field {
 public:
  Field() : values_(kPicturePixels, 0.0) {}
  explicit Field(double fill) : values_(kPicturePixels, fill) {}
  double& operator()(int x, int y) {
    return values_[static_cast<std::size_t>(y * kPictureWidth + x)];
  }
  double operator()(int x, int y) const {
    return values_[static_cast<std::size_t>(y * kPictureWidth + x)];
  }
  // Calls f(x, y) with pixel centres and stores the result.
  void Fill(const std::function<double(double, double)>& f);

 private:
  std::vector<double> values_;
};

// Deterministic noise.  Hash gives a value in 0..1 for integer coordinates and a seed.
double Hash(int x, int y, std::uint32_t seed);
// Smooth value noise that repeats every period cells (period 0: no wrap).
double ValueNoise(double x, double y, std::uint32_t seed, int period = 0);
// Sum of octaves of value noise, result about 0..1.
double FractalNoise(double x, double y, std::uint32_t seed, int octaves, int period = 0);

// 4 x 4 ordered dither threshold in 0..1 for a pixel.
double BayerThreshold(int x, int y);
// Quantises v in 0..1 to 0..levels-1; dither 0 rounds, 1 spreads between neighbours.
int QuantiseLevel(double v, int levels, int x, int y, double dither);

// Palette helpers.
struct Rgb {
  double r, g, b;
};
Rgb MixRgb(Rgb a, Rgb b, double t);
void SetColour(Picture& picture, int index, Rgb colour);
// Writes count entries from first, blending along two or more colour stops spread evenly.
void SetRamp(Picture& picture, int first, int count, const std::vector<Rgb>& stops);

}  // namespace kalvero::artwork
