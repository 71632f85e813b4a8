/*
 * Computes the moving picture of the plasma by adding four 160 x 100 windows that slide over one
 * 320 x 200 pattern. Eight angles, advanced at different speeds, give the windows their x and y
 * origins through sine and cosine. Each frame goes into the half of video memory that is not on
 * display, after which the two page fields change roles for the caller's flip.
 */
#include "parts/plasma/plasma_frame.h"

#include <array>

#include "parts/plasma/plasma_pattern.h"

namespace kalvero::parts::plasma {

int16_t WindowX(int16_t angle) {
  // The product stays within 16 bits: 256 * 80 = 20480, shifted down to 80, so the origin is at
  // most 160 and the window ends at column 319.
  return static_cast<int16_t>((static_cast<int16_t>(PlasmaSin(angle) * 80) >> 8) + 80);
}

int16_t WindowY(int16_t angle) {
  return static_cast<int16_t>((static_cast<int16_t>(PlasmaCos(angle) * 50) >> 8) + 50);
}

int16_t AdvanceAngle(int16_t angle, uint16_t speed) {
  // The sum wraps at 16 bits, so a speed of 65528 acts as -8: 5 becomes -3 and then 357. One
  // correction is enough for speeds of less than a full turn; 358 + 8 = 366 becomes 6.
  auto a = static_cast<int16_t>(angle + speed);
  if (a < 0) {
    a = static_cast<int16_t>(a + 360);
  } else if (a > 360) {
    a = static_cast<int16_t>(a - 360);
  }
  return a;
}

void PlasmaFrames::PlasmaSetup() {
  plasmaAngle = kInitialAngles;
  plasmaSpeed = kSpeeds;
  showStart = 0;
  drawPage = kHalfBytes;
}

void PlasmaFrames::DrawPlasmaFrame(const SegmentView& pattern, SegmentView& video) {
  for (size_t k = 0; k < plasmaAngle.size(); ++k)
    plasmaAngle[k] = AdvanceAngle(plasmaAngle[k], plasmaSpeed[k]);
  const auto& angle = plasmaAngle;
  auto windowStart = [](int16_t x, int16_t y) { return static_cast<uint16_t>(y * 320 + x); };
  // The angles have already advanced, so the first frame uses the initial angles plus one step.
  // The largest start is 100 * 320 + 160 = 32160, and the last byte read from there is 63999, the
  // end of the pattern.
  uint16_t w1 = windowStart(WindowX(angle[6]), WindowY(angle[3]));
  uint16_t w2 = windowStart(WindowX(angle[4]), WindowY(angle[1]));
  uint16_t w3 = windowStart(WindowX(angle[0]), WindowY(angle[5]));
  uint16_t w4 = windowStart(WindowX(angle[2]), WindowY(angle[7]));
  uint16_t out = drawPage;
  // With the pattern in plain memory its reads have no effect, so a row of
  // cells can be gathered first and written as one block: the same bytes.
  std::array<uint8_t, 2 * kCellColumns> row{};
  for (int r = 0; r < kCellRows; ++r) {
    if (pattern.direct()) {
      for (size_t c = 0; c < kCellColumns; ++c) {
        // The sum is meant modulo 256: 200 + 100 gives 44, an index into the cyclic palette.
        const auto v = static_cast<uint8_t>(pattern.Get(w1++) + pattern.Get(w2++) +
                                            pattern.Get(w3++) + pattern.Get(w4++));
        row[2 * c] = row[2 * c + 1] = v;
      }
      video.WriteBlock(out, row.data(), row.size());
      out = static_cast<uint16_t>(out + row.size());
    } else {
      for (int c = 0; c < kCellColumns; ++c) {
        const auto v = static_cast<uint8_t>(pattern.Get(w1++) + pattern.Get(w2++) +
                                            pattern.Get(w3++) + pattern.Get(w4++));
        // Both bytes are equal, so one word store paints the two pixels of a cell.
        video.Set16(out, static_cast<uint16_t>(v | (v << 8)));
        out = static_cast<uint16_t>(out + 2);
      }
    }
    // Sources skip the half row they did not read; the output rows are full.
    w1 = static_cast<uint16_t>(w1 + 160);
    // 160 bytes read plus 160 skipped make one pattern row of 320.
    w2 = static_cast<uint16_t>(w2 + 160);
    w3 = static_cast<uint16_t>(w3 + 160);
    w4 = static_cast<uint16_t>(w4 + 160);
  }
  if (drawPage == 0) {
    drawPage = kHalfBytes;
    showStart = 0;
  } else {
    drawPage = 0;
    // The start address counts groups of 4 bytes, so 8000 shows the half at 32000.
    showStart = kUpperHalfStart;
  }
}

}  // namespace kalvero::parts::plasma
