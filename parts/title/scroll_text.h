#pragma once
#include <string_view>

namespace kalvero::parts::title {

// The closing scroller's one long line, in the large font's character set:
// capitals, blanks, ':', ']' and '.'.  Not length-prefixed; its length goes to
// ScrollerInit with it.
extern const std::string_view kScrollText;

}  // namespace kalvero::parts::title
