// The DAC contents the BIOS loads on a mode set.
#include <cstddef>

#include "platform/vga.h"

namespace kalvero {
namespace {

struct Rgb {
  uint8_t r, g, b;
};

// The 16 CGA colours, with brown's half-intensity green.
constexpr Rgb kCgaColours[16] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};

constexpr uint8_t kGreyRamp[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};

// One hue wheel runs between a floor and a peak in five levels.  Three
// intensities (peak 63, 28, 16), each at three saturations (floor rising).
constexpr uint8_t kWheelLevels[9][5] = {
    {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
};

// 24 steps round the colour circle from blue: red rises, blue falls, green
// rises, red falls, blue rises, green falls.  Each entry gives the level (0-4)
// of red, green and blue.
constexpr uint8_t kWheelSteps[24][3] = {
    {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
    {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
    {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4},
};

void Store(std::array<uint8_t, 768>& dac, size_t index, Rgb c) {
  dac[index * 3] = c.r;
  dac[index * 3 + 1] = c.g;
  dac[index * 3 + 2] = c.b;
}

}  // namespace

void Vga::LoadDefaultPalette256() {
  for (size_t i = 0; i < 16; ++i) Store(dac_, i, kCgaColours[i]);
  for (size_t i = 0; i < 16; ++i) Store(dac_, 16 + i, {kGreyRamp[i], kGreyRamp[i], kGreyRamp[i]});
  size_t index = 32;
  for (const auto& levels : kWheelLevels) {
    for (const auto& step : kWheelSteps) {
      Store(dac_, index++, {levels[step[0]], levels[step[1]], levels[step[2]]});
    }
  }
  // 248-255 keep what they held.
}

void Vga::LoadEgaPalette() {
  // EGA colour number: bits 2, 1, 0 = red, green, blue at two thirds; bits 5, 4,
  // 3 = red, green, blue at one third.
  for (size_t i = 0; i < 64; ++i) {
    auto component = [i](int hi, int lo) {
      return static_cast<uint8_t>(((i >> hi) & 1) * 42 + ((i >> lo) & 1) * 21);
    };
    Store(dac_, i, {component(2, 5), component(1, 4), component(0, 3)});
  }
}

}  // namespace kalvero
