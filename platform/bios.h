#pragma once
#include <bitset>
#include <cstdint>

#include "platform/farptr.h"
#include "platform/registers.h"

namespace kalvero {

class Machine;

// The BIOS handlers the programs rely on, installed in the vector table at
// power-on: INT 08h (tick count, INT 1Ch, EOI), INT 09h (scan codes into the
// keyboard buffer), INT 10h (00h-03h, 0Fh, 1012h), INT 16h (00h, 01h), INT 1Ch.
class Bios {
 public:
  // BIOS data area.
  static constexpr FarPtr kKeyboardHead{0x0040, 0x001A};
  static constexpr FarPtr kKeyboardTail{0x0040, 0x001C};
  static constexpr uint16_t kKeyboardBufferStart = 0x001E;
  static constexpr uint16_t kKeyboardBufferEnd = 0x003E;
  static constexpr FarPtr kMotorCount{0x0040, 0x0040};
  static constexpr FarPtr kVideoMode{0x0040, 0x0049};
  static constexpr FarPtr kColumns{0x0040, 0x004A};
  static constexpr FarPtr kCursorPos{0x0040, 0x0050};    // page 0: column, row
  static constexpr FarPtr kCursorShape{0x0040, 0x0060};  // last line, first line
  static constexpr FarPtr kTickCount{0x0040, 0x006C};
  static constexpr FarPtr kMidnight{0x0040, 0x0070};
  static constexpr uint32_t kTicksPerDay = 0x1800B0;

  explicit Bios(Machine& machine);
  void Install();

  void Int08(Registers& r);
  void Int09(Registers& r);
  void Int10(Registers& r);
  void Int16(Registers& r);

  // Buffer word of a scan code (set 1 make code), 0 when the key stores nothing.
  static uint16_t KeyWord(uint8_t scan, bool extended, bool shift);

  uint8_t cursorRow() const;
  uint8_t cursorColumn() const;

 private:
  bool PushKey(uint16_t word);
  void SetCrtc(uint8_t index, uint8_t value);
  Machine& machine_;
  bool extendedPrefix_ = false;
  bool shiftDown_ = false;
  std::bitset<128> reportedModes_;
};

}  // namespace kalvero
