#pragma once
#include <array>
#include <cstdint>

namespace kalvero {
class Machine;
}

namespace kalvero::runtime {

using PaletteBytes = std::array<uint8_t, 768>;

// The standard 256-entry table (6-bit red, green, blue) carried by the title,
// waving text pages and curving tunnel parts.
extern const PaletteBytes kStandardPaletteTable;

// A program's built-in palette table and the loop that puts it in the DAC.
class PaletteTableModule {
 public:
  explicit PaletteTableModule(Machine& pc, const PaletteBytes& table = kStandardPaletteTable)
      : PaletteTable(table), pc_(pc) {}

  void SetDacEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
  // Entries 0..255 from PaletteTable, entry 0 first.
  void LoadPaletteTable();

  PaletteBytes PaletteTable;

 private:
  Machine& pc_;
};

}  // namespace kalvero::runtime
