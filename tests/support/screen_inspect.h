/*
 * Reads pixels and palette entries straight from the emulated VGA's state, for tests that check
 * what a program drew. The start address plays no part, so pixels count from offset 0 of the
 * planes.
 */
#pragma once
#include <cstdint>
#include <ostream>
#include <set>
#include <utility>

#include "platform/machine.h"

namespace kalvero::testing {

struct Rgb {
  uint8_t red = 0, green = 0, blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    // int{} makes the bytes print as numbers, not characters.
    return os << '(' << int{c.red} << ", " << int{c.green} << ", " << int{c.blue} << ')';
  }
};

// Mode 13h pixel as the planes hold it (chain-4: plane a & 3, offset a & FFFCh).
inline uint8_t Pixel(Machine& pc, int x, int y) {
  // (5, 1) is address 325: plane 1, offset 324. The largest, 63999, fits 16 bits.
  const auto a = static_cast<uint16_t>(y * 320 + x);
  return pc.vga().plane(a & 3, static_cast<uint16_t>(a & 0xFFFC));
}

inline std::set<std::pair<int, int>> PixelsOfColour(Machine& pc, uint8_t colour) {
  std::set<std::pair<int, int>> found;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (Pixel(pc, x, y) == colour) found.insert({x, y});
    }
  }
  return found;
}

inline Rgb DacEntry(Machine& pc, int index) {
  const auto& dac = pc.vga().dac();
  // Three bytes an entry: entry 2 is bytes 6 to 8.
  return {dac[3 * index], dac[3 * index + 1], dac[3 * index + 2]};
}

inline Rgb EntryOf(const std::array<uint8_t, 768>& dac, int index) {
  return {dac[3 * index], dac[3 * index + 1], dac[3 * index + 2]};
}

}  // namespace kalvero::testing
