#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace kalvero::png {

enum class Colour { kGrey = 1, kRgb = 3, kRgba = 4 };  // value: bytes per pixel

// Writes an 8-bit PNG of width x height pixels given row after row.  False,
// with the reason in `error`, when the pixels do not match the size or the
// file cannot be written.  Depends on libpng alone, so any layer may use it.
bool WritePngFile(const std::filesystem::path& path, int width, int height, Colour colour,
                  std::span<const uint8_t> pixels, std::string* error);

}  // namespace kalvero::png
