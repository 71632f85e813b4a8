#pragma once
#include <cstdint>
#include <filesystem>
#include <span>

#include "platform/png/png_file.h"

namespace kalvero::artwork {

using PngColour = png::Colour;

// Writes an 8-bit PNG; bytes holds width x height pixels, row after row.
// Throws std::invalid_argument when they do not match the size, and
// std::runtime_error when the file cannot be written.
void WritePng(const std::filesystem::path& path, int width, int height, PngColour colour,
              std::span<const uint8_t> bytes);

}  // namespace kalvero::artwork
