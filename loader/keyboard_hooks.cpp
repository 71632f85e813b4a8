/*
 * Replaces the keyboard interrupt vectors for the lifetime of one object. The constructor saves
 * the old vectors before installing its callbacks, and the destructor puts them back; in between,
 * KeyboardHandler reports Escape through the caller's flag.
 */
#include "loader/keyboard_hooks.h"

#include "platform/machine.h"
#include "platform/ports.h"

namespace kalvero::loader {

using namespace ports;

namespace {
constexpr uint8_t kKeyboardVector = 0x09;
constexpr uint8_t kBiosKeyboardVector = 0x16;
}  // namespace

KeyboardHooks::KeyboardHooks(Machine& pc, uint8_t& stopFlag)
    : pc_(pc),
      stopFlag_(stopFlag),
      savedInt09_(pc.GetVector(kKeyboardVector)),
      savedInt16_(pc.GetVector(kBiosKeyboardVector)) {
  keyboardHandler_ = pc_.RegisterCallback(
      "KeyboardHandler", [this](Registers&, std::span<const uint16_t>) { KeyboardHandler(); });
  // Every register and flag stays as the caller had it.
  biosKeyboardHandler_ =
      pc_.RegisterCallback("BiosKeyboardHandler", [](Registers&, std::span<const uint16_t>) {});
  pc_.SetVector(kKeyboardVector, keyboardHandler_);
  pc_.SetVector(kBiosKeyboardVector, biosKeyboardHandler_);
}

KeyboardHooks::~KeyboardHooks() {
  // The vectors go back first, so neither points at a callback that is already unregistered.
  pc_.SetVector(kKeyboardVector, savedInt09_);
  pc_.SetVector(kBiosKeyboardVector, savedInt16_);
  pc_.UnregisterCallback(keyboardHandler_);
  pc_.UnregisterCallback(biosKeyboardHandler_);
}

void KeyboardHooks::KeyboardHandler() {
  // The previous handler is never called, so no key reaches the BIOS buffer.
  const uint8_t scanCode = pc_.In(kKeyboardData);
  // The flag is only ever set here; clearing it before a run is the caller's job.
  if (scanCode == kEscapeMakeCode) stopFlag_ = 1;
  const uint8_t control = pc_.In(kKeyboardControl);
  // Raising the acknowledge bit and then restoring the old value tells the keyboard its byte was
  // taken.
  pc_.Out(kKeyboardControl, static_cast<uint8_t>(control | kKeyboardAcknowledge));
  pc_.Out(kKeyboardControl, control);
  pc_.Out(kPicCommand, kEndOfInterrupt);
}

}  // namespace kalvero::loader
