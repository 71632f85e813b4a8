#pragma once
#include <array>
#include <cstdint>

#include "platform/memory.h"

namespace kalvero::parts::plasma {

inline constexpr int kPatternWidth = 320;
inline constexpr int kPatternHeight = 200;
inline constexpr uint16_t kPatternBytes = 64000;
// The block is larger than the pattern; only the first 64000 bytes are used.
inline constexpr uint16_t kPatternBlockBytes = 65500;

// 256 * sin(i degrees) rounded, i = 0..450, so a cosine of 0..360 degrees
// needs no wrap.
const std::array<int16_t, 451>& PlasmaSineTable();
// i * i for i = 0..400, the root search's table.
const std::array<uint32_t, 401>& SquareTable();

// For a >= 0.
int16_t PlasmaSin(int16_t a);
// For 0 <= a <= 360.
int16_t PlasmaCos(int16_t a);

// floor(sqrt(v)) by bisection over SquareTable, for v below 400 * 400.
int16_t SquareRoot(uint32_t v);

// The pattern byte at (x, y): rings around the top left corner plus waves
// across the columns.
uint8_t PlasmaPatternValue(int16_t x, int16_t y);

// Fills bytes 0..63999 of the pattern's segment, row after row.
void BuildPlasmaPattern(SegmentView pattern);

}  // namespace kalvero::parts::plasma
