#include "host/text/text_screen.h"

#include <array>

#include "host/text/cp437.h"
#include "platform/bios.h"
#include "platform/machine.h"
#include "platform/ports.h"

namespace kalvero::host {

namespace {

using ports::kTextSegment;

// ANSI colour numbers of the CGA colours 0..7 (blue and red swap places).
constexpr std::array<int, 8> kAnsiColour = {0, 4, 2, 6, 1, 5, 3, 7};

bool ShowsNothing(TextCell cell) {
  bool emptyGlyph = cell.character == 0 || cell.character == ' ' || cell.character == 255;
  return emptyGlyph && (cell.attribute & 0x70) == 0;
}

std::string AnsiAttribute(uint8_t attribute) {
  int foreground = attribute & 0x0F;
  int background = (attribute >> 4) & 0x07;
  int fg = foreground < 8 ? 30 + kAnsiColour[foreground] : 90 + kAnsiColour[foreground - 8];
  return "\x1b[0;" + std::to_string(fg) + ";" + std::to_string(40 + kAnsiColour[background]) + "m";
}

}  // namespace

bool TextScreen::Blank() const {
  for (TextCell cell : cells) {
    if (!ShowsNothing(cell)) return false;
  }
  return true;
}

TextScreen ReadTextScreen(Machine& pc, int rows) {
  TextScreen screen;
  screen.cells.resize(static_cast<size_t>(rows) * TextScreen::kColumns);
  for (size_t i = 0; i < screen.cells.size(); ++i) {
    auto offset = static_cast<uint16_t>(i * 2);
    screen.cells[i] = {pc.memory().Read8({kTextSegment, offset}),
                       pc.memory().Read8({kTextSegment, static_cast<uint16_t>(offset + 1)})};
  }
  screen.cursorRow = pc.bios().cursorRow();
  return screen;
}

std::string RenderForTerminal(const TextScreen& screen, bool colour) {
  std::string text;
  for (int row = 0; row < screen.rows(); ++row) {
    const TextCell* cells = &screen.cells[static_cast<size_t>(row) * TextScreen::kColumns];
    int length = TextScreen::kColumns;
    while (length > 0 && ShowsNothing(cells[length - 1])) --length;
    int shownAttribute = -1;
    for (int column = 0; column < length; ++column) {
      if (colour && cells[column].attribute != shownAttribute) {
        shownAttribute = cells[column].attribute;
        text += AnsiAttribute(cells[column].attribute);
      }
      text += Cp437ToUtf8(cells[column].character);
    }
    if (colour && shownAttribute >= 0) text += "\x1b[0m";
    text += '\n';
  }
  for (int row = screen.rows(); row < screen.cursorRow; ++row) text += '\n';
  return text;
}

}  // namespace kalvero::host
