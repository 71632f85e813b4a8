#include "host/web/dom_keys.h"

#include <gtest/gtest.h>

#include <map>

#include "host/window/sdl_keys.h"

namespace kalvero::host {
namespace {

// The page's keys are the window's: each browser key code gives the PC key
// that SDL's scancode for the same place on the keyboard gives.
TEST(DomKeysTest, EveryKeyIsTheWindowsKeyAtThatPlace) {
  // Runs of neighbouring keys are sampled at their ends, such as KeyQ and KeyP or F1 and F10, so a
  // run shifted by one place shows up. Keys in between, such as KeyW, are not looked up here.
  const std::map<std::string, SDL_Scancode> places = {
      {"Escape", SDL_SCANCODE_ESCAPE},
      {"Digit1", SDL_SCANCODE_1},
      {"Digit0", SDL_SCANCODE_0},
      {"Minus", SDL_SCANCODE_MINUS},
      {"Equal", SDL_SCANCODE_EQUALS},
      {"Backspace", SDL_SCANCODE_BACKSPACE},
      {"Tab", SDL_SCANCODE_TAB},
      {"KeyQ", SDL_SCANCODE_Q},
      {"KeyP", SDL_SCANCODE_P},
      {"BracketLeft", SDL_SCANCODE_LEFTBRACKET},
      {"BracketRight", SDL_SCANCODE_RIGHTBRACKET},
      {"Enter", SDL_SCANCODE_RETURN},
      {"ControlLeft", SDL_SCANCODE_LCTRL},
      {"KeyA", SDL_SCANCODE_A},
      {"KeyL", SDL_SCANCODE_L},
      {"Semicolon", SDL_SCANCODE_SEMICOLON},
      {"Quote", SDL_SCANCODE_APOSTROPHE},
      {"Backquote", SDL_SCANCODE_GRAVE},
      {"ShiftLeft", SDL_SCANCODE_LSHIFT},
      {"Backslash", SDL_SCANCODE_BACKSLASH},
      {"KeyZ", SDL_SCANCODE_Z},
      {"KeyM", SDL_SCANCODE_M},
      {"Comma", SDL_SCANCODE_COMMA},
      {"Period", SDL_SCANCODE_PERIOD},
      {"Slash", SDL_SCANCODE_SLASH},
      {"ShiftRight", SDL_SCANCODE_RSHIFT},
      {"NumpadMultiply", SDL_SCANCODE_KP_MULTIPLY},
      {"AltLeft", SDL_SCANCODE_LALT},
      {"Space", SDL_SCANCODE_SPACE},
      {"CapsLock", SDL_SCANCODE_CAPSLOCK},
      {"F1", SDL_SCANCODE_F1},
      {"F10", SDL_SCANCODE_F10},
      {"F11", SDL_SCANCODE_F11},
      {"F12", SDL_SCANCODE_F12},
      {"NumLock", SDL_SCANCODE_NUMLOCKCLEAR},
      {"ScrollLock", SDL_SCANCODE_SCROLLLOCK},
      {"Numpad7", SDL_SCANCODE_KP_7},
      {"Numpad0", SDL_SCANCODE_KP_0},
      {"NumpadSubtract", SDL_SCANCODE_KP_MINUS},
      {"NumpadAdd", SDL_SCANCODE_KP_PLUS},
      {"NumpadDecimal", SDL_SCANCODE_KP_PERIOD},
      {"IntlBackslash", SDL_SCANCODE_NONUSBACKSLASH},
      {"NumpadEnter", SDL_SCANCODE_KP_ENTER},
      {"ControlRight", SDL_SCANCODE_RCTRL},
      {"NumpadDivide", SDL_SCANCODE_KP_DIVIDE},
      {"AltRight", SDL_SCANCODE_RALT},
      {"Home", SDL_SCANCODE_HOME},
      {"ArrowUp", SDL_SCANCODE_UP},
      {"PageUp", SDL_SCANCODE_PAGEUP},
      {"ArrowLeft", SDL_SCANCODE_LEFT},
      {"ArrowRight", SDL_SCANCODE_RIGHT},
      {"End", SDL_SCANCODE_END},
      {"ArrowDown", SDL_SCANCODE_DOWN},
      {"PageDown", SDL_SCANCODE_PAGEDOWN},
      {"Insert", SDL_SCANCODE_INSERT},
      {"Delete", SDL_SCANCODE_DELETE},
  };
  for (const auto& [code, scancode] : places) {
    auto window = PcKeyOf(scancode);
    // Two empty optionals compare equal, so without this check a key missing from both lookups
    // would pass the comparison below.
    ASSERT_TRUE(window.has_value()) << code;
    EXPECT_EQ(PcKeyOfDomCode(code), window) << code;
  }
}

// What the setup menu is driven with, by the names the key scripts use.
TEST(DomKeysTest, TheMenuKeysAreTheScriptedOnes) {
  // Browser code on the left, script name on the right. The keypad's Enter has a name of its own,
  // apart from the main Enter.
  const std::map<std::string, std::string> keys = {
      {"ArrowUp", "Up"},
      {"ArrowDown", "Down"},
      {"ArrowLeft", "Left"},
      {"ArrowRight", "Right"},
      {"Enter", "Enter"},
      {"Escape", "Escape"},
      {"NumpadEnter", "KeypadEnter"},
  };
  for (const auto& [code, name] : keys) {
    EXPECT_EQ(PcKeyOfDomCode(code), FindKeyByName(name)) << code;
  }
}

// Keys the PC never had, and key values rather than codes, give nothing:
// the page then leaves them to the browser.
TEST(DomKeysTest, KeysThePcLacksGiveNothing) {
  // Matching is exact: "keya" and "ENTER" differ from real codes only in case, and "Up" is a
  // script name whose code is "ArrowUp". F13 lies one past the last function key in the table
  // above.
  for (const char* code : {"MetaLeft", "ContextMenu", "F13", "", "keya", "a", "Up", "ENTER"}) {
    EXPECT_FALSE(PcKeyOfDomCode(code).has_value()) << code;
  }
}

}  // namespace
}  // namespace kalvero::host
