#include "host/window/sdl_keys.h"

#include <array>

namespace kalvero::host {

namespace {

struct Mapping {
  SDL_Scancode sdl;
  PcKey pc;
};

constexpr std::array kMappings = {
    Mapping{SDL_SCANCODE_ESCAPE, {0x01, false}},
    Mapping{SDL_SCANCODE_1, {0x02, false}},
    Mapping{SDL_SCANCODE_2, {0x03, false}},
    Mapping{SDL_SCANCODE_3, {0x04, false}},
    Mapping{SDL_SCANCODE_4, {0x05, false}},
    Mapping{SDL_SCANCODE_5, {0x06, false}},
    Mapping{SDL_SCANCODE_6, {0x07, false}},
    Mapping{SDL_SCANCODE_7, {0x08, false}},
    Mapping{SDL_SCANCODE_8, {0x09, false}},
    Mapping{SDL_SCANCODE_9, {0x0A, false}},
    Mapping{SDL_SCANCODE_0, {0x0B, false}},
    Mapping{SDL_SCANCODE_MINUS, {0x0C, false}},
    Mapping{SDL_SCANCODE_EQUALS, {0x0D, false}},
    Mapping{SDL_SCANCODE_BACKSPACE, {0x0E, false}},
    Mapping{SDL_SCANCODE_TAB, {0x0F, false}},
    Mapping{SDL_SCANCODE_Q, {0x10, false}},
    Mapping{SDL_SCANCODE_W, {0x11, false}},
    Mapping{SDL_SCANCODE_E, {0x12, false}},
    Mapping{SDL_SCANCODE_R, {0x13, false}},
    Mapping{SDL_SCANCODE_T, {0x14, false}},
    Mapping{SDL_SCANCODE_Y, {0x15, false}},
    Mapping{SDL_SCANCODE_U, {0x16, false}},
    Mapping{SDL_SCANCODE_I, {0x17, false}},
    Mapping{SDL_SCANCODE_O, {0x18, false}},
    Mapping{SDL_SCANCODE_P, {0x19, false}},
    Mapping{SDL_SCANCODE_LEFTBRACKET, {0x1A, false}},
    Mapping{SDL_SCANCODE_RIGHTBRACKET, {0x1B, false}},
    Mapping{SDL_SCANCODE_RETURN, {0x1C, false}},
    Mapping{SDL_SCANCODE_LCTRL, {0x1D, false}},
    Mapping{SDL_SCANCODE_A, {0x1E, false}},
    Mapping{SDL_SCANCODE_S, {0x1F, false}},
    Mapping{SDL_SCANCODE_D, {0x20, false}},
    Mapping{SDL_SCANCODE_F, {0x21, false}},
    Mapping{SDL_SCANCODE_G, {0x22, false}},
    Mapping{SDL_SCANCODE_H, {0x23, false}},
    Mapping{SDL_SCANCODE_J, {0x24, false}},
    Mapping{SDL_SCANCODE_K, {0x25, false}},
    Mapping{SDL_SCANCODE_L, {0x26, false}},
    Mapping{SDL_SCANCODE_SEMICOLON, {0x27, false}},
    Mapping{SDL_SCANCODE_APOSTROPHE, {0x28, false}},
    Mapping{SDL_SCANCODE_GRAVE, {0x29, false}},
    Mapping{SDL_SCANCODE_LSHIFT, {0x2A, false}},
    Mapping{SDL_SCANCODE_BACKSLASH, {0x2B, false}},
    Mapping{SDL_SCANCODE_Z, {0x2C, false}},
    Mapping{SDL_SCANCODE_X, {0x2D, false}},
    Mapping{SDL_SCANCODE_C, {0x2E, false}},
    Mapping{SDL_SCANCODE_V, {0x2F, false}},
    Mapping{SDL_SCANCODE_B, {0x30, false}},
    Mapping{SDL_SCANCODE_N, {0x31, false}},
    Mapping{SDL_SCANCODE_M, {0x32, false}},
    Mapping{SDL_SCANCODE_COMMA, {0x33, false}},
    Mapping{SDL_SCANCODE_PERIOD, {0x34, false}},
    Mapping{SDL_SCANCODE_SLASH, {0x35, false}},
    Mapping{SDL_SCANCODE_RSHIFT, {0x36, false}},
    Mapping{SDL_SCANCODE_KP_MULTIPLY, {0x37, false}},
    Mapping{SDL_SCANCODE_LALT, {0x38, false}},
    Mapping{SDL_SCANCODE_SPACE, {0x39, false}},
    Mapping{SDL_SCANCODE_CAPSLOCK, {0x3A, false}},
    Mapping{SDL_SCANCODE_F1, {0x3B, false}},
    Mapping{SDL_SCANCODE_F2, {0x3C, false}},
    Mapping{SDL_SCANCODE_F3, {0x3D, false}},
    Mapping{SDL_SCANCODE_F4, {0x3E, false}},
    Mapping{SDL_SCANCODE_F5, {0x3F, false}},
    Mapping{SDL_SCANCODE_F6, {0x40, false}},
    Mapping{SDL_SCANCODE_F7, {0x41, false}},
    Mapping{SDL_SCANCODE_F8, {0x42, false}},
    Mapping{SDL_SCANCODE_F9, {0x43, false}},
    Mapping{SDL_SCANCODE_F10, {0x44, false}},
    Mapping{SDL_SCANCODE_NUMLOCKCLEAR, {0x45, false}},
    Mapping{SDL_SCANCODE_SCROLLLOCK, {0x46, false}},
    Mapping{SDL_SCANCODE_KP_7, {0x47, false}},
    Mapping{SDL_SCANCODE_KP_8, {0x48, false}},
    Mapping{SDL_SCANCODE_KP_9, {0x49, false}},
    Mapping{SDL_SCANCODE_KP_MINUS, {0x4A, false}},
    Mapping{SDL_SCANCODE_KP_4, {0x4B, false}},
    Mapping{SDL_SCANCODE_KP_5, {0x4C, false}},
    Mapping{SDL_SCANCODE_KP_6, {0x4D, false}},
    Mapping{SDL_SCANCODE_KP_PLUS, {0x4E, false}},
    Mapping{SDL_SCANCODE_KP_1, {0x4F, false}},
    Mapping{SDL_SCANCODE_KP_2, {0x50, false}},
    Mapping{SDL_SCANCODE_KP_3, {0x51, false}},
    Mapping{SDL_SCANCODE_KP_0, {0x52, false}},
    Mapping{SDL_SCANCODE_KP_PERIOD, {0x53, false}},
    Mapping{SDL_SCANCODE_NONUSBACKSLASH, {0x56, false}},
    Mapping{SDL_SCANCODE_F11, {0x57, false}},
    Mapping{SDL_SCANCODE_F12, {0x58, false}},
    // The grey keys of the enhanced keyboard.
    Mapping{SDL_SCANCODE_KP_ENTER, {0x1C, true}},
    Mapping{SDL_SCANCODE_RCTRL, {0x1D, true}},
    Mapping{SDL_SCANCODE_KP_DIVIDE, {0x35, true}},
    Mapping{SDL_SCANCODE_RALT, {0x38, true}},
    Mapping{SDL_SCANCODE_HOME, {0x47, true}},
    Mapping{SDL_SCANCODE_UP, {0x48, true}},
    Mapping{SDL_SCANCODE_PAGEUP, {0x49, true}},
    Mapping{SDL_SCANCODE_LEFT, {0x4B, true}},
    Mapping{SDL_SCANCODE_RIGHT, {0x4D, true}},
    Mapping{SDL_SCANCODE_END, {0x4F, true}},
    Mapping{SDL_SCANCODE_DOWN, {0x50, true}},
    Mapping{SDL_SCANCODE_PAGEDOWN, {0x51, true}},
    Mapping{SDL_SCANCODE_INSERT, {0x52, true}},
    Mapping{SDL_SCANCODE_DELETE, {0x53, true}},
};

}  // namespace

std::optional<PcKey> PcKeyOf(SDL_Scancode scancode) {
  for (const auto& m : kMappings) {
    if (m.sdl == scancode) return m.pc;
  }
  return std::nullopt;
}

}  // namespace kalvero::host
