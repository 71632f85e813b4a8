#include "host/recording/screenshot_name.h"

#include <cstdio>
#include <system_error>

namespace kalvero::host {

std::filesystem::path NextScreenshotName(const std::filesystem::path& dir) {
  return NextFreeName(dir, ".png");
}

std::filesystem::path NextFreeName(const std::filesystem::path& dir, std::string_view extension) {
  for (int n = 1;; ++n) {
    char name[48];
    std::snprintf(name, sizeof name, "kalvero-%04d%.*s", n, static_cast<int>(extension.size()),
                  extension.data());
    std::filesystem::path path = dir / name;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec) && !ec) return path;
    if (n == 99999) return path;
  }
}

}  // namespace kalvero::host
