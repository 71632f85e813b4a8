// The picture morph: in the 92-pixel strip a pawn is promoted to a queen, beside a
// chessboard that stays in colours 226..255 throughout.  Both strips use levels 0..14
// with the same meaning (background, board, then the piece's shades), and the meshes
// put their points on the pieces' heads and collars so the warp follows them.
#include <algorithm>
#include <cmath>
#include <functional>

#include "artwork/pictures/draw.h"
#include "artwork/pictures/show_pictures.h"

namespace kalvero::artwork {
namespace {

constexpr int kStripWidth = 92;
constexpr double kStripCentre = 46;
constexpr double kBaseRow = 182;

// Strip levels.
constexpr int kBackLevels = 3;  // 0..2
constexpr int kSquareDark = 3, kSquareLight = 4;
constexpr int kPieceLevel = 5;  // 5..14
constexpr int kPieceLevels = 10;

// Surrounding colours.
constexpr int kBoardLight = 226;  // 8 levels
constexpr int kBoardDark = 234;   // 8 levels
constexpr int kSky = 242;         // 6 levels
constexpr int kWood = 248;        // 7 levels
constexpr std::uint8_t kFrame = 255;
constexpr double kBoardDither = 0.6;

struct Piece {
  std::function<double(double)> radius;  // profile radius at height h (units)
  std::function<double(double)> top;     // highest h at offset u from the axis
};

double Ball(double h, double centre, double r) {
  const double d = h - centre;
  return std::abs(d) < r ? std::sqrt(r * r - d * d) : 0;
}

// Common foot: a round base and a moulding.
double Foot(double h) {
  if (h < 0.07) return 0.42;
  if (h < 0.1) return 0.42 - (h - 0.07) * 1.5;
  if (h < 0.14) return 0.34 + 0.03 * std::sin((h - 0.1) / 0.04 * 3.14159);
  return 0;
}

Piece Pawn() {
  return {[](double h) {
            if (h < 0.14) return Foot(h);
            if (h < 0.56) return 0.3 - 0.16 * std::sqrt((h - 0.14) / 0.42);
            if (h < 0.61) return 0.23;
            if (h < 0.64) return 0.12;
            return Ball(h, 0.8, 0.19);
          },
          [](double) { return 0.99; }};
}

Piece Queen() {
  return {[](double h) {
            if (h < 0.14) return Foot(h);
            if (h < 0.92) return 0.3 - 0.17 * std::sqrt((h - 0.14) / 0.78);
            if (h < 0.98) return 0.25;
            if (h < 1.02) return 0.14;
            if (h < 1.3) return 0.14 + 0.13 * ((h - 1.02) / 0.28);
            if (h < 1.42) return 0.27;
            return Ball(h, 1.47, 0.07);
          },
          [](double u) {
            // The coronet's points, then the ball above them.
            if (std::abs(u) < 0.07) return 1.54;
            return 1.3 + 0.12 * std::pow(std::abs(std::cos(u / 0.27 * 2.4 * 3.14159)), 3);
          }};
}

Piece Rook() {
  return {[](double h) {
            if (h < 0.14) return Foot(h);
            if (h < 0.7) return 0.29 - 0.06 * (h - 0.14) / 0.56;
            if (h < 0.78) return 0.23 + (h - 0.7) * 1.2;
            return 0.32;
          },
          [](double u) { return std::fmod(std::abs(u) + 0.07, 0.21) < 0.09 ? 0.88 : 0.96; }};
}

Piece Bishop() {
  return {[](double h) {
            if (h < 0.14) return Foot(h);
            if (h < 0.7) return 0.28 - 0.15 * std::sqrt((h - 0.14) / 0.56);
            if (h < 0.75) return 0.22;
            if (h < 0.78) return 0.12;
            if (h < 1.12) return 0.2 * std::sin((h - 0.78) / 0.34 * 2.6 + 0.3);
            return Ball(h, 1.15, 0.05);
          },
          [](double) { return 1.2; }};
}

// Shade 0..1 of the piece at offset u and height h (units), or -1 where it is not.
double PieceShade(const Piece& piece, double u, double h) {
  if (h < 0 || h > piece.top(u)) return -1;
  const double r = piece.radius(h);
  if (r <= 0 || std::abs(u) >= r) return -1;
  const double nx = u / r, nz = std::sqrt(std::max(0.0, 1 - nx * nx));
  const double e = 0.01;
  const double slope = (piece.radius(h + e) - piece.radius(h - e)) / (2 * e);
  double ny = -slope * nz;  // a profile narrowing upwards faces the sky
  double len = std::sqrt(nx * nx + ny * ny + nz * nz);
  const double lx = -0.55, ly = 0.5, lz = 0.67;
  const double lambert = std::max(0.0, (nx * lx + ny * ly + nz * lz) / len);
  // Highlight: the half vector between the light and the eye.
  const double hx = lx, hy = ly, hz = lz + 1;
  const double hl = std::sqrt(hx * hx + hy * hy + hz * hz);
  const double shine = std::pow(std::max(0.0, (nx * hx + ny * hy + nz * hz) / (len * hl)), 24);
  return Clamp01(0.12 + 0.75 * lambert + 0.6 * shine);
}

// The strip: the piece on a square in front of a dark backdrop.
Picture Strip(const Piece& piece, double unit, bool dither) {
  Picture p;
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      if (x >= kStripWidth || y == 0) {
        p.At(x, y) = 0;
        continue;
      }
      const Vec2 q{x + 0.5, y + 0.5};
      const double shade = PieceShade(piece, (q.x - kStripCentre) / unit, (kBaseRow - q.y) / unit);
      int level;
      if (shade >= 0) {
        level = kPieceLevel + QuantiseLevel(shade, kPieceLevels, x, y, dither ? 1 : 0);
      } else if (q.y > 168) {
        // The square the piece stands on, seen from slightly above.
        const double depth = 1 / (q.y - 150);
        const double u = (q.x - kStripCentre) * depth * 2.2;
        const bool light =
            (static_cast<int>(std::floor(u + 0.5)) + static_cast<int>(std::floor(depth * 90))) %
                2 ==
            0;
        level = light ? kSquareLight : kSquareDark;
      } else {
        // A soft spotlight behind the piece.
        const double glow = 1 - Length(Vec2{(q.x - kStripCentre) * 1.6, q.y - 100}) / 120;
        level = std::clamp(static_cast<int>(glow * 3.4), 0, kBackLevels - 1);
      }
      p.At(x, y) = static_cast<std::uint8_t>(level);
    }
  }
  return p;
}

