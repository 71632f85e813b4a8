#pragma once
#include <string>

#include "host/text/text_screen.h"
#include "loader/end_screen.h"

namespace kalvero::host {

// What a run leaves in a terminal that is no tty when the loader's end
// screen is up, the cursor on the row below its text.
inline std::string EndScreenText() {
  TextScreen screen;
  for (size_t i = 0; i < loader::EndScreenImage.size(); i += 2) {
    screen.cells.push_back({loader::EndScreenImage[i], loader::EndScreenImage[i + 1]});
  }
  screen.cursorRow = 6;
  return RenderForTerminal(screen, false);
}

}  // namespace kalvero::host
