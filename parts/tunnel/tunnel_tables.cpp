/*
 * Fills the lookup tables that let the ring points be computed in integer arithmetic.
 */
#include "parts/tunnel/tunnel_tables.h"

#include <cmath>
#include <numbers>

namespace kalvero::parts::tunnel {

namespace {
// std::lround rounds halves away from zero.
int16_t Rounded(double value) {
  return static_cast<int16_t>(std::lround(value));
}
}  // namespace

void BuildTunnelTables(TunnelTables& tables) {
  for (int i = 0; i <= 255; ++i) {
    const double angle = i * std::numbers::pi / 128;
    tables.CentreXTable[static_cast<size_t>(i)] = Rounded(60 * std::cos(angle));
    tables.CentreYTable[static_cast<size_t>(i)] = Rounded(45 * std::sin(angle));
  }
  // The table runs past 360 because cosines are read 90 entries on: angle 340 reads entry 430.
  for (int i = 0; i <= 449; ++i) {
    tables.DegreeSine[static_cast<size_t>(i)] = Rounded(128 * std::sin(i * std::numbers::pi / 180));
  }
}

}  // namespace kalvero::parts::tunnel
