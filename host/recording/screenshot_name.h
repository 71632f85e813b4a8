#pragma once
#include <filesystem>
#include <string_view>

namespace kalvero::host {

// The first free name kalvero-0001.png, kalvero-0002.png ... in `dir`.
std::filesystem::path NextScreenshotName(const std::filesystem::path& dir);
// kalvero-0001.mkv, ...: the first such name with the extension not taken.
std::filesystem::path NextFreeName(const std::filesystem::path& dir, std::string_view extension);

}  // namespace kalvero::host
