#pragma once
#include <array>
#include <cstdint>

namespace kalvero {
class Machine;
}

namespace kalvero::loader {

// Rows 0 to 3 of the 80-column colour text screen: character, then attribute.
inline constexpr int kEndScreenColumns = 80;
inline constexpr int kEndScreenRows = 4;
using EndScreenCells = std::array<uint8_t, 2 * kEndScreenColumns * kEndScreenRows>;

// The show's title in half and full blocks, a rule and the maker's credit.
extern const EndScreenCells EndScreenImage;

// Text mode 3 whatever mode was set, the image at the top, the cursor at row 6
// so the DOS prompt comes two lines below it.
void ShowEndScreen(Machine& pc);

}  // namespace kalvero::loader
