// The two lower pages of the title part's scroll, drawn as one tall night scene: the
// top of a cathedral's spire, and below it the cathedral standing on a globe.  Both
// pages show in the cathedral's palette.  Stars fly over sky pixels (colours 0 and
// 10) and are drawn and erased in 128..144, so nothing else uses those colours.
#include <algorithm>
#include <cmath>

#include "artwork/pictures/draw.h"
#include "artwork/pictures/show_pictures.h"
#include "artwork/pictures/title_chrome.h"

namespace kalvero::artwork {

namespace {

constexpr std::uint8_t kSkyHigh = 0, kSkyLow = 10;
constexpr std::uint8_t kStarBright = 250, kStarDim = 251;
constexpr int kStone = 16;   // 16..21 dark to moonlit
constexpr int kWindow = 24;  // 24..27 deep to pale
constexpr int kMoon = 30;    // 30..31
constexpr int kOcean = 40;   // 40..47
constexpr int kLand = 48;    // 48..55
constexpr std::uint8_t kRim = 56;
constexpr int kCloud = 57;  // 57..58

// Scene rows: 0..199 the spire page, 200..399 the cathedral page.
constexpr double kSpireTip = 44, kSpireBase = 236, kSpireHalf = 15;
const Vec2 kGlobe{160, 200 + 246};
constexpr double kGlobeRadius = 126;

void SetCathedralPalette(Picture& p) {
  p.SetColour(kSkyHigh, 2, 4, 18);
  p.SetColour(kSkyLow, 12, 18, 50);
  SetRamp(p, kStone, 6, {{14, 14, 30}, {44, 46, 76}, {120, 124, 156}});
  SetRamp(p, kWindow, 4, {{150, 60, 10}, {255, 236, 150}});
  p.SetColour(kMoon, 200, 200, 170);
  p.SetColour(kMoon + 1, 250, 248, 222);
  SetRamp(p, kOcean, 8, {{4, 10, 44}, {20, 60, 140}, {90, 170, 230}});
  SetRamp(p, kLand, 8, {{10, 30, 10}, {60, 110, 40}, {190, 200, 120}});
  p.SetColour(kRim, 120, 200, 255);
  p.SetColour(kCloud, 150, 170, 200);
  p.SetColour(kCloud + 1, 235, 242, 250);
  // Stars of the tunnel: bright when near (132) to faint when far (144).
  SetRamp(p, 132, 13, {{255, 255, 255}, {120, 140, 200}, {30, 36, 80}});
  SetTitleLogoColours(p, 153);
  p.SetColour(kStarBright, 230, 236, 255);
  p.SetColour(kStarDim, 110, 120, 170);
}

// A lancet window four pixels either side of its axis, pointed at the top.
bool Lancet(double dx, double py, double top, double bottom) {
  return dx < 4 && py > top && py < bottom && (py > top + 4 || dx * dx < (py - top) * 4);
}

// Stone tone 0 (dark) .. 1 (moonlit), or a negative value where there is no building.
double Building(Vec2 q, bool& window) {
  window = false;
  const double x = q.x, y = q.y;
  const double dx = std::abs(x - 160);
  // The spire: an octagonal needle, its faces catching the moon from the right.
  if (y >= kSpireTip && y <= kSpireBase) {
    const double t = (y - kSpireTip) / (kSpireBase - kSpireTip);
    const double half = 1.2 + kSpireHalf * t;
    // Crockets: small bumps along both edges every 14 rows.
    const double crocket = 1.6 * std::max(0.0, std::sin((y - kSpireTip) / 14 * 3.14159) - 0.6) * t;
    if (dx < half + crocket) {
      // Ledges every 40 rows.
      if (std::fmod(y - kSpireTip, 40) < 2 && y > kSpireTip + 20) return 0.95;
      const double across = (x - 160) / half;
      return across < -0.4 ? 0.15 : across < 0.35 ? 0.45 : 0.8;
    }
  }
  // The cross on the tip.
  if ((std::abs(x - 160) < 1.1 && y > kSpireTip - 16 && y < kSpireTip) ||
      (std::abs(y - (kSpireTip - 11)) < 1.1 && dx < 5)) {
    return 0.9;
  }
  const double py = y - 200;  // rows of the cathedral page
  // Tower under the spire, with a lancet window.
  if (dx < 18 && py >= 36 && py < 80) {
    if (Lancet(dx, py, 46, 70)) {
      window = true;
      return 0.8;
    }
    return x < 160 ? 0.25 : 0.6;
  }
  // Two front towers with pinnacles.
  for (const double cx : {118.0, 202.0}) {
    const double tdx = std::abs(x - cx);
    const double pinnacleTop = 18;
    if (tdx < 14 && py >= 40 && py < 140) {
      if (Lancet(tdx, py, 50, 76) || Lancet(tdx, py, 84, 104)) {
        window = true;
        return py < 80 ? 0.7 : 0.5;
      }
      return x < cx - 4 ? 0.2 : (x < cx + 6 ? 0.45 : 0.7);
    }
    // Pinnacle: a small needle on each tower.
    if (py >= pinnacleTop && py < 40) {
      const double half = 1 + (py - pinnacleTop) / 22 * 9;
      if (tdx < half) return x < cx ? 0.3 : 0.75;
    }
  }
  // The gable between the towers, with a rose window.
  if (dx < 30 && py >= 58 && py < 140) {
    const double gableTop = 58 + dx * 0.55;
    if (py >= gableTop) {
      const Vec2 rose{160, 200 + 84};
      const double r = Length(q - rose);
      if (r < 12) {
        const double angle = std::atan2(q.y - rose.y, q.x - rose.x);
        const double spoke = std::abs(std::sin(angle * 4));
        window = !(r < 2.5 || (r > 4 && spoke < 0.18) || (r > 10 && r < 11));
        return window ? 0.3 + 0.5 * (1 - r / 12) : 0.6;
      }
      // The portal: a pointed arch with a warm light inside.
      const double archTop = 96 + dx * dx / 22;
      if (dx < 9 && py > archTop) {
        window = true;
        return 0.6;
      }
      if (dx < 11 && py > archTop - 2) return 0.9;
      return x < 160 ? 0.35 : 0.55;
    }
  }
  // Aisles with flying buttresses.
  for (const int side : {-1, 1}) {
    const double ax = (x - 160) * side;  // 0 at the middle, growing outwards
    if (ax >= 32 && ax < 62 && py >= 82 && py < 140) {
      const bool window2 = std::fmod(ax - 32, 10) > 5 && py > 90 && py < 106;
      if (window2) {
        window = true;
        return 0.45;
      }
      return side < 0 ? 0.25 : 0.55;
    }
    // Buttress: a slim slanting arm and its pier.
    if (ax >= 62 && ax < 68 && py >= 76 && py < 140) return side < 0 ? 0.15 : 0.65;
    const double armY = 80 + (ax - 34) * 0.45;
    if (ax >= 32 && ax < 64 && std::abs(py - armY) < 1.5) return side < 0 ? 0.3 : 0.7;
    // Aisle roofs.
    if (ax >= 32 && ax < 62 && py >= 82 - (62 - ax) * 0.2 && py < 82) return 0.4;
  }
  return -1;
}

double Globe(Vec2 q, bool& land) {
  const Vec2 d = (q - kGlobe) * (1.0 / kGlobeRadius);
  const double r2 = Dot(d, d);
  if (r2 >= 1) return -1;
  const double z = std::sqrt(1 - r2);
  const double lambert = Clamp01(-0.5 * d.x - 0.55 * d.y + 0.67 * z);
  // Continents from noise on the sphere, seen from a turned-away longitude.
  const double lon = std::atan2(d.x, z) + 1.1, lat = std::asin(std::clamp(-d.y, -1.0, 1.0));
  const double n = FractalNoise(lon * 2.2 + 10, lat * 2.6 + 10, 33, 5);
  land = n > 0.52;
  return lambert;
}

std::uint8_t SceneColour(int x, int y) {
  const Vec2 q{x + 0.5, y + 0.5};
  // The globe is in front of the cathedral's foot.
  bool land = false;
  const double shade = Globe(q, land);
  if (shade >= 0) {
    if (Length(q - kGlobe) > kGlobeRadius - 1.6) return kRim;
    const double cloud = FractalNoise(q.x / 14.0 + 3, q.y / 5.0 + 3, 44, 4);
    if (cloud > 0.62) return static_cast<std::uint8_t>(kCloud + (shade > 0.45 ? 1 : 0));
    const int level = std::min(7, static_cast<int>(shade * 8.5));
    return static_cast<std::uint8_t>((land ? kLand : kOcean) + level);
  }
  bool window = false;
  const double stone = Building(q, window);
  if (stone >= 0) {
    if (window)
      return static_cast<std::uint8_t>(kWindow + std::min(3, static_cast<int>(stone * 4)));
    // Courses of stone every six rows.
    const double course = (y % 6 == 0 && y > 230) ? -0.17 : 0;
    return static_cast<std::uint8_t>(kStone +
                                     std::clamp(static_cast<int>((stone + course) * 6), 0, 5));
  }
  // A crescent moon high on the spire page.
  const Vec2 moon{72, 58};
  if (Length(q - moon) < 13 && Length(q - (moon + Vec2{-6, -3})) >= 11) {
    return static_cast<std::uint8_t>(kMoon + (Length(q - moon) < 11.5 ? 1 : 0));
  }
  // Sparse fixed stars, fewer near the horizon glow.
  if (Hash(x, y, 77) < 0.0009) return Hash(x, y, 78) < 0.4 ? kStarBright : kStarDim;
  // The sky brightens around the globe; a short ordered dither joins the two colours.
  const double glow = (kGlobeRadius + 34 - Length(q - kGlobe)) / 10.0;
  return glow > BayerThreshold(x, y) ? kSkyLow : kSkyHigh;
}

Picture ScenePage(int firstRow) {
  Picture p;
  SetCathedralPalette(p);
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) p.At(x, y) = SceneColour(x, firstRow + y);
  }
  return p;
}

}  // namespace

Picture MakeSpireTop() {
  return ScenePage(0);
}
Picture MakeCathedral() {
  return ScenePage(200);
}

}  // namespace kalvero::artwork
