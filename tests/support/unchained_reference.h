#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/machine.h"
#include "platform/vga.h"

namespace kalvero::testing {

// VGA memory of the 320-pixel-wide unchained mode as the parts' pictures see
// it: four 64 KiB planes, pixel (x, y) of the page at byte offset P in plane
// x mod 4 at P + 80 y + x div 4.
struct UnchainedMemory {
  static constexpr int kWidth = 320;
  static constexpr int kRowBytes = 80;
  static constexpr int kClipBottom = 65535 / kRowBytes;  // 819

  std::array<std::vector<uint8_t>, 4> planes{
      std::vector<uint8_t>(65536), std::vector<uint8_t>(65536), std::vector<uint8_t>(65536),
      std::vector<uint8_t>(65536)};

  uint8_t& At(uint16_t page, int x, int y) {
    return planes[static_cast<size_t>(x & 3)][static_cast<uint16_t>(page + y * kRowBytes + x / 4)];
  }
  void Fill(uint8_t colour) {
    for (auto& p : planes) std::fill(p.begin(), p.end(), colour);
  }

  // The triangle rule of the unchained fill, row by row: every edge's column
  // on row ya + k is xa + ceil(k (xe - xa) / (ye - ya)); the top row is left
  // out, the bottom row drawn; a row is drawn from the left column to the
  // right one, both included, only when left < right; columns are cut to
  // 0..319, rows to 0..819.
  void Triangle(int x1, int y1, int x2, int y2, int x3, int y3, uint8_t colour, uint16_t page) {
    std::array<std::pair<int, int>, 3> c{{{x1, y1}, {x2, y2}, {x3, y3}}};
    std::stable_sort(c.begin(), c.end(), [](auto a, auto b) { return a.second < b.second; });
    auto [t, m, b] = c;
    if (t.second == b.second) return;
    const bool flatTop = t.second == m.second;
    if (flatTop && t.first > m.first) std::swap(t, m);
    if (flatTop && t.first == m.first) return;
    const int64_t side = int64_t{m.first - t.first} * (b.second - t.second) -
                         int64_t{b.first - t.first} * (m.second - t.second);
    if (!flatTop && side == 0) return;
    auto column = [](std::pair<int, int> a, std::pair<int, int> e, int y) {
      const int64_t num = int64_t{y - a.second} * (e.first - a.first);
      const int64_t den = e.second - a.second;
      int64_t q = num / den;
      if (q * den < num) ++q;
      return a.first + static_cast<int>(q);
    };
    for (int y = t.second + 1; y <= b.second; ++y) {
      if (y < 0 || y > kClipBottom) continue;
      int l, r;
      if (flatTop) {
        l = column(t, b, y);
        r = column(m, b, y);
      } else {
        const int longColumn = column(t, b, y);
        const int shortColumn = y <= m.second ? column(t, m, y) : column(m, b, y);
        l = side > 0 ? longColumn : shortColumn;
        r = side > 0 ? shortColumn : longColumn;
      }
      if (l >= r) continue;
      for (int x = std::max(l, 0); x <= std::min(r, kWidth - 1); ++x) At(page, x, y) = colour;
    }
  }

  // The 200 rows of the page at `page`, row after row.
  std::vector<uint8_t> Page(uint16_t page) {
    std::vector<uint8_t> out(kWidth * 200);
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < kWidth; ++x) out[static_cast<size_t>(y * kWidth + x)] = At(page, x, y);
    }
    return out;
  }
};

// The machine's VGA memory in the same form.
inline UnchainedMemory ReadUnchainedMemory(Machine& pc) {
  UnchainedMemory memory;
  for (int p = 0; p < 4; ++p) {
    for (uint32_t off = 0; off < 65536; ++off) {
      memory.planes[static_cast<size_t>(p)][off] = pc.vga().plane(p, static_cast<uint16_t>(off));
    }
  }
  return memory;
}

}  // namespace kalvero::testing
