#include "host/window/pc_keys.h"

#include <array>

#include "host/text/time_text.h"
#include "support/ascii.h"

namespace kalvero::host {

namespace {

struct NamedKey {
  std::string_view name;
  PcKey key;
};

constexpr std::array kNamedKeys = {
    NamedKey{"Escape", {0x01, false}},     NamedKey{"Esc", {0x01, false}},
    NamedKey{"1", {0x02, false}},          NamedKey{"2", {0x03, false}},
    NamedKey{"3", {0x04, false}},          NamedKey{"4", {0x05, false}},
    NamedKey{"5", {0x06, false}},          NamedKey{"6", {0x07, false}},
    NamedKey{"7", {0x08, false}},          NamedKey{"8", {0x09, false}},
    NamedKey{"9", {0x0A, false}},          NamedKey{"0", {0x0B, false}},
    NamedKey{"Minus", {0x0C, false}},      NamedKey{"Equals", {0x0D, false}},
    NamedKey{"Backspace", {0x0E, false}},  NamedKey{"Tab", {0x0F, false}},
    NamedKey{"Q", {0x10, false}},          NamedKey{"W", {0x11, false}},
    NamedKey{"E", {0x12, false}},          NamedKey{"R", {0x13, false}},
    NamedKey{"T", {0x14, false}},          NamedKey{"Y", {0x15, false}},
    NamedKey{"U", {0x16, false}},          NamedKey{"I", {0x17, false}},
    NamedKey{"O", {0x18, false}},          NamedKey{"P", {0x19, false}},
    NamedKey{"Enter", {0x1C, false}},      NamedKey{"Return", {0x1C, false}},
    NamedKey{"Ctrl", {0x1D, false}},       NamedKey{"A", {0x1E, false}},
    NamedKey{"S", {0x1F, false}},          NamedKey{"D", {0x20, false}},
    NamedKey{"F", {0x21, false}},          NamedKey{"G", {0x22, false}},
    NamedKey{"H", {0x23, false}},          NamedKey{"J", {0x24, false}},
    NamedKey{"K", {0x25, false}},          NamedKey{"L", {0x26, false}},
    NamedKey{"Shift", {0x2A, false}},      NamedKey{"Z", {0x2C, false}},
    NamedKey{"X", {0x2D, false}},          NamedKey{"C", {0x2E, false}},
    NamedKey{"V", {0x2F, false}},          NamedKey{"B", {0x30, false}},
    NamedKey{"N", {0x31, false}},          NamedKey{"M", {0x32, false}},
    NamedKey{"Comma", {0x33, false}},      NamedKey{"Period", {0x34, false}},
    NamedKey{"Slash", {0x35, false}},      NamedKey{"RightShift", {0x36, false}},
    NamedKey{"Alt", {0x38, false}},        NamedKey{"Space", {0x39, false}},
    NamedKey{"F1", {0x3B, false}},         NamedKey{"F2", {0x3C, false}},
    NamedKey{"F3", {0x3D, false}},         NamedKey{"F4", {0x3E, false}},
    NamedKey{"F5", {0x3F, false}},         NamedKey{"F6", {0x40, false}},
    NamedKey{"F7", {0x41, false}},         NamedKey{"F8", {0x42, false}},
    NamedKey{"F9", {0x43, false}},         NamedKey{"F10", {0x44, false}},
    NamedKey{"F11", {0x57, false}},        NamedKey{"F12", {0x58, false}},
    NamedKey{"KeypadEnter", {0x1C, true}}, NamedKey{"RightCtrl", {0x1D, true}},
    NamedKey{"RightAlt", {0x38, true}},    NamedKey{"Home", {0x47, true}},
    NamedKey{"Up", {0x48, true}},          NamedKey{"PageUp", {0x49, true}},
    NamedKey{"Left", {0x4B, true}},        NamedKey{"Right", {0x4D, true}},
    NamedKey{"End", {0x4F, true}},         NamedKey{"Down", {0x50, true}},
    NamedKey{"PageDown", {0x51, true}},    NamedKey{"Insert", {0x52, true}},
    NamedKey{"Delete", {0x53, true}},
};

}  // namespace

std::vector<uint8_t> MakeBytes(PcKey key) {
  if (key.extended) return {0xE0, key.scanCode};
  return {key.scanCode};
}

std::vector<uint8_t> BreakBytes(PcKey key) {
  auto code = static_cast<uint8_t>(key.scanCode | 0x80);
  if (key.extended) return {0xE0, code};
  return {code};
}

std::optional<PcKey> FindKeyByName(std::string_view name) {
  for (const auto& named : kNamedKeys) {
    if (ascii::EqualIgnoringCase(named.name, name)) return named.key;
  }
  return std::nullopt;
}

KeyScriptResult ParseKeyScript(std::string_view text) {
  KeyScriptResult result;
  auto fail = [&result](std::string message) {
    result.keys.clear();
    result.error = std::move(message);
    return result;
  };
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    std::string_view item =
        text.substr(start, comma == std::string_view::npos ? comma : comma - start);
    size_t at = item.find('@');
    if (at == std::string_view::npos)
      return fail("expected KEY@T, got \"" + std::string(item) + "\"");
    auto key = FindKeyByName(item.substr(0, at));
    if (!key) return fail("unknown key \"" + std::string(item.substr(0, at)) + "\"");
    auto time = ParseSeconds(item.substr(at + 1));
    if (!time) return fail("bad time in \"" + std::string(item) + "\"");
    result.keys.push_back({*key, *time});
    if (comma == std::string_view::npos) return result;
    start = comma + 1;
  }
}

}  // namespace kalvero::host