void SetStripColours(Picture& p, Rgb pieceDark, Rgb pieceMid, Rgb pieceLight) {
  p.SetColour(0, 0, 0, 0);
  p.SetColour(1, 16, 14, 30);
  p.SetColour(2, 34, 30, 56);
  p.SetColour(kSquareDark, 70, 44, 30);
  p.SetColour(kSquareLight, 190, 160, 120);
  SetRamp(p, kPieceLevel, kPieceLevels, {pieceDark, pieceMid, pieceLight, {255, 255, 255}});
}

void SetSurroundingColours(Picture& p) {
  SetRamp(p, kBoardLight, 8, {{40, 34, 28}, {150, 128, 100}, {236, 220, 190}});
  SetRamp(p, kBoardDark, 8, {{16, 10, 8}, {70, 40, 26}, {120, 76, 48}});
  SetRamp(p, kSky, 6, {{6, 6, 20}, {40, 36, 80}, {120, 90, 120}});
  SetRamp(p, kWood, 7, {{20, 10, 6}, {90, 50, 26}, {190, 130, 80}, {250, 220, 180}});
  p.SetColour(kFrame, 0, 0, 0);
}

constexpr double kPawnUnit = 100, kQueenUnit = 100;

// The chessboard beside the strip, in perspective, with a few wooden pieces on it.
std::uint8_t BoardColour(int x, int y) {
  const Vec2 q{x + 0.5, y + 0.5};
  constexpr double kHorizon = 52, kFocal = 150, kEye = 3.2;
  struct Placed {
    Piece piece;
    double bx, bz;  // board position in squares
  };
  static const Placed kPieces[] = {
      {Rook(), 5.5, 9.5}, {Bishop(), 2.5, 6.5}, {Pawn(), 6.5, 5.5},
      {Pawn(), 4.5, 7.5}, {Rook(), 0.5, 11.5},
  };
  // Pieces, nearest last so they cover the ones behind.
  int colour = -1;
  double nearest = 1e9;
  for (const Placed& placed : kPieces) {
    const double sx = 205 + (placed.bx - 4) * kFocal / placed.bz;
    const double sy = kHorizon + kEye * kFocal / placed.bz;
    const double unit = 1.9 * kFocal / placed.bz;
    const double shade = PieceShade(placed.piece, (q.x - sx) / unit, (sy - q.y) / unit);
    if (shade >= 0 && placed.bz < nearest) {
      nearest = placed.bz;
      colour = kWood + QuantiseLevel(shade, 7, x, y, 1);
    }
  }
  if (colour >= 0) return static_cast<std::uint8_t>(colour);
  if (q.y < kHorizon) {
    const double t = q.y / kHorizon;
    return static_cast<std::uint8_t>(kSky + QuantiseLevel(t, 6, x, y, 1));
  }
  // Board: ray onto the plane, squares by position, fading with distance.
  const double z = kEye * kFocal / (q.y - kHorizon);
  const double bx = (q.x - 205) * z / kFocal + 4;
  const bool inside = bx >= -4 && bx < 12 && z < 40;
  if (!inside) return static_cast<std::uint8_t>(kSky + 5);
  const bool light = (static_cast<int>(std::floor(bx)) + static_cast<int>(std::floor(z))) % 2 == 0;
  const double near = Clamp01(1.2 - z / 30);
  // Pieces' soft shadows fall toward the viewer's left.
  double shadow = 0;
  for (const Placed& placed : kPieces) {
    const double d = Length(Vec2{(bx - placed.bx + 0.25) * 1.4, z - placed.bz + 0.3});
    shadow = std::max(shadow, Clamp01(1 - d / 0.55) * 0.5);
  }
  const double v = near * (1 - shadow);
  return static_cast<std::uint8_t>((light ? kBoardLight : kBoardDark) +
                                   QuantiseLevel(v, 8, x, y, kBoardDither));
}

