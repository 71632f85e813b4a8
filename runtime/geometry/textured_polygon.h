#pragma once
#include <array>
#include <cstdint>
#include <span>

namespace kalvero {
class Machine;
}

namespace kalvero::runtime {

struct PolygonVertex {
  int16_t x = 0;
  int16_t y = 0;
};

// Fills a convex polygon on a linear 320 x 200 surface with texels of a
// 320-pitch picture, interpolating the texture points linearly down the edges
// and across each row.  Only rows 1..199 are drawn.  From the top corner,
// ascending corner numbers must run down the left side.
class TexturedPolygonFill {
 public:
  static constexpr int kMaxCorners = 255;
  static constexpr uint16_t kPitch = 320;
  static constexpr uint16_t kSurfaceBytes = 64000;

  explicit TexturedPolygonFill(Machine& pc) : pc_(pc) {}

  // Stores the texels.  Rows are clipped to x 0..319.  The lists hold corners
  // 1..n at indices 0..n-1; corners beyond the shorter list are not used.
  // textureWidth is 320 by contract and not otherwise used.
  void DrawTexturedPolygon(uint16_t destinationSegment, uint8_t n,
                           std::span<const PolygonVertex> screen,
                           std::span<const PolygonVertex> texture, uint16_t textureSegment,
                           uint16_t textureWidth);
  // Adds each texel to the pixel already there, modulo 256.  Rows stop at
  // x = 319 and are not clipped on the left.
  void AddTexturedPolygon(uint16_t destinationSegment, uint8_t n,
                          std::span<const PolygonVertex> screen,
                          std::span<const PolygonVertex> texture, uint16_t textureSegment,
                          uint16_t textureWidth);

 private:
  enum class Variant { kStore, kAdd };

  // Error-term stepping of one coordinate along a segment.
  struct Stepper {
    uint16_t whole = 0;
    uint16_t threshold = 0;
    uint16_t error = 0;
    uint16_t increment = 0;
    bool grows = false;
    void Step(int16_t& value);
  };

  // One side of the polygon: edge A walks the corners in ascending number,
  // edge B in descending number.
  struct EdgeRecord {
    uint8_t previous = 0;
    uint8_t next = 0;
    PolygonVertex textureCurrent, textureStart, textureEnd;
    std::array<Stepper, 2> texture;  // x, y
    PolygonVertex screenCurrent, screenStart, screenEnd;
    Stepper screenX;
    bool majorAxisX = false;
  };

  void FillPolygon(Variant variant, uint16_t destinationSegment, uint8_t n,
                   std::span<const PolygonVertex> screen, std::span<const PolygonVertex> texture,
                   uint16_t textureSegment);
  void AdvanceEdge(EdgeRecord& edge, bool ascending);
  void StepEdge(EdgeRecord& edge, bool ascending);
  void StoreRow(int16_t y, uint16_t destinationSegment, uint16_t textureSegment);
  void AddRow(int16_t y, uint16_t destinationSegment, uint16_t textureSegment);

  Machine& pc_;
  // Corners numbered from 1, copied at each call.
  std::array<PolygonVertex, kMaxCorners + 1> screen_{};
  std::array<PolygonVertex, kMaxCorners + 1> texture_{};
  uint8_t corners_ = 0;
  uint8_t topCorner_ = 0;
  uint8_t bottomCorner_ = 0;
  EdgeRecord edgeA_;
  EdgeRecord edgeB_;
};

}  // namespace kalvero::runtime
