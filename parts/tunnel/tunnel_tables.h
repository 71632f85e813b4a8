#pragma once
#include <array>
#include <cstdint>

namespace kalvero::parts::tunnel {

// The trigonometry of the tunnel, built once at start-up and rounded to the
// nearest integer, halves away from zero.
struct TunnelTables {
  // 60 cos(i pi / 128): the centre path across.
  std::array<int16_t, 256> CentreXTable{};
  // 45 sin(i pi / 128): the centre path up and down.
  std::array<int16_t, 256> CentreYTable{};
  // 128 sin(i degrees), i = 0..449; entry i + 90 is 128 cos(i degrees).
  std::array<int16_t, 450> DegreeSine{};
};

void BuildTunnelTables(TunnelTables& tables);

}  // namespace kalvero::parts::tunnel
