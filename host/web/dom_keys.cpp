/*
 * Finds the scan code that the virtual PC's keyboard gives for a browser key, going by the key's
 * position name. A constant table holds the pairs and one function searches it from the top, so
 * nothing is kept between calls. PageSession::Key queues what is found for the machine; when
 * nothing is found it returns false, kalvero_key returns 0, and the page leaves the key to the
 * browser.
 */
#include "host/web/dom_keys.h"

#include <array>

namespace kalvero::host {

namespace {

// The name is a view of a string literal, which lives as long as the program, so a row owns
// nothing and the table can be built at compile time. The inner braces of each row fill PcKey by
// position: the code, then the extended flag.
struct Mapping {
  std::string_view code;
  PcKey pc;
};

// The array takes its length from the rows, so adding one needs no count changed. A code alone
// does not identify a key: Enter and NumpadEnter are both 0x1C and Numpad8 and ArrowUp both 0x48,
// and only the flag tells them apart.
constexpr std::array kMappings = {
    Mapping{"Escape", {0x01, false}},
    Mapping{"Digit1", {0x02, false}},
    Mapping{"Digit2", {0x03, false}},
    Mapping{"Digit3", {0x04, false}},
    Mapping{"Digit4", {0x05, false}},
    Mapping{"Digit5", {0x06, false}},
    Mapping{"Digit6", {0x07, false}},
    Mapping{"Digit7", {0x08, false}},
    Mapping{"Digit8", {0x09, false}},
    Mapping{"Digit9", {0x0A, false}},
    Mapping{"Digit0", {0x0B, false}},
    Mapping{"Minus", {0x0C, false}},
    Mapping{"Equal", {0x0D, false}},
    Mapping{"Backspace", {0x0E, false}},
    Mapping{"Tab", {0x0F, false}},
    Mapping{"KeyQ", {0x10, false}},
    Mapping{"KeyW", {0x11, false}},
    Mapping{"KeyE", {0x12, false}},
    Mapping{"KeyR", {0x13, false}},
    Mapping{"KeyT", {0x14, false}},
    Mapping{"KeyY", {0x15, false}},
    Mapping{"KeyU", {0x16, false}},
    Mapping{"KeyI", {0x17, false}},
    Mapping{"KeyO", {0x18, false}},
    Mapping{"KeyP", {0x19, false}},
    Mapping{"BracketLeft", {0x1A, false}},
    Mapping{"BracketRight", {0x1B, false}},
    Mapping{"Enter", {0x1C, false}},
    Mapping{"ControlLeft", {0x1D, false}},
    Mapping{"KeyA", {0x1E, false}},
    Mapping{"KeyS", {0x1F, false}},
    Mapping{"KeyD", {0x20, false}},
    Mapping{"KeyF", {0x21, false}},
    Mapping{"KeyG", {0x22, false}},
    Mapping{"KeyH", {0x23, false}},
    Mapping{"KeyJ", {0x24, false}},
    Mapping{"KeyK", {0x25, false}},
    Mapping{"KeyL", {0x26, false}},
    Mapping{"Semicolon", {0x27, false}},
    Mapping{"Quote", {0x28, false}},
    Mapping{"Backquote", {0x29, false}},
    Mapping{"ShiftLeft", {0x2A, false}},
    Mapping{"Backslash", {0x2B, false}},
    Mapping{"KeyZ", {0x2C, false}},
    Mapping{"KeyX", {0x2D, false}},
    Mapping{"KeyC", {0x2E, false}},
    Mapping{"KeyV", {0x2F, false}},
    Mapping{"KeyB", {0x30, false}},
    Mapping{"KeyN", {0x31, false}},
    Mapping{"KeyM", {0x32, false}},
    Mapping{"Comma", {0x33, false}},
    Mapping{"Period", {0x34, false}},
    Mapping{"Slash", {0x35, false}},
    Mapping{"ShiftRight", {0x36, false}},
    Mapping{"NumpadMultiply", {0x37, false}},
    Mapping{"AltLeft", {0x38, false}},
    Mapping{"Space", {0x39, false}},
    Mapping{"CapsLock", {0x3A, false}},
    Mapping{"F1", {0x3B, false}},
    Mapping{"F2", {0x3C, false}},
    Mapping{"F3", {0x3D, false}},
    Mapping{"F4", {0x3E, false}},
    Mapping{"F5", {0x3F, false}},
    Mapping{"F6", {0x40, false}},
    Mapping{"F7", {0x41, false}},
    Mapping{"F8", {0x42, false}},
    Mapping{"F9", {0x43, false}},
    Mapping{"F10", {0x44, false}},
    Mapping{"NumLock", {0x45, false}},
    Mapping{"ScrollLock", {0x46, false}},
    Mapping{"Numpad7", {0x47, false}},
    Mapping{"Numpad8", {0x48, false}},
    Mapping{"Numpad9", {0x49, false}},
    Mapping{"NumpadSubtract", {0x4A, false}},
    Mapping{"Numpad4", {0x4B, false}},
    Mapping{"Numpad5", {0x4C, false}},
    Mapping{"Numpad6", {0x4D, false}},
    Mapping{"NumpadAdd", {0x4E, false}},
    Mapping{"Numpad1", {0x4F, false}},
    Mapping{"Numpad2", {0x50, false}},
    Mapping{"Numpad3", {0x51, false}},
    Mapping{"Numpad0", {0x52, false}},
    Mapping{"NumpadDecimal", {0x53, false}},
    Mapping{"IntlBackslash", {0x56, false}},
    Mapping{"F11", {0x57, false}},
    Mapping{"F12", {0x58, false}},
    // The grey keys of the enhanced keyboard.
    Mapping{"NumpadEnter", {0x1C, true}},
    Mapping{"ControlRight", {0x1D, true}},
    Mapping{"NumpadDivide", {0x35, true}},
    Mapping{"AltRight", {0x38, true}},
    Mapping{"Home", {0x47, true}},
    Mapping{"ArrowUp", {0x48, true}},
    Mapping{"PageUp", {0x49, true}},
    Mapping{"ArrowLeft", {0x4B, true}},
    Mapping{"ArrowRight", {0x4D, true}},
    Mapping{"End", {0x4F, true}},
    Mapping{"ArrowDown", {0x50, true}},
    Mapping{"PageDown", {0x51, true}},
    Mapping{"Insert", {0x52, true}},
    Mapping{"Delete", {0x53, true}},
};

}  // namespace

// The comparison is exact and case-sensitive: "KeyA" gives {0x1E, false}, while "keya" or an empty
// name matches no row. Were a name listed twice, the upper row would win.
std::optional<PcKey> PcKeyOfDomCode(std::string_view code) {
  for (const auto& m : kMappings) {
    if (m.code == code) return m.pc;
  }
  // Reached for keys without a row, such as "MetaLeft" or "PrintScreen"; the caller must test the
  // result before using it.
  return std::nullopt;
}

}  // namespace kalvero::host
