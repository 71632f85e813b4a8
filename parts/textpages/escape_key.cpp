/*
 * Takes over the keyboard interrupt while text pages run and reduces it to one flag for Escape.
 * The constructor registers the handler, Install points the vector at it, and Remove or the
 * destructor restores the saved vector.
 */
#include "parts/textpages/escape_key.h"

#include "platform/machine.h"
#include "platform/ports.h"

namespace kalvero::parts::textpages {

namespace {
using namespace ports;
constexpr uint8_t kKeyboardVector = 0x09;
constexpr uint8_t kEscapeScanCode = 0x01;
}  // namespace

EscapeKey::EscapeKey(Machine& pc) : pc_(pc) {
  handler_ = pc_.RegisterCallback(
      "text pages INT 09h", [this](Registers&, std::span<const uint16_t>) { EscapeKeyHandler(); });
}

EscapeKey::~EscapeKey() {
  // The vector must go back before the callback is unregistered, or a key press could reach a
  // handler that no longer exists.
  Remove();
  pc_.UnregisterCallback(handler_);
}

void EscapeKey::Install() {
  // A second Install would save this handler as the previous one, and Remove could then not
  // restore the real vector.
  if (installed_) return;
  SavedKeyboardVector = pc_.GetVector(kKeyboardVector);
  pc_.SetVector(kKeyboardVector, handler_);
  installed_ = true;
}

void EscapeKey::Remove() {
  if (!installed_) return;
  pc_.SetVector(kKeyboardVector, SavedKeyboardVector);
  installed_ = false;
}

void EscapeKey::EscapeKeyHandler() {
  EscapePressed = 0;
  const uint8_t scan = pc_.In(kKeyboardData);
  const uint8_t control = pc_.In(kKeyboardControl);
  // The acknowledge bit is set and then put back as it was, which lets the keyboard send its next
  // code.
  pc_.Out(kKeyboardControl, static_cast<uint8_t>(control | kKeyboardAcknowledge));
  pc_.Out(kKeyboardControl, control);
  // Masking out the release bit makes press (01h) and release (81h) look the same.
  if ((scan & static_cast<uint8_t>(~kKeyReleased)) == kEscapeScanCode) EscapePressed = 1;
  // The previous handler is not called: no key reaches the BIOS.
  pc_.Out(kPicCommand, kEndOfInterrupt);
}

}  // namespace kalvero::parts::textpages
