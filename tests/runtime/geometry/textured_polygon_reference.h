/*
 * Fill finds the top and bottom corners, then lets two sides walk down from the top in step, one
 * through ascending corner numbers and one through descending, and hands rows 1..199 to StoreRow
 * or AddRow. Down moves a side by one row and calls NextSegment when the side meets a corner. The
 * corner lists, their count and the bottom row are kept in members that these helpers read, so
 * Fill sets them before the first edge is taken. Pixels go straight into the caller's surface,
 * which has to stay alive while the object is used.
 */
#pragma once
// An independent, plain re-telling of the texture-mapped fill for the tests:
// the edge walk with its error terms, the storing row in 16.16 and the adding
// row with error terms, on host byte arrays.  Rows are clipped to x 0..319 in
// the storing variant (pixels off the sides still move the texture on); the
// adding variant stops at x = 319 and drops what would land off the surface.
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

namespace kalvero::testing {

struct RefPoint {
  int x = 0;
  int y = 0;
};

class ReferenceTextureFill {
 public:
  // Both 65536 bytes: a 16-bit offset reaches every byte.
  ReferenceTextureFill(std::vector<uint8_t>& surface, std::vector<uint8_t> texture)
      : surface_(surface), texture_(std::move(texture)) {}

  void Draw(const std::vector<RefPoint>& screen, const std::vector<RefPoint>& texture) {
    Fill(screen, texture, false);
  }
  void Add(const std::vector<RefPoint>& screen, const std::vector<RefPoint>& texture) {
    Fill(screen, texture, true);
  }

 private:
  // One coordinate stepped by whole steps plus an error term.
  struct Axis {
    unsigned whole = 0, increment = 0, threshold = 0, error = 0;
    bool up = false;
    int Next(int value) {
      unsigned step = whole;
      // The carry is tested before the increment is added, so it shows one step late. For 10 over
      // 20 rows the increment is 20, the threshold 40 and the error 20: the first call finds 20
      // and stays, the second finds 40 and moves by one.
      if ((error & 0xFFFF) >= (threshold & 0xFFFF)) {
        step += 1;
        error -= threshold;
      }
      error = (error + increment) & 0xFFFF;
      return up ? value + static_cast<int>(step) : value - static_cast<int>(step);
    }
  };
  // The edge a side is on, with its two end points, and the current point on the screen and in the
  // texture. The end points double as the start of the next edge.
  struct Side {
    int from = 0, to = 0;  // corner numbers 1..n
    RefPoint tex, texFrom, texTo, pos, posFrom, posTo;
    Axis tu, tv, px;
  };

  // The texture list needs at least as many points as the screen list, because T looks them up by
  // the same corner numbers without a check.
  void Fill(const std::vector<RefPoint>& screen, const std::vector<RefPoint>& texture, bool add) {
    n_ = static_cast<int>(screen.size());
    if (n_ < 3) return;
    s_ = screen;
    t_ = texture;
    int top = 1, bottom = 1;
    for (int i = 2; i <= n_; ++i) {
      // Strict comparisons keep the lowest-numbered corner when several share the top or bottom
      // row.
      if (S(i).y < S(top).y) top = i;
      if (S(i).y > S(bottom).y) bottom = i;
    }
    // NextSegment skips flat edges until it meets a sloping one, so it would never return for a
    // polygon without height.
    if (S(top).y == S(bottom).y) return;
    bottomY_ = S(bottom).y;
    Side a, b;
    for (Side* side : {&a, &b}) {
      // Each side starts as if it had just arrived at the top corner, since NextSegment begins an
      // edge where the last one ended.
      side->to = top;
      side->posTo = side->pos = S(top);
      side->texTo = side->tex = T(top);
    }
    NextSegment(a, +1);
    NextSegment(b, -1);
    do {
      // Both sides start on the top row and go down one row at a time, so either one's y serves
      // for the pair.
      const int y = a.pos.y;
      if (y > 0 && y < 200) {
        if (add) {
          AddRow(y, a, b);
        } else {
          StoreRow(y, a, b);
        }
      }
      Down(a, +1);
      Down(b, -1);
    } while (bottomY_ >= a.pos.y && a.pos.y <= 200);
  }

  const RefPoint& S(int corner) const { return s_[static_cast<size_t>(corner - 1)]; }
  const RefPoint& T(int corner) const { return t_[static_cast<size_t>(corner - 1)]; }

