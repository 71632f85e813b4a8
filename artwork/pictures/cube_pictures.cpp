// The textured cube's two pictures.  Each cube face shows x 0..207 of them; the first
// cross-fades into the second through the palette, so both keep to levels 0..14.
#include <algorithm>
#include <cmath>
#include <complex>

#include "artwork/pictures/draw.h"
#include "artwork/pictures/show_pictures.h"
#include "artwork/pictures/stroke_font.h"

namespace kalvero::artwork {
namespace {

constexpr int kFaceWidth = 208;
constexpr double kPi = 3.14159265358979;

// Face levels: 0..6 blues dark to light, 7..13 golds dark to light, 14 white.
constexpr int kBlue = 0, kGold = 7;
constexpr std::uint8_t kWhite = 14;

std::uint8_t Blue(int level) {
  return static_cast<std::uint8_t>(kBlue + std::clamp(level, 0, 6));
}
std::uint8_t Gold(int level) {
  return static_cast<std::uint8_t>(kGold + std::clamp(level, 0, 6));
}

// A bevel lit from the top left: 0 facing away .. 1 facing the light.
double BevelLight(Vec2 normal) {
  return Clamp01(0.5 + 0.5 * Dot(normal, Vec2{-0.7071, -0.7071}));
}

std::uint8_t FaceColour(Vec2 q, const std::vector<Path>& letter) {
  const Vec2 centre{kFaceWidth / 2.0, 100};
  // Frame: a gold bevel around the edge.
  const double edge = std::min({q.x, kFaceWidth - q.x, q.y, 200 - q.y});
  if (edge < 10) {
    if (edge < 2 || edge > 8) return Gold(edge < 2 ? 1 : 2);
    Vec2 normal{0, 0};
    if (edge == q.x)
      normal = {-1, 0};
    else if (edge == kFaceWidth - q.x)
      normal = {1, 0};
    else if (edge == q.y)
      normal = {0, -1};
    else
      normal = {0, 1};
    return Gold(static_cast<int>(BevelLight(normal) * 6.99));
  }
  // Rivets in the corners of the field.
  for (const Vec2 rivet : {Vec2{20, 20}, Vec2{188, 20}, Vec2{20, 180}, Vec2{188, 180}}) {
    const Vec2 d = q - rivet;
    if (Length(d) < 5) return Gold(static_cast<int>(BevelLight(d * 0.2) * 6.99));
  }
  const Vec2 d = q - centre;
  const double r = Length(d);
  // Ring round the medallion, shaded like a torus.
  if (r > 60 && r < 70) {
    const Vec2 outward = d * (1 / r);
    const double across = (r - 65) / 5;
    const double light = BevelLight(outward * across);
    return Gold(static_cast<int>(light * 6.99));
  }
  if (r <= 60) {
    const double stroke = StrokesDistance(q, letter) - 8;
    if (stroke < 0) {
      // Letter lit on its upper left edges.
      const double e = 0.8;
      const Vec2 grad{
          StrokesDistance(q + Vec2{e, 0}, letter) - StrokesDistance(q - Vec2{e, 0}, letter),
          StrokesDistance(q + Vec2{0, e}, letter) - StrokesDistance(q - Vec2{0, e}, letter)};
      if (stroke > -2.5) return Gold(static_cast<int>(BevelLight(grad * (1 / (2 * e))) * 6.99));
      return Gold(4);
    }
    if (stroke < 2.5) return Blue(0);  // shadow round the letter
    return Blue(r < 56 ? 2 : 1);
  }
  // Sunburst behind the medallion.
  const double angle = std::atan2(d.y, d.x);
  const int ray = static_cast<int>(std::floor((angle + kPi) / (2 * kPi) * 24));
  const int shade = static_cast<int>(std::clamp(5 - r / 28, 0.0, 5.0));
  return Blue(ray % 2 == 0 ? shade : shade - 1);
}

}  // namespace

Picture MakeCubeFace() {
  Picture p;
  SetRamp(p, kBlue, 7, {{4, 8, 40}, {30, 60, 150}, {120, 170, 240}});
  SetRamp(p, kGold, 7, {{70, 36, 4}, {200, 140, 30}, {255, 236, 150}});
  p.SetColour(kWhite, 255, 255, 255);
  const double height = 62;
  const std::vector<Path> letter =
      TextStrokes("K", {kFaceWidth / 2.0 - height * 4 / 12, 100 - height / 2}, height);
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      p.At(x, y) = x < kFaceWidth ? FaceColour({x + 0.5, y + 0.5}, letter) : Blue(0);
    }
  }
  return p;
}

// Escape value of c in 0..1 folded so bands climb and fall again; -1 inside the set.
double Escape(std::complex<double> c) {
  std::complex<double> z = 0;
  int n = 0;
  constexpr int kLimit = 1500;
  while (n < kLimit && std::norm(z) < 256) z = z * z + c, ++n;
  if (n == kLimit) return -1;
  const double smooth = n + 1 - std::log2(std::log2(std::norm(z)) / 2);
  const double t = std::fmod(std::log(smooth) * 2.4, 2.0);
  return t < 1 ? t : 2 - t;
}

Picture MakeCubePicture2() {
  // A seahorse of the Mandelbrot set's edge in fire colours, the set itself black.
  Picture p;
  SetRamp(
      p, 0, 15,
      {{0, 0, 0}, {90, 10, 30}, {200, 50, 20}, {255, 150, 30}, {255, 235, 160}, {255, 255, 255}});
  const std::complex<double> centre{-0.74375, 0.13190};
  const double scale = 0.000034;
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      // Four samples a pixel keep the finest filaments from turning into noise.
      double sum = 0;
      int inside = 0;
      for (const Vec2 o :
           {Vec2{0.25, 0.25}, Vec2{0.75, 0.25}, Vec2{0.25, 0.75}, Vec2{0.75, 0.75}}) {
        const double v =
            Escape(centre + std::complex<double>((x + o.x - 104) * scale, (y + o.y - 100) * scale));
        if (v < 0)
          ++inside;
        else
          sum += v;
      }
      p.At(x, y) =
          inside >= 3
              ? 0
              : static_cast<std::uint8_t>(1 + QuantiseLevel(sum / (4 - inside), 14, x, y, 0));
    }
  }
  return p;
}

}  // namespace kalvero::artwork
