/*
 * Checks the byte count against the size, then passes the pixels on and turns a failed write into
 * an exception.
 */
#include "artwork/png_writer.h"

#include <stdexcept>
#include <string>

namespace kalvero::artwork {

void WritePng(const std::filesystem::path& path, int width, int height, PngColour colour,
              std::span<const uint8_t> bytes) {
  // The colour's value serves as bytes per pixel; a negative width is refused below.
  const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(colour);
  if (width <= 0 || height <= 0 || bytes.size() != rowBytes * static_cast<size_t>(height)) {
    throw std::invalid_argument("PNG size does not match its pixels");
  }
  std::string error;
  if (!png::WritePngFile(path, width, height, colour, bytes, &error))
    throw std::runtime_error(error);
}

}  // namespace kalvero::artwork
