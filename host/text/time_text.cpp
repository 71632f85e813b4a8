#include "host/text/time_text.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace kalvero::host {

namespace {
// About 31 years of virtual time; far beyond any run, far below int64 overflow.
constexpr double kLongestRun = 1e9;

std::optional<int> ParseTwoDigits(std::string_view text) {
  if (text.size() != 2) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return (text[0] - '0') * 10 + (text[1] - '0');
}
}  // namespace

std::optional<VirtualTime> ParseSeconds(std::string_view text) {
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  // Digits with at most one point, as std::chars_format::fixed reads them;
  // strtod, as not every C++ library reads floating point with from_chars
  // (emscripten's does not).
  int digits = 0, points = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.') {
      ++points;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0 || points > 1) return std::nullopt;
  const std::string copy(text);
  const double seconds = std::strtod(copy.c_str(), nullptr);
  if (!std::isfinite(seconds) || seconds < 0 || seconds > kLongestRun) return std::nullopt;
  return static_cast<VirtualTime>(std::llround(seconds * static_cast<double>(kSecond)));
}

std::string SecondsText(VirtualTime t) {
  std::string text = std::to_string(t / kSecond);
  VirtualTime fraction = t % kSecond;
  if (fraction == 0) return text;
  std::string digits = std::to_string(kSecond + fraction).substr(1);
  digits.erase(digits.find_last_not_of('0') + 1);
  return text + "." + digits;
}

std::optional<VirtualTime> ParseTimeOfDay(std::string_view text) {
  if (text.size() != 8 || text[2] != ':' || text[5] != ':') return std::nullopt;
  auto hours = ParseTwoDigits(text.substr(0, 2));
  auto minutes = ParseTwoDigits(text.substr(3, 2));
  auto seconds = ParseTwoDigits(text.substr(6, 2));
  if (!hours || !minutes || !seconds || *hours > 23 || *minutes > 59 || *seconds > 59) {
    return std::nullopt;
  }
  return ((*hours * 60 + *minutes) * 60 + *seconds) * kSecond;
}

}  // namespace kalvero::host
