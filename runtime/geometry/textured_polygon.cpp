/*
 * Draws a textured polygon row by row between two edges that walk down from its top corner in
 * opposite corner order. FillPolygon copies the corners, sets up both edges with AdvanceEdge, then
 * alternates between drawing a row and moving both edges down with StepEdge. The row routines only
 * read the current points in edgeA_ and edgeB_, so the edges must be on the same row when one is
 * called. StoreRow steps through the texture in 16.16 fixed point, AddRow with error terms.
 */
#include "runtime/geometry/textured_polygon.h"

#include <algorithm>
#include <cstdlib>

#include "platform/machine.h"

namespace kalvero::runtime {

namespace {

// The difference is taken in 32 bits, so even -32768 to 32767 gives 65535, which still fits the
// unsigned result.
uint16_t Distance(int16_t from, int16_t to) {
  return static_cast<uint16_t>(std::abs(int32_t{to} - from));
}

// A segment of ordinary memory as its host bytes.
struct PlainSegment {
  uint8_t* bytes;
  uint8_t Get(uint16_t off) const { return bytes[off]; }
  void Set(uint16_t off, uint8_t v) const { bytes[off] = v; }
};

// Runs rows(source, destination) over the two segments: as plain bytes when
// both are ordinary memory (the views would ask at every byte), through the
// views otherwise.  The same reads and writes in the same order either way.
template <typename Rows>
void ForSegments(Memory& memory, uint16_t sourceSegment, uint16_t destinationSegment, Rows& rows) {
  SegmentView source(memory, sourceSegment), destination(memory, destinationSegment);
  // One segment that is not ordinary memory sends both through the views.
  if (source.direct() && destination.direct()) {
    PlainSegment plainSource{source.direct()}, plainDestination{destination.direct()};
    rows(plainSource, plainDestination);
  } else {
    rows(source, destination);
  }
}

// The error terms carry as the slopes have it, which the host cannot foresee:
// the carries are added, not branched on.
uint16_t Carry(uint16_t error, uint16_t threshold) {
  return error >= threshold ? 1 : 0;
}

}  // namespace

// The carry is tested before the increment goes in. For a distance of 5 over 2 rows, whole is 2,
// threshold 4, increment 2 and error starts at 2: the first step adds 2 and leaves error 4, the
// second carries and adds 3. Negating the carry gives a mask of all zeros or all ones.
void TexturedPolygonFill::Stepper::Step(int16_t& value) {
  const uint16_t carry = Carry(error, threshold);
  const auto step = static_cast<uint16_t>(whole + carry);
  error = static_cast<uint16_t>(error - (threshold & -carry));
  value = static_cast<int16_t>(grows ? value + step : value - step);
  error = static_cast<uint16_t>(error + increment);
}

void TexturedPolygonFill::DrawTexturedPolygon(uint16_t destinationSegment, uint8_t n,
                                              std::span<const PolygonVertex> screen,
                                              std::span<const PolygonVertex> texture,
                                              uint16_t textureSegment, uint16_t /*textureWidth*/) {
  FillPolygon(Variant::kStore, destinationSegment, n, screen, texture, textureSegment);
}

void TexturedPolygonFill::AddTexturedPolygon(uint16_t destinationSegment, uint8_t n,
                                             std::span<const PolygonVertex> screen,
                                             std::span<const PolygonVertex> texture,
                                             uint16_t textureSegment, uint16_t /*textureWidth*/) {
  FillPolygon(Variant::kAdd, destinationSegment, n, screen, texture, textureSegment);
}

void TexturedPolygonFill::FillPolygon(Variant variant, uint16_t destinationSegment, uint8_t n,
                                      std::span<const PolygonVertex> screen,
                                      std::span<const PolygonVertex> texture,
                                      uint16_t textureSegment) {
  // Capping by both list lengths keeps the copy below inside the spans.
  corners_ = static_cast<uint8_t>(std::min<size_t>({n, screen.size(), texture.size()}));
  if (corners_ < 3) return;
  // Counted in int: an 8-bit counter never passes 255, the most corners.
  for (int i = 1; i <= corners_; ++i) {
    screen_[i] = screen[i - 1];
    texture_[i] = texture[i - 1];
  }
  // Strict comparisons keep the lowest-numbered corner when several share the top or bottom row.
  topCorner_ = 1;
  bottomCorner_ = 1;
  for (int i = 2; i <= corners_; ++i) {
    if (screen_[i].y < screen_[topCorner_].y) topCorner_ = static_cast<uint8_t>(i);
    if (screen_[i].y > screen_[bottomCorner_].y) bottomCorner_ = static_cast<uint8_t>(i);
  }
  // A polygon without height must stop here: AdvanceEdge would find no segment to end its search
  // on.
  if (screen_[topCorner_].y == screen_[bottomCorner_].y) return;

  for (EdgeRecord* edge : {&edgeA_, &edgeB_}) {
    *edge = {};
    // AdvanceEdge begins by turning the end of the last segment into the start of the next, so
    // placing the top corner at the end makes the first segment leave from it.
    edge->next = topCorner_;
    edge->screenEnd = edge->screenCurrent = screen_[topCorner_];
    edge->textureEnd = edge->textureCurrent = texture_[topCorner_];
  }
  AdvanceEdge(edgeA_, true);
  AdvanceEdge(edgeB_, false);

  const int16_t bottomY = screen_[bottomCorner_].y;
  int16_t y;
  // Both edges go down one row per pass, so edge A's row stands for both. The bottom row is drawn
  // too: with bottomY at 50 the loop ends once y is 51. Rows above the screen are stepped through
  // without drawing, because each edge point is derived from the one before it.
  do {
    y = edgeA_.screenCurrent.y;
    if (y > 0 && y < 200) {
      if (variant == Variant::kStore) {
        StoreRow(y, destinationSegment, textureSegment);
      } else {
        AddRow(y, destinationSegment, textureSegment);
      }
    }
    StepEdge(edgeA_, true);
    StepEdge(edgeB_, false);
    y = edgeA_.screenCurrent.y;
  } while (bottomY >= y && y <= 200);
}

// Moves an edge to its next segment with height and prepares its three steppers. The row count is
// unsigned, so the segment must run downwards, as it does on a convex polygon until the bottom row
// is reached.
void TexturedPolygonFill::AdvanceEdge(EdgeRecord& edge, bool ascending) {
  // Segments of zero height are skipped; not all corners share one row, so
  // some segment has height.
  do {
    edge.previous = edge.next;
    edge.textureStart = edge.textureEnd;
    edge.screenStart = edge.screenEnd;
    // Corner numbers wrap around: with four corners, ascending goes from 4 to 1 and descending
    // from 1 to 4.
    if (ascending) {
      edge.next = edge.previous == corners_ ? 1 : static_cast<uint8_t>(edge.previous + 1);
    } else {
      edge.next = edge.previous == 1 ? corners_ : static_cast<uint8_t>(edge.previous - 1);
    }
    edge.textureEnd = texture_[edge.next];
    edge.screenEnd = screen_[edge.next];
  } while (edge.screenEnd.y == edge.screenStart.y);

  edge.textureCurrent = edge.textureStart;
  const uint16_t rows = static_cast<uint16_t>(edge.screenEnd.y - edge.screenStart.y);
  // The quotient is the step for each row and twice the remainder feeds the error term. Starting
  // the error at half the threshold rounds to the nearest value instead of always down.
  auto setUp = [rows](Stepper& s, int16_t start, int16_t end) {
    const uint16_t d = Distance(start, end);
    s.grows = start < end;
    s.whole = static_cast<uint16_t>(d / rows);
    s.increment = static_cast<uint16_t>(2 * (d % rows));
    s.threshold = static_cast<uint16_t>(2 * rows);
    s.error = rows;
  };
  setUp(edge.texture[0], edge.textureStart.x, edge.textureEnd.x);
  setUp(edge.texture[1], edge.textureStart.y, edge.textureEnd.y);

  Stepper& sx = edge.screenX;
  const uint16_t dx = Distance(edge.screenStart.x, edge.screenEnd.x);
  const uint16_t dy = rows;
  sx.grows = edge.screenStart.x < edge.screenEnd.x;
  // Both branches yield the quotient and twice the remainder; when dx is below dy these are simply
  // 0 and 2 * dx, without a division.
  if (dx >= dy) {
    edge.majorAxisX = true;
    sx.whole = static_cast<uint16_t>(dy ? dx / dy : 0);
    sx.increment = static_cast<uint16_t>(dy ? 2 * (dx % dy) : 0);
  } else {
    edge.majorAxisX = false;
    sx.whole = 0;
    sx.increment = static_cast<uint16_t>(2 * dx);
  }
  sx.threshold = static_cast<uint16_t>(2 * dy);
  sx.error = dy;
  // Restarting from the exact corner keeps rounding in one segment from carrying into the next.
  edge.screenCurrent = edge.screenStart;
}

void TexturedPolygonFill::StepEdge(EdgeRecord& edge, bool ascending) {
  edge.screenX.Step(edge.screenCurrent.x);
  edge.screenCurrent.y = static_cast<int16_t>(edge.screenCurrent.y + 1);
  // On the bottom row the edge keeps its last segment, since the next one would lead back up the
  // other side.
  if (edge.screenCurrent.y == edge.screenEnd.y &&
      edge.screenCurrent.y != screen_[bottomCorner_].y) {
    AdvanceEdge(edge, ascending);
  }
  // After a segment change too, so a new segment's texture point is one row on.
  edge.texture[0].Step(edge.textureCurrent.x);
  edge.texture[1].Step(edge.textureCurrent.y);
}

// Draws pixels from a.x up to but not including b.x, so a row with equal ends is empty. The slopes
// come from the full width before clipping, which keeps the texture in place when part of the row
// is cut off.
void TexturedPolygonFill::StoreRow(int16_t y, uint16_t destinationSegment,
                                   uint16_t textureSegment) {
  const PolygonVertex a = edgeA_.screenCurrent, b = edgeB_.screenCurrent;
  const PolygonVertex ta = edgeA_.textureCurrent, tb = edgeB_.textureCurrent;
  const int16_t w = static_cast<int16_t>(b.x - a.x);
  if (w <= 0) return;

  // Per-pixel texture steps in 16.16, the whole texture position kept as one
  // offset with rows folded into its integer part and a separate row fraction.
  const int16_t dtx = static_cast<int16_t>(tb.x - ta.x);
  const int16_t dty = static_cast<int16_t>(tb.y - ta.y);
  const int32_t sx = static_cast<int32_t>(int64_t{dtx} * 65536 / w);
  const int32_t sy = static_cast<int32_t>(int64_t{dty} * 65536 / w);
  // Negated as unsigned because sy can be -2^31, when dty is -32768 and w is 1, and that has no
  // positive signed counterpart.
  const uint32_t absSy = sy < 0 ? 0u - static_cast<uint32_t>(sy) : static_cast<uint32_t>(sy);
  const uint32_t wholeRows = absSy >> 16;
  const uint16_t fraction = static_cast<uint16_t>(absSy & 0xFFFF);
  // Whole rows become multiples of 320 in the offset, and the remaining fraction adds one more row
  // when it carries. With dty 3 and w 2, sy is 1.5: the first pixel reads row 0 of the span, the
  // second row 1, and the position then moves on to row 3.
  const uint32_t rowTerm = (wholeRows * kPitch) << 16;
  const uint32_t step =
      sy < 0 ? static_cast<uint32_t>(sx) - rowTerm : static_cast<uint32_t>(sx) + rowTerm;
  const uint32_t rowCarry = (sy >= 0 ? uint32_t{kPitch} : 0u - kPitch) << 16;

  uint32_t position = (uint32_t{static_cast<uint16_t>(kPitch * ta.y + ta.x)} << 16) + 32767;
  uint16_t rowFraction = 32767;

  // Clip to x 0..319; pixels cut on the left still move the texture position.
  const int32_t first = std::max<int32_t>(a.x, 0);
  const int32_t end = std::min<int32_t>(b.x, kPitch);
  if (first >= end) return;
  // Takes all the skipped steps at once, with the same result as stepping pixel by pixel: the high
  // part of the sum counts the row carries and the low part is the fraction left. Three skipped
  // pixels at a fraction of 32768 give 131071, so one carry and 65535 left.
  const uint32_t skipped = static_cast<uint32_t>(first - a.x);
  if (skipped) {
    const uint64_t fractions = uint64_t{rowFraction} + uint64_t{skipped} * fraction;
    position += skipped * step + static_cast<uint32_t>(fractions >> 16) * rowCarry;
    rowFraction = static_cast<uint16_t>(fractions);
  }

  uint16_t out = static_cast<uint16_t>(kPitch * y + first);
  auto texels = [&](auto& source, auto& destination) {
    for (int32_t x = first; x < end; ++x) {
      destination.Set(out++, source.Get(static_cast<uint16_t>(position >> 16)));
      const uint32_t sum = uint32_t{rowFraction} + fraction;
      position += rowCarry & (0u - (sum >> 16));  // the fraction's carry, if any
      rowFraction = static_cast<uint16_t>(sum);
      position += step;
    }
  };
  ForSegments(pc_.memory(), textureSegment, destinationSegment, texels);
}

void TexturedPolygonFill::AddRow(int16_t y, uint16_t destinationSegment, uint16_t textureSegment) {
  const PolygonVertex a = edgeA_.screenCurrent, b = edgeB_.screenCurrent;
  const PolygonVertex ta = edgeA_.textureCurrent, tb = edgeB_.textureCurrent;
  // The ends are compared unsigned, so a row from -5 to 10 is not drawn because -5 counts as
  // 65531, while one from -10 to -5 goes on.
  if (static_cast<uint16_t>(b.x) <= static_cast<uint16_t>(a.x)) return;
  uint16_t w = static_cast<uint16_t>(b.x - a.x);

  const int16_t dtx = static_cast<int16_t>(tb.x - ta.x);
  const int16_t dty = static_cast<int16_t>(tb.y - ta.y);
  const int16_t xDirection = dtx < 0 ? -1 : 1;
  const int16_t rowDirection = dty < 0 ? -static_cast<int16_t>(kPitch) : kPitch;
  const uint16_t adx = Distance(0, dtx), ady = Distance(0, dty);
  const uint16_t wholeX = static_cast<uint16_t>(adx / w);
  const uint16_t incrementX = static_cast<uint16_t>(2 * (adx % w));
  const uint16_t wholeY = static_cast<uint16_t>(ady / w);
  const uint16_t incrementY = static_cast<uint16_t>(2 * (ady % w));
  const uint16_t threshold = static_cast<uint16_t>(2 * w);
  uint16_t errorX = w, errorY = w;
  // Whole rows and whole columns merge into one 16-bit offset step, with negative steps relying on
  // wraparound. A zero difference may take either sign because its whole part is then 0.
  uint16_t wholeStep = static_cast<uint16_t>(wholeY * kPitch);
  if (dty <= 0) wholeStep = static_cast<uint16_t>(-wholeStep);
  wholeStep = static_cast<uint16_t>(dtx <= 0 ? wholeStep - wholeX : wholeStep + wholeX);

  // Right clip.  A row that starts at or past the right edge is empty.
  if (int32_t{a.x} + w >= kPitch) {
    if (a.x >= static_cast<int16_t>(kPitch)) return;
    w = static_cast<uint16_t>(kPitch - a.x);
  }

  uint16_t o = static_cast<uint16_t>(kPitch * ta.y + ta.x);
  // A start left of the surface can wrap: y 1 with x -400 gives 65456, which the test in the loop
  // rejects.
  uint16_t d = static_cast<uint16_t>(kPitch * y + a.x);
  auto texels = [&](auto& source, auto& destination) {
    for (uint16_t i = 0; i < w; ++i) {
      // With no left clip a row may start before x = 0 and run into the row
      // above; what would land outside the surface is dropped.
      if (d < kSurfaceBytes) {
        destination.Set(d, static_cast<uint8_t>(destination.Get(d) + source.Get(o)));
      }
      // The texture offset and both error terms advance even for a dropped pixel, so later pixels
      // keep their texels. As in Step, each carry is taken before its increment is added.
      ++d;
      const uint16_t carryX = Carry(errorX, threshold);
      o = static_cast<uint16_t>(o + (xDirection & -carryX));
      errorX = static_cast<uint16_t>(errorX - (threshold & -carryX) + incrementX);
      const uint16_t carryY = Carry(errorY, threshold);
      o = static_cast<uint16_t>(o + (rowDirection & -carryY));
      errorY = static_cast<uint16_t>(errorY - (threshold & -carryY) + incrementY);
      o = static_cast<uint16_t>(o + wholeStep);
    }
  };
  ForSegments(pc_.memory(), textureSegment, destinationSegment, texels);
}

}  // namespace kalvero::runtime
