#include "runtime/modex/modex.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/machine.h"
#include "platform/ports.h"
#include "platform/registers.h"

namespace kalvero::runtime {

using namespace ports;

namespace {

// Announces the new mode to a resident program watching INT 10h; no BIOS
// service of its own.
constexpr uint16_t kAnnounceMode = 0xCB00;

int32_t CeilDiv(int64_t a, int64_t b) {  // b > 0
  return static_cast<int32_t>(a >= 0 ? (a + b - 1) / b : -((-a) / b));
}

struct Corner {
  int32_t x;
  int32_t y;
};

}  // namespace

// The column of an edge, row by row from its upper end: for row ya + k it is
// xa + ceil(k (xe - xa) / (ye - ya)), kept with an error term so that a row
// costs additions only.
struct ModeX::Edge {
  Edge(Corner a, Corner e) : xa(a.x), dx(e.x - a.x), dy(e.y - a.y) {
    q = dx / dy;
    if (dx < 0) --q;
    r = dx - q * dy;
  }
  // Puts the edge on the state after k rows, so that Step gives row k + 1.
  void Seek(int32_t k) {
    column = xa + CeilDiv(int64_t{k} * dx, dy);
    const int64_t increments = int64_t{column} - xa - int64_t{k} * q;
    error = static_cast<int32_t>(int64_t{k} * r - increments * dy);
  }
  int32_t Step() {
    // Without a branch: whether the error carries follows the slope, which
    // the host cannot predict.
    error += r;
    const int32_t carry = error > 0 ? 1 : 0;
    error -= dy & -carry;
    column += q + carry;
    return column;
  }

