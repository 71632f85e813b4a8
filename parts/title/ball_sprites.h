#pragma once
#include <array>
#include <cstdint>

namespace kalvero::parts::title {

// The dot logo's shaded balls, row after row; 0 is transparent.
template <int N>
struct BallSprite {
  static constexpr uint16_t kSize = N;
  std::array<uint8_t, N * N> pixels;
};

extern const BallSprite<9> kNearBall;    // -134 <= Z <= -95
extern const BallSprite<7> kMiddleBall;  // -173 <= Z <= -135, and the scatter
extern const BallSprite<5> kFarBall;     // -210 <= Z <= -174

}  // namespace kalvero::parts::title
