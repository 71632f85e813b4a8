#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace kalvero::setup {

// One row of a menu: the line shown, what choosing it returns, and whether
// the cursor may rest on it.
struct MenuEntry {
  std::string_view text;
  uint16_t value = 0;
  bool enabled = true;
};

inline constexpr uint16_t kMenuLeft = 255;  // what a menu left with Escape returns

// Main menu values; 3 to 7 open the option menus.
inline constexpr uint8_t kRunDemo = 1;
inline constexpr uint8_t kRunDemoLooping = 2;
inline constexpr uint8_t kSoundCard = 3;
inline constexpr uint8_t kFrequency = 4;
inline constexpr uint8_t kPortNumber = 5;
inline constexpr uint8_t kIrq = 6;
inline constexpr uint8_t kDmaChannel = 7;
inline constexpr uint8_t kExitToDos = 255;

using MainMenuEntries = std::array<MenuEntry, 8>;
inline constexpr MainMenuEntries MainMenu = {{
    {"RUN DEMO", kRunDemo},
    {"RUN DEMO LOOPING", kRunDemoLooping},
    {"SOUND CARD", kSoundCard},
    {"FREQUENCY", kFrequency},
    {"PORT NUMBER", kPortNumber},
    {"IRQ", kIrq},
    {"DMA CHANNEL", kDmaChannel},
    {"EXIT TO DOS", kExitToDos},
}};
// The main menu's own index of an entry with value 1 to 7.
inline constexpr size_t MainMenuSlot(uint8_t value) {
  return value - 1u;
}

// The option tables; letter O stands for zero, which the fonts have no glyph for.
inline constexpr std::array<MenuEntry, 8> DeviceMenu = {{
    {"SOUNDBLASTER 16 ASP STEREO", 1},
    {"SOUNDBLASTER 16 ASP MONO", 2},
    {"SOUNDBLASTER PRO STEREO", 3},
    {"SOUNDBLASTER PRO MONO", 4},
    {"SOUNDBLASTER", 5},
    {"GRAVIS ULTRASOUND", 6},
    {"PAS, SBLASTER EMULATION", 7},
    {"NO SOUND", 8},
}};

inline constexpr std::array<MenuEntry, 12> FrequencyMenu = {{
    {" 8OOO   386SX - TRIDENT VGA ", 8000},
    {"1OOOO          .            ", 10000},
    {"12OOO          .            ", 12000},
    {"14OOO          .            ", 14000},
    {"16OOO   386DX25 ET 4OOO     ", 16000},
    {"18OOO          .            ", 18000},
    {"2OOOO          .            ", 20000},
    {"22OOO          .            ", 22000},
    {"26OOO          .            ", 26000},
    {"32OOO          .            ", 32000},
    {"38OOO          .            ", 38000},
    {"44OOO    486 AND BETTER     ", 44000},
}};

inline constexpr std::array<MenuEntry, 12> PortMenu = {{
    {"PORT   2OOH", 512},
    {"PORT   21OH", 528},
    {"PORT   22OH", 544},
    {"PORT   23OH", 560},
    {"PORT   24OH", 576},
    {"PORT   25OH", 592},
    {"PORT   26OH", 608},
    {"PORT   27OH", 624},
    {"PORT   28OH", 640},
    {"PORT   29OH", 656},
    {"PORT   2AOH", 672},
    {"PORT   2BOH", 688},
}};

inline constexpr std::array<MenuEntry, 4> SerialPortMenu = {{
    {"PORT   3F8H[COM1]", 1016},
    {"PORT   2F8H[COM2]", 760},
    {"PORT   3E8H[COM3]", 1000},
    {"PORT   2E8H[COM4]", 744},
}};

inline constexpr std::array<MenuEntry, 14> IrqMenu = {{
    {"IRQ NUMBER  2", 2},
    {"IRQ NUMBER  3", 3},
    {"IRQ NUMBER  4", 4},
    {"IRQ NUMBER  5", 5},
    {"IRQ NUMBER  6", 6},
    {"IRQ NUMBER  7", 7},
    {"IRQ NUMBER  8", 8},
    {"IRQ NUMBER  9", 9},
    {"IRQ NUMBER 1O", 10},
    {"IRQ NUMBER 11", 11},
    {"IRQ NUMBER 12", 12},
    {"IRQ NUMBER 13", 13},
    {"IRQ NUMBER 14", 14},
    {"IRQ NUMBER 15", 15},
}};

inline constexpr std::array<MenuEntry, 6> DmaMenu = {{
    {"DMA CHANNEL  O", 0},
    {"DMA CHANNEL  1", 1},
    {"DMA CHANNEL  3", 3},
    {"DMA CHANNEL  5", 5},
    {"DMA CHANNEL  6", 6},
    {"DMA CHANNEL  7", 7},
}};

// 1-based position of the entry with `value`, 0 when there is none.
uint16_t PositionOf(std::span<const MenuEntry> table, uint16_t value);

}  // namespace kalvero::setup
