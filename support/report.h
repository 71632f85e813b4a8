#pragma once
#include <string_view>

namespace kalvero {

// How the show tells its user of a fault, or of a choice it made in their
// place, while it runs: one line on standard error, "kalvero: <text>".  The
// programs themselves speak through DOS standard output, as on a PC; the
// build tools report through support/tool.h.
void Report(std::string_view text);

}  // namespace kalvero
