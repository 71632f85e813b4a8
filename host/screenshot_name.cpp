#include "host/screenshot_name.h"

#include <cstdio>
#include <system_error>

namespace kalvero::host {

std::filesystem::path NextScreenshotName(const std::filesystem::path& dir) {
  for (int n = 1;; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "kalvero-%04d.png", n);
    std::filesystem::path path = dir / name;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec) && !ec) return path;
    if (n == 99999) return path;
  }
}

}  // namespace kalvero::host
