#include "support/report.h"

#include <cstdio>

namespace kalvero {

void Report(std::string_view text) {
  std::fprintf(stderr, "kalvero: %.*s\n", static_cast<int>(text.size()), text.data());
}

}  // namespace kalvero
