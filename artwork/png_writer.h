#pragma once
#include <cstdint>
#include <filesystem>
#include <span>

namespace kalvero::artwork {

enum class PngColour { kGrey = 1, kRgb = 3 };  // value: bytes per pixel

// Writes an 8-bit PNG; bytes holds width x height pixels, row after row.
// Throws std::runtime_error when the file cannot be written.
void WritePng(const std::filesystem::path& path, int width, int height, PngColour colour,
              std::span<const uint8_t> bytes);

}  // namespace kalvero::artwork
