/*
 * Paints one tunnel frame as filled triangles between the 180 ring points. The bands come first,
 * far to near, so the nearer one stays on top where they overlap. Only then are the near ring's
 * points clamped for the area outside it, since the bands need them where they were computed.
 * Clamping alters the caller's rings, so they have to be built anew for the next frame.
 */
#include "parts/tunnel/tunnel_drawing.h"

#include "runtime/modex/modex.h"

namespace kalvero::parts::tunnel {

namespace {

constexpr int kNearRingFirst = kPointCount - kRingPoints + 1;  // 163

struct Corner {
  int16_t x;
  int16_t y;
};

// Carries the target page and the current colour through one DrawTunnel call. It keeps references,
// so modex and rings must outlive it.
class TunnelPainter {
 public:
  TunnelPainter(runtime::ModeX& modex, TunnelRings& rings, uint16_t drawPage)
      : modex_(modex), rings_(rings), drawPage_(drawPage) {}

  // Returns a copy, so a corner fetched before a clamp keeps its old position.
  Corner P(int k) const { return {rings_.RingX[k], rings_.RingY[k]}; }

  void Fill(Corner a, Corner b, Corner c) {
    modex_.ModeXFillTriangle(a.x, a.y, b.x, b.y, c.x, c.y, colour, drawPage_);
  }

  // Clamps point k, then fans it with the next point as it is stored now
  // (not yet clamped) to `corner`.
  void FanToCorner(int first, int last, Corner corner) {
    // Reads point last + 1 as well, so last may be at most 179.
    for (int k = first; k <= last; ++k) {
      ClampRingPoint(rings_, k);
      Fill(P(k), P(k + 1), corner);
    }
  }

  uint16_t colour = kFarBandColour;

 private:
  runtime::ModeX& modex_;
  TunnelRings& rings_;
  uint16_t drawPage_;
};

}  // namespace

void ClampRingPoint(TunnelRings& rings, int k) {
  int16_t& x = rings.RingX[k];
  int16_t& y = rings.RingY[k];
  if (x > 319) x = 319;
  if (x < 0) x = 0;
  if (y > 199) y = 199;
  if (y < 0) y = 0;
}

void DrawTunnel(runtime::ModeX& modex, TunnelRings& rings, uint16_t drawPage) {
  TunnelPainter paint(modex, rings, drawPage);
  for (int i = 0; i <= kRings - 2; ++i) {
    for (int j = 1; j <= kRingPoints - 1; ++j) {
      const int p = kRingPoints * i + j;
      const int q = kRingPoints * (i + 1) + j;
      // With i = 0 and j = 1 the quad between points 1, 2, 19 and 20 becomes triangles 1-2-19 and
      // 2-19-20.
      paint.Fill(paint.P(p), paint.P(p + 1), paint.P(q));
      paint.Fill(paint.P(p + 1), paint.P(q), paint.P(q + 1));
    }
    // The segment that closes the ring, from point 18 back to point 1.
    const int p = kRingPoints * i + kRingPoints;
    const int q = kRingPoints * (i + 1) + kRingPoints;
    const int wrap = kRingPoints - 1;
    // In the first band p = 18, q = 36 and wrap = 17, giving triangles 18-1-36 and 1-36-19.
    paint.Fill(paint.P(p), paint.P(p - wrap), paint.P(q));
    paint.Fill(paint.P(p - wrap), paint.P(q), paint.P(q - wrap));
    paint.colour = static_cast<uint16_t>(paint.colour - 1);
  }

  // The outside of the near ring: a fan around each screen corner and edge
  // middle, starting at the near ring's points at 0, 80, 180 and 280 degrees.
  // The band loop leaves the colour at 38.
  constexpr Corner kRightMiddle{319, 100}, kBottomMiddle{160, 199};
  constexpr Corner kLeftMiddle{0, 100}, kTopMiddle{160, 0};
  constexpr Corner kTopLeft{0, 0}, kTopRight{319, 0};
  constexpr Corner kBottomLeft{0, 199}, kBottomRight{319, 199};
  constexpr int kRight = kNearRingFirst;       // 163
  constexpr int kBottom = kNearRingFirst + 4;  // 167
  constexpr int kLeft = kNearRingFirst + 9;    // 172
  constexpr int kTop = kNearRingFirst + 14;    // 177
  constexpr int kLast = kPointCount;           // 180

  ClampRingPoint(rings, kRight);
  paint.Fill(paint.P(kRight), kRightMiddle, kTopRight);
  paint.Fill(paint.P(kRight), kRightMiddle, kBottomRight);
  paint.FanToCorner(kRight, kBottom - 1, kBottomRight);

  ClampRingPoint(rings, kBottom);
  paint.Fill(paint.P(kBottom), kBottomMiddle, kBottomRight);
  paint.Fill(paint.P(kBottom), kBottomMiddle, kBottomLeft);
  paint.FanToCorner(kBottom, kLeft - 1, kBottomLeft);

  ClampRingPoint(rings, kLeft);
  paint.Fill(paint.P(kLeft), kLeftMiddle, kTopLeft);
  paint.Fill(paint.P(kLeft), kLeftMiddle, kBottomLeft);
  paint.FanToCorner(kLeft, kTop - 1, kTopLeft);

  ClampRingPoint(rings, kTop);
  paint.Fill(paint.P(kTop), kTopMiddle, kTopLeft);
  paint.Fill(paint.P(kTop), kTopMiddle, kTopRight);
  paint.FanToCorner(kTop, kLast - 1, kTopRight);

  ClampRingPoint(rings, kLast);
  // Closes the gap from point 180 to point 163, which was clamped at the start of the outside.
  paint.Fill(paint.P(kLast), paint.P(kRight), kTopRight);
}

}  // namespace kalvero::parts::tunnel
