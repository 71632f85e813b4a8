// The shaded emblem's background: a nebula with a ringed planet, in colours 0..63 only,
// since the emblem part writes its red shades into entries 84..171 of this palette.
#include <algorithm>
#include <cmath>

#include "artwork/pictures/draw.h"
#include "artwork/pictures/show_pictures.h"

namespace kalvero::artwork {
namespace {

constexpr int kNebulaLevels = 46;  // 0..45
constexpr int kPlanet = 46;        // 46..59
constexpr int kPlanetLevels = 14;
constexpr int kStar = 60;  // 60..63

const Vec2 kPlanetCentre{262, 160};
constexpr double kPlanetRadius = 62;

double Nebula(Vec2 q) {
  // Domain-warped noise gives the clouds their swirls.
  const double wx = FractalNoise(q.x / 70 + 5, q.y / 70 + 1, 91, 4);
  const double wy = FractalNoise(q.x / 70 + 9, q.y / 70 + 7, 92, 4);
  const double n = FractalNoise(q.x / 55 + wx * 2.2, q.y / 55 + wy * 2.2, 93, 6);
  // Brightest along a band across the picture.
  const double band = std::exp(-std::pow((q.y - 70 - q.x * 0.25) / 70, 2));
  return Clamp01((n - 0.38) * 2.6) * (0.35 + 0.65 * band);
}

// Planet shade 0..1 with its bands, or -1 off the disc.
double Planet(Vec2 q) {
  const Vec2 d = (q - kPlanetCentre) * (1 / kPlanetRadius);
  const double r2 = Dot(d, d);
  if (r2 >= 1) return -1;
  const double z = std::sqrt(1 - r2);
  const double light = Clamp01(-0.7 * d.x - 0.45 * d.y + 0.55 * z);
  const double lat = d.y * 1.2 + 0.08 * d.x;
  const double bands =
      0.75 + 0.25 * std::sin(lat * 17 + 2 * FractalNoise(d.x * 4, d.y * 12, 95, 3));
  return light * bands;
}

// The ring: a thin ellipse round the planet, in front of its lower half.
double Ring(Vec2 q, bool& front) {
  const Vec2 d = q - kPlanetCentre;
  const double c = std::cos(-0.35), s = std::sin(-0.35);
  const Vec2 r{d.x * c - d.y * s, (d.x * s + d.y * c) * 4.2};
  const double radius = Length(r) / kPlanetRadius;
  front = r.y > 0;
  if (radius < 1.3 || radius > 1.75) return -1;
  const double gap = std::abs(radius - 1.52) < 0.03 ? 0.3 : 1;
  return gap * (0.55 + 0.45 * std::sin(radius * 40));
}

}  // namespace

Picture MakeEmblemBackground() {
  Picture p;
  SetRamp(p, 0, kNebulaLevels,
          {{0, 0, 6}, {10, 8, 40}, {40, 20, 90}, {30, 70, 150}, {60, 160, 190}, {200, 240, 250}});
  SetRamp(p, kPlanet, kPlanetLevels,
          {{4, 10, 20}, {40, 90, 100}, {140, 200, 180}, {240, 250, 230}});
  SetRamp(p, kStar, 4, {{90, 100, 140}, {255, 255, 255}});
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      const Vec2 q{x + 0.5, y + 0.5};
      bool ringFront = false;
      const double ring = Ring(q, ringFront);
      const double planet = Planet(q);
      std::uint8_t c;
      if (ring >= 0 && (ringFront || planet < 0)) {
        c = static_cast<std::uint8_t>(kPlanet + QuantiseLevel(ring * 0.8, kPlanetLevels, x, y, 1));
      } else if (planet >= 0) {
        c = static_cast<std::uint8_t>(kPlanet + QuantiseLevel(planet, kPlanetLevels, x, y, 1));
      } else {
        const double star = Hash(x, y, 97);
        if (star > 0.996) {
          c = static_cast<std::uint8_t>(kStar + static_cast<int>((star - 0.996) / 0.001));
        } else {
          const double v = Nebula(q);
          c = static_cast<std::uint8_t>(v < 0.02 ? 0 : QuantiseLevel(v, kNebulaLevels, x, y, 1));
        }
      }
      p.At(x, y) = c;
    }
  }
  return p;
}

}  // namespace kalvero::artwork
