#pragma once
#include <functional>
#include <string_view>

namespace kalvero {

// How the show tells its user of a fault, or of a choice it made in their
// place, while it runs: one line on standard error, "kalvero: <text>".  The
// programs themselves speak through DOS standard output, as on a PC; the
// build tools report through support/tool.h.
void Report(std::string_view text);

// While a progress line holds the terminal's last line, `before` takes it
// away ahead of each report; nullptr when it is gone.
void SetReportInterlude(std::function<void()> before);

}  // namespace kalvero
