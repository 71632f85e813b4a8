#pragma once
#include <cstdint>

namespace kalvero {
class Machine;
}

namespace kalvero::runtime {

// Page operations for a program that draws into two unchained 320 x 200 pages
// and erases from a picture kept in plane order in ordinary memory: four
// 16000-byte blocks, block p holding the pixels with x mod 4 = p.
class PlanarPages {
 public:
  static constexpr uint16_t kPlaneBytes = 16000;
  static constexpr uint16_t kRowBytes = 80;

  explicit PlanarPages(Machine& pc) : pc_(pc) {}

  // CRTC start address, high byte then low byte.
  void SetDisplayStart(uint16_t pageOffset);
  bool InVerticalRetrace();
  // Returns as a blanking interval begins.
  void WaitBlankStart();
  // Linear 320 x 200 picture at sourceSegment:0 into plane order at destinationSegment:0.
  void LinearToPlanar(uint16_t sourceSegment, uint16_t destinationSegment);
  // The whole plane-ordered picture into the page at pageOffset.
  void CopyPlanarToPage(uint16_t sourceSegment, uint16_t pageOffset);
  // The part of the plane-ordered picture under a rectangle into the page,
  // widened on the right to whole 4-pixel columns and one more.
  void RestoreRectangle(uint16_t minX, uint16_t maxX, uint16_t minY, uint16_t maxY,
                        uint16_t sourceSegment, uint16_t pageOffset);

 private:
  void SelectPlane(int plane);
  Machine& pc_;
};

}  // namespace kalvero::runtime
