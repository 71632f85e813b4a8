#pragma once
#include <cstdint>

#include "platform/farptr.h"

namespace kalvero {
class Machine;
}

namespace kalvero::loader {

// Keeps the keyboard silent while the show runs: INT 09h takes every key off
// the controller without passing it to the BIOS, INT 16h returns at once.
// The hooks stay in place for the programs started meanwhile and are undone
// when this object goes, on every way out.
class KeyboardHooks {
 public:
  static constexpr uint8_t kEscapeMakeCode = 0x01;

  // KeyboardHandler sets stopFlag when it sees the Escape key pressed.
  KeyboardHooks(Machine& pc, uint8_t& stopFlag);
  ~KeyboardHooks();
  KeyboardHooks(const KeyboardHooks&) = delete;
  KeyboardHooks& operator=(const KeyboardHooks&) = delete;

 private:
  void KeyboardHandler();

  Machine& pc_;
  uint8_t& stopFlag_;
  FarPtr savedInt09_;
  FarPtr savedInt16_;
  FarPtr keyboardHandler_;
  FarPtr biosKeyboardHandler_;
};

}  // namespace kalvero::loader