  int32_t xa;
  int32_t dx;
  int32_t dy;
  int32_t q = 0;
  int32_t r = 0;
  int32_t column = 0;
  int32_t error = 0;
};

void ModeX::ModeXSetMode(uint16_t mode, uint16_t requestedWidth) {
  state_ = {};
  Registers announce;
  announce.ax = kAnnounceMode;
  if (mode < ModeTable.size()) {
    const ModeTableEntry& entry = ModeTable[mode];
    if (build_ == Build::kSetMode13First) {
      Registers r;
      r.ax = 0x0013;
      pc_.Int(0x10, r);
    }
    pc_.Out16(kSequencer, IndexData(kSeqMemoryMode, kMemoryModeUnchained));
    pc_.Out16(kSequencer, IndexData(kSeqReset, kSeqResetSynchronous));
    if (entry.miscOutput != 0) pc_.Out(kMiscOutput, entry.miscOutput);
    pc_.Out16(kSequencer, IndexData(kSeqReset, kSeqResetRunning));

    // Registers 0..7 writable.
    pc_.Out(kCrtc, kCrtcVerticalRetraceEnd);
    const uint8_t retraceEnd = pc_.In(kCrtcData);
    pc_.Out(kCrtcData, static_cast<uint8_t>(retraceEnd & ~kCrtcProtect));
    for (int i = 0; i < entry.crtcWriteCount; ++i) {
      const auto& [index, value] = entry.crtcWrites[i];
      pc_.Out16(kCrtc, static_cast<uint16_t>(index | (value << 8)));
    }

    // Clear all four planes.
    pc_.Out16(kSequencer, IndexData(kMapMaskIndex, kAllPlanes));
    SegmentView vga(pc_.memory(), kVgaSegment);
    for (uint32_t word = 0; word < 32768; ++word) {
      vga.Set16(static_cast<uint16_t>(word * 2), 0);
    }

    state_.PhysicalPixelWidth = entry.width;
    const uint16_t width =
        static_cast<int16_t>(requestedWidth) >= static_cast<int16_t>(state_.PhysicalPixelWidth)
            ? requestedWidth
            : state_.PhysicalPixelWidth;
    const uint16_t offset = static_cast<uint16_t>(width / 8);
    pc_.Out(kCrtc, kCrtcOffset);
    pc_.Out(kCrtcData, static_cast<uint8_t>(offset));
    state_.LogicalByteWidth = static_cast<uint16_t>(offset * 2);
    state_.ClipRightByte = state_.LogicalByteWidth;
    state_.LogicalHeight = static_cast<uint16_t>(65535 / state_.LogicalByteWidth);
    state_.ClipBottom = state_.LogicalHeight;

    announce.bx = state_.LogicalByteWidth;
    announce.cx = static_cast<uint16_t>(4 * state_.LogicalByteWidth);
    announce.es = kVgaSegment;
  }
  pc_.Int(0x10, announce);
}

void ModeX::ModeXSetClipRows(uint16_t top, uint16_t bottom) {
  // The row table holds LogicalHeight + 1 rows at most.
  state_.ClipTop = top;
  state_.ClipBottom = std::min(bottom, state_.LogicalHeight);
}

void ModeX::ModeXSetStart(uint16_t x, uint16_t y) {
  const uint16_t address = static_cast<uint16_t>(state_.LogicalByteWidth * y + x / 4);
  const uint8_t pan = PelPanValues[x % 4];
  // Write during the visible part of a frame, so the next retrace takes both bytes.
  pc_.InWhile(kInputStatus, kDisplayDisabled, kDisplayDisabled);
  pc_.Out16(kCrtc, IndexData(kCrtcStartLow, static_cast<uint8_t>(address)));
  pc_.Out16(kCrtc, IndexData(kCrtcStartHigh, static_cast<uint8_t>(address >> 8)));
  // The 3DAh read above left the attribute flip-flop at the index.
  pc_.Out(kAttribute, kPanningIndexShown);
  pc_.Out(kAttribute, pan);
  pc_.InWhile(kInputStatus, kVerticalRetrace, 0);
}

void ModeX::ModeXFillSpan(int16_t x1, int16_t x2, uint16_t y, uint8_t colour, uint16_t pageOffset) {
  const int32_t clipRight = 4 * state_.ClipRightByte;
  const int32_t clipLeft = 4 * state_.ClipLeftByte;
  if (x2 < x1 || y < state_.ClipTop || y > state_.ClipBottom || x1 > clipRight) return;
  const int32_t end = std::min<int32_t>(x2, clipRight);
  if (end < clipLeft) return;
  const int32_t start = std::max<int32_t>(x1, clipLeft);

  const uint16_t first =
      static_cast<uint16_t>(pageOffset + y * state_.LogicalByteWidth + start / 4);
  const uint8_t leftMask = LeftEdgeMasks[start % 4];
  const uint8_t rightMask = RightEdgeMasks[end % 4];
  if (end <= start) return;
  const int32_t n = ((end - 1) - (start & ~3)) / 4;  // bytes after the first

  Memory& memory = pc_.memory();
  if (n == 0) {
    pc_.Out(kSequencerData, static_cast<uint8_t>(leftMask & rightMask));
    memory.Write8({kVgaSegment, first}, colour);
    return;
  }
  pc_.Out(kSequencerData, leftMask);
  memory.Write8({kVgaSegment, first}, colour);
  if (n >= 2) {
    pc_.Out(kSequencerData, kAllPlanes);
    // The bytes between, in order (word stores, then an odd byte): one fill.
    const int32_t middle = n - 1;
    memory.Fill({kVgaSegment, static_cast<uint16_t>(first + 1)}, colour,
                static_cast<uint32_t>(middle));
  }
  pc_.Out(kSequencerData, rightMask);
  memory.Write8({kVgaSegment, static_cast<uint16_t>(first + n)}, colour);
}

void ModeX::ModeXFillTriangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3,
                              int16_t y3, uint16_t colour, uint16_t pageOffset) {
  std::array<Corner, 3> c{{{x1, y1}, {x2, y2}, {x3, y3}}};
  // By row, corners on the same row in the order given: an insertion sort of
  // three is stable (and needs no buffer, as std::stable_sort does).
  if (c[1].y < c[0].y) std::swap(c[0], c[1]);
  if (c[2].y < c[1].y) {
    std::swap(c[1], c[2]);
    if (c[1].y < c[0].y) std::swap(c[0], c[1]);
  }
  Corner t = c[0], m = c[1];
  const Corner b = c[2];
  if (t.y == b.y) return;
  const bool flatTop = t.y == m.y;
  int32_t side = 0;  // > 0: the middle corner is on the right
  if (flatTop) {
    if (t.x > m.x) std::swap(t, m);
    if (t.x == m.x) return;
  }
  if (t.y > state_.ClipBottom || b.y < state_.ClipTop) return;
  if (!flatTop) {
    side =
        static_cast<int32_t>(int64_t{m.x - t.x} * (b.y - t.y) - int64_t{b.x - t.x} * (m.y - t.y));
    if (side == 0) return;
  }

  // Only the rows inside the clip window are produced.
  const int32_t firstRow = std::max<int32_t>(t.y + 1, state_.ClipTop);
  const int32_t lastRow = std::min<int32_t>(b.y, state_.ClipBottom);
  if (firstRow > lastRow) {
    // Nothing of it inside the clip window.
  } else if (flatTop) {
    Edge left(t, b), right(m, b);
    left.Seek(firstRow - t.y - 1);
    right.Seek(firstRow - m.y - 1);
    for (int32_t y = firstRow; y <= lastRow; ++y) {
      rows_[y - firstRow] = {static_cast<int16_t>(left.Step()), static_cast<int16_t>(right.Step())};
    }
  } else {
    Edge longEdge(t, b);
    longEdge.Seek(firstRow - t.y - 1);
    // The short side: top to middle, then middle to bottom.
    Edge upper(t, m);
    std::optional<Edge> lower;
    if (m.y < b.y) lower.emplace(m, b);
    if (firstRow <= m.y) {
      upper.Seek(firstRow - t.y - 1);
      if (lower) lower->Seek(0);
    } else {
      lower->Seek(firstRow - m.y - 1);
    }
    auto row = [&](int32_t y, int32_t shortColumn) {
      const int32_t longColumn = longEdge.Step();
      const int32_t l = side > 0 ? longColumn : shortColumn;
      const int32_t r = side > 0 ? shortColumn : longColumn;
      rows_[y - firstRow] = {static_cast<int16_t>(l), static_cast<int16_t>(r)};
    };
    // The rows down to the middle corner, then the rest: a loop each.
    int32_t y = firstRow;
    for (; y <= std::min(lastRow, m.y); ++y) row(y, upper.Step());
    for (; y <= lastRow; ++y) row(y, lower->Step());
  }

  pc_.Out(kSequencer, kMapMaskIndex);
  for (int32_t y = lastRow; y >= firstRow; --y) {
    const auto [l, r] = rows_[y - firstRow];
    if (l < r) {
      ModeXFillSpan(l, static_cast<int16_t>(r + 1), static_cast<uint16_t>(y),
                    static_cast<uint8_t>(colour), pageOffset);
    }
  }
}

}  // namespace kalvero::runtime