// The border stays where it is in both meshes; the middle points sit on the head and
// the collar of the piece.
MorphMesh Mesh(double headY, double headHalf, double collarY, double collarHalf) {
  MorphMesh mesh;
  auto add = [&](double x, double y) {
    mesh.points.push_back(static_cast<std::int16_t>(std::lround(x * 64)));
    mesh.points.push_back(static_cast<std::int16_t>(std::lround(y * 64)));
  };
  auto edgeRow = [&](double y) {
    for (const double x : {0.0, 23.0, kStripCentre, 69.0, static_cast<double>(kStripWidth)})
      add(x, y);
  };
  auto featureRow = [&](double borderY, double y, double half) {
    add(0, borderY);
    add(kStripCentre - half, y);
    add(kStripCentre, y);
    add(kStripCentre + half, y);
    add(kStripWidth, borderY);
  };
  edgeRow(0);
  featureRow(90, headY, headHalf);
  featureRow(140, collarY, collarHalf);
  edgeRow(199);
  return mesh;
}

}  // namespace

Picture MakeMorphStart() {
  Picture p = Strip(Pawn(), kPawnUnit, false);
  SetStripColours(p, {40, 30, 22}, {200, 190, 170}, {250, 246, 236});
  // The start picture's palette is installed last, and the morph leaves 226..255 alone:
  // it must carry the surroundings' colours too.
  SetSurroundingColours(p);
  return p;
}

Picture MakeMorphEnd() {
  Picture p = Strip(Queen(), kQueenUnit, true);
  SetStripColours(p, {60, 30, 4}, {220, 160, 40}, {255, 236, 150});
  SetSurroundingColours(p);
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = kStripWidth; x < kPictureWidth; ++x) {
      p.At(x, y) = x == kStripWidth ? kFrame : BoardColour(x, y);
    }
  }
  return p;
}

MorphMesh MakeMorphStartMesh() {
  return Mesh(kBaseRow - 0.8 * kPawnUnit, 0.19 * kPawnUnit, kBaseRow - 0.585 * kPawnUnit,
              0.23 * kPawnUnit);
}
MorphMesh MakeMorphEndMesh() {
  return Mesh(kBaseRow - 1.36 * kQueenUnit, 0.27 * kQueenUnit, kBaseRow - 0.95 * kQueenUnit,
              0.25 * kQueenUnit);
}

}  // namespace kalvero::artwork
