#pragma once
#include <filesystem>

namespace kalvero::host {

// The first free name kalvero-0001.png, kalvero-0002.png ... in `dir`.
std::filesystem::path NextScreenshotName(const std::filesystem::path& dir);

}  // namespace kalvero::host
