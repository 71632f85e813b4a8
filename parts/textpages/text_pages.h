#pragma once
#include <array>
#include <cstddef>
#include <string_view>

namespace kalvero::parts::textpages {

inline constexpr size_t kTextLineCount = 156;
inline constexpr size_t kTextLineLength = 18;

// Line k (k = 1..156) of the pages is TextPages[k - 1]; page n shows lines
// 4n - 3 to 4n.  Made at build time from text_pages.txt.
extern const std::array<std::string_view, kTextLineCount> TextPages;

}  // namespace kalvero::parts::textpages
