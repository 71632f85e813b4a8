#pragma once
#include <cstdint>

#include "platform/ports.h"

namespace kalvero {
class Machine;
}

namespace kalvero::runtime {

// Mode 13h drawing straight into A000h, DAC entry access, mode set and
// restore, and the vertical retrace wait.  Drawing does no clipping; offsets
// are 16-bit, so a stray coordinate stays inside the video segment.
class Video {
 public:
  static constexpr uint16_t kVideoSegment = ports::kVgaSegment;
  static constexpr int16_t kWidth = 320;
  static constexpr int16_t kHeight = 200;

  explicit Video(Machine& pc) : pc_(pc) {}

  // Keeps the current BIOS mode in SavedMode, then sets mode 13h.
  void SetMode13();
  void RestoreMode();
  // Returns at the start of a vertical retrace; during one, at the next.
  void WaitRetrace();
  void SetDacEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
  void GetDacEntry(uint8_t index, uint8_t& red, uint8_t& green, uint8_t& blue);
  void PutPixel(int16_t x, int16_t y, uint8_t colour);
  void DrawHLine(int16_t x1, int16_t x2, int16_t y, uint8_t colour);
  void DrawVLine(int16_t x, int16_t y1, int16_t y2, uint8_t colour);
  // Both ends included; a line with an end outside the screen is not drawn at all.
  void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);

  uint8_t SavedMode() const { return savedMode_; }

 private:
  Machine& pc_;
  uint8_t savedMode_ = 0;
};

}  // namespace kalvero::runtime
