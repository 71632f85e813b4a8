/*
 * Turns a thrown standard exception or a wrong command line into a message on standard error and
 * an exit status.
 */
#include "support/tool.h"

#include <cstdio>
#include <exception>

namespace kalvero::tool {

int RunTool(std::string_view name, const std::function<void()>& work) {
  try {
    work();
    return 0;
  } catch (const std::exception& e) {
    // The precision bounds the name, which need not end in a zero byte.
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(name.size()), name.data(), e.what());
    return 1;
  }
}

int Usage(std::string_view line) {
  std::fprintf(stderr, "usage: %.*s\n", static_cast<int>(line.size()), line.data());
  return 2;
}

}  // namespace kalvero::tool
