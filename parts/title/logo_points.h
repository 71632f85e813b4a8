#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace kalvero::parts::title {

inline constexpr size_t kLogoPointCount = 143;

// A model point of the dot logo; RotatePoint takes each word's low byte.
struct LogoPoint {
  int16_t x = 0, y = 0, z = 0;
};

// The group's name in dot capitals, column by column from the left, each
// column from the top: x on even values from -58, y on multiples of 4 from 12
// (the top row on screen) down to -8, z = 0.
const std::array<LogoPoint, kLogoPointCount>& LogoPoints();

}  // namespace kalvero::parts::title
