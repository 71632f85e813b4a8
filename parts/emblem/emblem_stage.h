#pragma once
#include <array>
#include <cstdint>

#include "parts/emblem/emblem_model.h"
#include "runtime/geometry/geometry.h"

namespace kalvero {
class Machine;
}

namespace kalvero::runtime {
class ModeX;
class PlanarPages;
}  // namespace kalvero::runtime

namespace kalvero::parts::emblem {

// The two unchained pages.
inline constexpr uint16_t kFirstPage = 0;
inline constexpr uint16_t kSecondPage = 16000;
// Where the emblem's colours start; lower values are the picture's.
inline constexpr uint8_t kBaseColour = 158;

// Unchained 320 x 200 with two pages, each fill kept to the page it draws:
// a burst piece pulled back to y = 200 would otherwise fill row 200 of page
// 0, which is row 0 of the page on display.
void SetEmblemScreenMode(runtime::ModeX& modeX);

// A point after RotatePoint, and after ProjectPoint.
struct RotatedPoint {
  int16_t x = 0, y = 0, z = 0;
};
struct ScreenPoint {
  int16_t x = 0, y = 0;
};

// What the scenes and the bursts share: the modules they draw with, the
// emblem's pose, the page being drawn and the background in plane order.
struct EmblemStage {
  EmblemStage(Machine& machine, runtime::Geometry& geometryModule, runtime::ModeX& modeXModule,
              runtime::PlanarPages& pageModule)
      : pc(machine), geometry(geometryModule), modeX(modeXModule), pages(pageModule) {}

  // 0 becomes 16000, 16000 becomes 0.
  void FlipDrawPage() { drawPage = drawPage == kFirstPage ? kSecondPage : kFirstPage; }

  Machine& pc;
  runtime::Geometry& geometry;
  runtime::ModeX& modeX;
  runtime::PlanarPages& pages;
  // As stored; the main flow moves it to tz -500 before the first scene.
  runtime::ObjectPose pose{0, 0, 0, 0, 0, -250};
  uint16_t drawPage = kFirstPage;
  uint16_t planarBackground = 0;  // segment of the plane-ordered picture
};

}  // namespace kalvero::parts::emblem
