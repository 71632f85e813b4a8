#pragma once
#include <cstdint>

#include "parts/tunnel/tunnel_rings.h"

namespace kalvero::runtime {
class ModeX;
}

namespace kalvero::parts::tunnel {

inline constexpr uint8_t kFarBandColour = 47;
inline constexpr uint8_t kOutsideColour = 38;

// Puts point k on the screen: x into 0..319, y into 0..199; the stored point changes.
void ClampRingPoint(TunnelRings& rings, int k);
// The nine bands between the rings, far to near in colours 47 down to 39,
// then the outside of the near ring in colour 38, into the page at drawPage.
// Clamps the near ring's points on the way.
void DrawTunnel(runtime::ModeX& modex, TunnelRings& rings, uint16_t drawPage);

}  // namespace kalvero::parts::tunnel
