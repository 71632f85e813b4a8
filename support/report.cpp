/*
 * Writes each report to standard error after running a stored interlude when one is set.
 */
#include "support/report.h"

#include <cstdio>
#include <utility>

namespace kalvero {

namespace {
std::function<void()>& Interlude() {
  static std::function<void()> interlude;
  return interlude;
}
}  // namespace

void SetReportInterlude(std::function<void()> before) {
  Interlude() = std::move(before);
}

void Report(std::string_view text) {
  // Calling an empty std::function throws, hence the test.
  if (Interlude()) Interlude()();
  std::fprintf(stderr, "kalvero: %.*s\n", static_cast<int>(text.size()), text.data());
}

}  // namespace kalvero