  void NextSegment(Side& side, int direction) {
    do {
      side.from = side.to;
      side.texFrom = side.texTo;
      side.posFrom = side.posTo;
      // Corner numbers wrap within 1..n: with four corners, going down from 1 gives (0 - 1 + 4) %
      // 4 + 1 = 4.
      side.to = (side.from - 1 + direction + n_) % n_ + 1;
      side.texTo = T(side.to);
      side.posTo = S(side.to);
    } while (side.posTo.y == side.posFrom.y);
    side.tex = side.texFrom;
    const unsigned rows = static_cast<unsigned>(side.posTo.y - side.posFrom.y) & 0xFFFF;
    auto setUp = [rows](Axis& axis, int from, int to) {
      const unsigned d = static_cast<unsigned>(std::abs(to - from));
      axis = {d / rows, 2 * (d % rows), 2 * rows, rows, from < to};
    };
    setUp(side.tu, side.texFrom.x, side.texTo.x);
    setUp(side.tv, side.texFrom.y, side.texTo.y);
    const unsigned dx = static_cast<unsigned>(std::abs(side.posTo.x - side.posFrom.x));
    if (dx >= rows) {
      side.px = {dx / rows, 2 * (dx % rows), 2 * rows, rows, side.posFrom.x < side.posTo.x};
    } else {
      side.px = {0, 2 * dx, 2 * rows, rows, side.posFrom.x < side.posTo.x};
    }
    side.pos = side.posFrom;
  }

  void Down(Side& side, int direction) {
    side.pos.x = side.px.Next(side.pos.x);
    side.pos.y += 1;
    // At the bottom row no further edge is taken, as the next sloping one would lead up again.
    if (side.pos.y == side.posTo.y && side.pos.y != bottomY_) NextSegment(side, direction);
    // The texture steps after a change of edge, so a corner row already shows the new edge's first
    // step: at 40 texels over 20 rows it is two texels past the corner.
    side.tex.x = side.tu.Next(side.tex.x);
    side.tex.y = side.tv.Next(side.tex.y);
  }

  void StoreRow(int y, const Side& a, const Side& b) {
    const int w = b.pos.x - a.pos.x;
    if (w <= 0) return;
    const int64_t sx = int64_t{b.tex.x - a.tex.x} * 65536 / w;
    const int64_t sy = int64_t{b.tex.y - a.tex.y} * 65536 / w;
    // Whole texture rows and the fraction of a row are kept apart, because half of a 320-byte row
    // added to the offset would move 160 columns sideways.
    const int64_t rows = std::llabs(sy) >> 16;
    const int64_t fraction = std::llabs(sy) & 0xFFFF;
    const int64_t rowCarry = sy < 0 ? -320 : 320;
    const int64_t step = sx + (sy < 0 ? -1 : 1) * rows * 320 * 65536;
    // Position as texel offset * 65536 + sub-texel part, kept to 32 bits.
    int64_t position = int64_t{(320 * a.tex.y + a.tex.x) & 0xFFFF} * 65536 + 32767;
    int64_t rowFraction = 32767;
    // Six texels over eight pixels make sx 49152. The positions run 32767, 81919, 131071, 180223,
    // so the first texels are 0, 1, 1, 2.
    for (int i = 0; i < w; ++i) {
      const int x = a.pos.x + i;
      if (x >= 0 && x < 320) {
        const auto at = static_cast<size_t>(y * 320 + x);
        surface_[at] = texture_[static_cast<size_t>((position >> 16) & 0xFFFF)];
      }
      rowFraction += fraction;
      if (rowFraction > 0xFFFF) {
        rowFraction -= 0x10000;
        position += rowCarry * 65536;
      }
      position = (position + step) & 0xFFFFFFFF;
    }
  }

  void AddRow(int y, const Side& a, const Side& b) {
    // The ends are compared as unsigned 16-bit values. A row from -30 to -10 passes as 65506 to
    // 65526, while one from -5 to 10 is dropped whole, as 10 is below 65531.
    if ((b.pos.x & 0xFFFF) <= (a.pos.x & 0xFFFF)) return;
    int w = (b.pos.x - a.pos.x) & 0xFFFF;
    const int du = b.tex.x - a.tex.x, dv = b.tex.y - a.tex.y;
    const int wholeU = std::abs(du) / w, wholeV = std::abs(dv) / w;
    const int incU = 2 * (std::abs(du) % w), incV = 2 * (std::abs(dv) % w);
    int errU = w, errV = w;
    const int threshold = 2 * w;
    const int skip = (dv <= 0 ? -wholeV * 320 : wholeV * 320) + (du <= 0 ? -wholeU : wholeU);
    // The cut comes after the steps are worked out, so it doesn't change the slope. A row that
    // starts at x = 320 or beyond gets a count of zero or less and draws nothing.
    if (a.pos.x + w >= 320) w = 320 - a.pos.x;
    int o = 320 * a.tex.y + a.tex.x;
    int d = 320 * y + a.pos.x;
    for (int i = 0; i < w; ++i) {
      if (d >= 0 && d < 64000) {
        const auto at = static_cast<size_t>(d);
        surface_[at] =
            static_cast<uint8_t>(surface_[at] + texture_[static_cast<size_t>(o & 0xFFFF)]);
      }
      ++d;
      if (errU >= threshold) {
        o += du < 0 ? -1 : 1;
        errU -= threshold;
      }
      errU += incU;
      if (errV >= threshold) {
        o += dv < 0 ? -320 : 320;
        errV -= threshold;
      }
      errV += incV;
      o += skip;
    }
  }

  std::vector<uint8_t>& surface_;
  std::vector<uint8_t> texture_;
  std::vector<RefPoint> s_, t_;
  int n_ = 0;
  int bottomY_ = 0;
};

}  // namespace kalvero::testing
