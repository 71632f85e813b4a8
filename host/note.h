#pragma once
#include <cstdio>
#include <string>

namespace kalvero::host {

// One line on standard error, the way the host speaks to the user.
inline void Note(const std::string& text) {
  std::fprintf(stderr, "kalvero: %s\n", text.c_str());
}

}  // namespace kalvero::host
