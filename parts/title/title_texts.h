#pragma once
#include <string_view>

namespace kalvero::parts::title {

// The texts of the title screens, drawn from x = 0 in 27-pixel cells; the
// leading blanks centre them (the screen is 11.85 cells wide).
inline constexpr std::string_view kGroupNameFirstLine = "   QUINTA  ";  // 11 characters
inline constexpr std::string_view kGroupNameSecondLine = "  VARELLE ";  // 10 characters
inline constexpr std::string_view kPresents = "  PRESENTS  ";

}  // namespace kalvero::parts::title
