#pragma once
#include <compare>
#include <cstdint>

namespace kalvero {

// A real-mode far pointer, segment:offset.
struct FarPtr {
  uint16_t seg = 0;
  uint16_t off = 0;

  constexpr uint32_t Linear() const { return uint32_t{seg} * 16u + off; }
  // Offset arithmetic wraps inside the segment, as it does in real mode.
  constexpr FarPtr operator+(int delta) const { return {seg, static_cast<uint16_t>(off + delta)}; }
  friend constexpr auto operator<=>(const FarPtr&, const FarPtr&) = default;
};

}  // namespace kalvero
