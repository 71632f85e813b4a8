// The textured cube's two pictures.  Each cube face shows x 0..207 of them; the first
// cross-fades into the second through the palette, so both keep to levels 0..14.
#include <algorithm>
#include <cmath>

#include "artwork/pictures/draw.h"
#include "artwork/pictures/show_pictures.h"
#include "artwork/pictures/stroke_font.h"

namespace kalvero::artwork {
namespace {

constexpr int kFaceWidth = 208;
constexpr double kPi = 3.14159265358979;

// The cube maps a face's texture rows bottom to top as the viewer sees it, so the
// pictures are designed as seen and stored upside down: the letters read right.
int StoredRow(int y) {
  return kPictureHeight - 1 - y;
}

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

// Distance to the face's two letters: one upright up and left of the centre, the
// other the same turned half round down and right of it, as on a playing card, so
// the face reads right whichever way up the tumbling cube shows it.
double CardLettersDistance(Vec2 q, Vec2 centre, const std::vector<Path>& letter) {
  return std::min(StrokesDistance(q, letter), StrokesDistance(centre * 2.0 - q, letter));
}

std::uint8_t FaceColour(Vec2 q, const std::vector<Path>& letter) {
  const Vec2 centre{kFaceWidth / 2.0, 100};
  const auto distance = [&](Vec2 p) { return CardLettersDistance(p, centre, letter); };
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
    const double stroke = distance(q) - 6;
    if (stroke < 0) {
      // Letters lit on their upper left edges.
      const double e = 0.8;
      const Vec2 grad{distance(q + Vec2{e, 0}) - distance(q - Vec2{e, 0}),
                      distance(q + Vec2{0, e}) - distance(q - Vec2{0, e})};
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
  // The upright K's box centred up and left of the face's centre; its turned twin
  // fills the other corner of the medallion.
  const double height = 32;
  const Vec2 at{kFaceWidth / 2.0 - 20, 100 - 20};
  const std::vector<Path> letter =
      TextStrokes("K", {at.x - height * 4 / 12, at.y - height / 2}, height);
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      p.At(x, StoredRow(y)) = x < kFaceWidth ? FaceColour({x + 0.5, y + 0.5}, letter) : Blue(0);
    }
  }
  return p;
}

namespace {

// The second face answers the first: where that is a gold K and its turned twin in
// a ring on a blue sunburst, this is the group's Q in a ring on an eight-pointed
// star, in fire colours.  Only large shapes, so a turning face shows them without sparkle.
std::uint8_t Picture2Colour(Vec2 q, const std::vector<Path>& letter) {
  const Vec2 centre{kFaceWidth / 2.0, 100};
  auto level = [](double v, int low, int high) {
    return static_cast<std::uint8_t>(
        std::clamp(low + static_cast<int>(v * (high - low + 0.99)), low, high));
  };
  const double edge = std::min({q.x, kFaceWidth - q.x, q.y, 200 - q.y});
  if (edge < 9) {
    // A bevelled frame, its lit sides at the top and left.
    if (edge < 1.5) return 3;
    const bool lit = edge == q.x || edge == q.y;
    return edge > 7 ? 4 : (lit ? 11 : 6);
  }
  const Vec2 d = q - centre;
  const double r = Length(d);
  if (r < 46) {
    const double stroke = StrokesDistance(q, letter) - 6;
    if (stroke < 0) {
      const double e = 0.8;
      const Vec2 grad{
          StrokesDistance(q + Vec2{e, 0}, letter) - StrokesDistance(q - Vec2{e, 0}, letter),
          StrokesDistance(q + Vec2{0, e}, letter) - StrokesDistance(q - Vec2{0, e}, letter)};
      if (stroke > -2.5) return level(BevelLight(grad * (1 / (2 * e))), 9, 14);
      return 12;
    }
    if (stroke < 2.5) return 0;  // shadow round the letter
    return r < 42 ? 2 : 1;
  }
  if (r < 55) {
    // The ring, shaded like a torus.
    const double across = (r - 50.5) / 4.5;
    return level(BevelLight(d * (1 / r) * across), 6, 13);
  }
  // The star: eight arms, each split along its ridge into a lit and a shaded half.
  const double angle = std::atan2(d.y, d.x);
  const double sector = kPi / 4;
  const double a = std::fmod(angle + 2 * kPi + sector / 2, sector) - sector / 2;  // -22.5..22.5 deg
  const int arm = static_cast<int>(std::floor((angle + 2 * kPi + sector / 2) / sector)) % 8;
  const double reach = arm % 2 == 0 ? 96 : 72;
  const double halfWidth = (1 - r / reach) * 0.42;
  if (std::abs(a) < halfWidth) {
    const Vec2 across{-std::sin(angle - a), std::cos(angle - a)};
    const bool litHalf = Dot(across * (a < 0 ? -1.0 : 1.0), Vec2{-0.7071, -0.7071}) > 0;
    return arm % 2 == 0 ? (litHalf ? 11 : 6) : (litHalf ? 9 : 5);
  }
  // Behind the star: square bands stepping darker towards the frame.
  const double band = std::max(std::abs(d.x), std::abs(d.y));
  return static_cast<std::uint8_t>(band < 60 ? 4 : band < 76 ? 3 : band < 90 ? 2 : 1);
}

}  // namespace

Picture MakeCubePicture2() {
  Picture p;
  SetRamp(
      p, 0, 15,
      {{0, 0, 0}, {90, 10, 30}, {200, 50, 20}, {255, 150, 30}, {255, 235, 160}, {255, 255, 255}});
  const double height = 50;
  const std::vector<Path> letter =
      TextStrokes("Q", {kFaceWidth / 2.0 - height * 4 / 12, 100 - height / 2}, height);
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x)
      p.At(x, StoredRow(y)) = x < kFaceWidth ? Picture2Colour({x + 0.5, y + 0.5}, letter) : 1;
  }
  return p;
}

}  // namespace kalvero::artwork
