#include "parts/title/closing_scroller.h"

namespace kalvero::parts::title {

ClosingScroller::ClosingScroller(Machine&) {}

void ClosingScroller::Run() {}

void ClosingScroller::FreeFont() {}

}  // namespace kalvero::parts::title
