#pragma once
#include <cstdint>

#include "parts/title/star_tunnel.h"
#include "runtime/screen/palette_fades.h"
#include "runtime/screen/picture_loader.h"

namespace kalvero {
class Machine;
}

namespace kalvero::runtime {
class Geometry;
class PlayerLink;
class RandomGenerator;
}  // namespace kalvero::runtime

namespace kalvero::parts::title {

// The two lower scroll pages in the data container (offset high, low; length).
inline constexpr uint16_t kCathedralOffsetHigh = 5;
inline constexpr uint16_t kCathedralOffsetLow = 61856;  // 5 x 65536 + 61856 = 389536
inline constexpr uint16_t kCathedralLength = 21873;
inline constexpr uint16_t kSpireOffsetHigh = 5;
inline constexpr uint16_t kSpireOffsetLow = 56520;  // 5 x 65536 + 56520 = 384200
inline constexpr uint16_t kSpireLength = 5464;

// Where the three pictures stand in every plane: logo, spire top, cathedral.
inline constexpr uint16_t kLogoPage = 0;
inline constexpr uint16_t kSpirePage = 16000;
inline constexpr uint16_t kCathedralPage = 32000;
// Two rows a frame.
inline constexpr uint16_t kScrollStep = 160;
inline constexpr int kSwingTurns = 5;
// The logo's colours 9..13 move up by this, into the cathedral palette's copy.
inline constexpr uint8_t kLogoFirstColour = 9;
inline constexpr uint8_t kLogoLastColour = 13;
inline constexpr uint8_t kLogoColourShift = 144;

// The title part's third effect: the three pictures stacked in the unchained
// layout, the view scrolling down from the logo to the spire and then
// swinging between spire and cathedral with the star tunnel over them.
// Leaves the unchained layout set for the closing scroller.
class UnchainedScroll {
 public:
  UnchainedScroll(Machine& pc, runtime::Geometry& geometry, runtime::RandomGenerator& random,
                  runtime::PlayerLink& link);

  // Start-up step: the particles and the first drift direction.
  void InitTunnelStars() { tunnel_.TunnelStartUp(); }
  // bufferA holds the title logo; it is used as the loading buffer afterwards.
  void Run(uint16_t bufferASegment);

  StarTunnel& tunnel() { return tunnel_; }

 private:
  void LoadPages(uint16_t bufferASegment);
  // Shows `start` from the next frame: written outside the retrace, then
  // waits until the retrace has latched it.
  void ShowStart(uint16_t start);
  void ScrollDown(uint16_t& start, uint16_t step);
  void SwingWithStars(uint16_t& start, uint16_t step);

  Machine& pc_;
  runtime::PlayerLink& link_;
  runtime::PictureLoader pictures_;
  runtime::PaletteFades fades_;
  StarTunnel tunnel_;
};

}  // namespace kalvero::parts::title
