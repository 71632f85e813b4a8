#pragma once
#include <array>
#include <cstdint>

#include "platform/memory.h"

namespace kalvero {
class Machine;
}

namespace kalvero::runtime {
class FrameTimer;
}

namespace kalvero::parts::landscape {

inline constexpr int kDepthRows = 56;
inline constexpr uint8_t kWaterLevel = 46;  // cells below 47 are drawn at this height
inline constexpr uint8_t kFirstRow = 200;   // ColumnTop at the start of a frame

// The height map seen from the camera, column by column, front to back: one
// bar of one colour per sample, hidden where nearer terrain already reached
// higher.  Draws into a 320 x 200 picture with a spare row below it.
class LandscapeRenderer {
 public:
  // heightMap and frameBuffer are 64 KiB segments: the map's cell index and
  // the picture's offsets are 16-bit.
  LandscapeRenderer(SegmentView heightMap, SegmentView frameBuffer)
      : heightMap_(heightMap), frameBuffer_(frameBuffer) {}

  // Sky bands, then the terrain seen from (x, y) at `altitude` above the
  // ground, looking along `heading` degrees.
  void DrawLandscape(int16_t x, int16_t y, int16_t heading, uint8_t altitude);
  // DrawLandscape, the picture copied to A000:0000, then WaitFrame.
  void RenderLandscape(Machine& pc, runtime::FrameTimer& timer, int16_t x, int16_t y,
                       int16_t heading, uint8_t altitude);

  // Cell index of sample u of depth row d (direction values a, b).
  static uint16_t SampleCell(int16_t x, int16_t y, int16_t d, int16_t u, int16_t a, int16_t b);

  const std::array<uint8_t, 321>& ColumnTop() const { return columnTop_; }

 private:
  void DrawSky();
  void DrawBar(int16_t sx, int16_t width, int16_t sy, uint8_t colour);

  SegmentView heightMap_;
  SegmentView frameBuffer_;
  std::array<uint8_t, 321> columnTop_{};
};

}  // namespace kalvero::parts::landscape
