#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kalvero {
class Machine;
}

namespace kalvero::host {

// One cell of the 80-column colour text screen: character, then attribute.
struct TextCell {
  uint8_t character = 0;
  uint8_t attribute = 0x07;
};

struct TextScreen {
  static constexpr int kColumns = 80;
  std::vector<TextCell> cells;  // rows of kColumns cells
  int cursorRow = 0;

  int rows() const { return static_cast<int>(cells.size()) / kColumns; }
  // True when every cell is a blank character (NUL, space or FFh) on black.
  // Any other character counts, even one in the background's colour: the
  // terminal may still show it.
  bool Blank() const;
};

// The first `rows` rows of text memory at B800h and the BIOS cursor row.
TextScreen ReadTextScreen(Machine& pc, int rows);

// The rows as terminal text: the matching Unicode characters, the attributes
// as ANSI colours when `colour` is set, trailing blanks dropped, and line
// breaks so the terminal's cursor ends where the BIOS cursor is.
std::string RenderForTerminal(const TextScreen& screen, bool colour);

}  // namespace kalvero::host
