#pragma once
#include <cstdint>

namespace kalvero {
class Machine;
}

namespace kalvero::setup {

// Whole scan-and-character codes as BIOS keyboard service 00h returns them.
inline constexpr uint16_t kKeyDown = 0x5000;
inline constexpr uint16_t kKeyUp = 0x4800;
inline constexpr uint16_t kKeyEnter = 0x1C0D;
inline constexpr uint16_t kKeyEscape = 0x011B;

// The keyboard through the BIOS buffer: a key waits while its head and tail
// pointers differ.
class SetupKeyboard {
 public:
  explicit SetupKeyboard(Machine& pc) : pc_(pc) {}

  // Drops the keys typed before the setup started.
  void EmptyKeyboardBuffer();
  bool KeyWaiting();
  // Waits for a key and takes it from the buffer.
  uint16_t ReadKey();

 private:
  Machine& pc_;
};

}  // namespace kalvero::setup
