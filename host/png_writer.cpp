#include "host/png_writer.h"

#include <vector>

#include "platform/png/png_file.h"

namespace kalvero::host {

bool WritePng(const Frame& frame, const std::filesystem::path& path, std::string* error) {
  std::vector<uint8_t> rgb = frame.ToRgb();
  std::string reason;
  if (!png::WritePngFile(path, frame.width, frame.height, png::Colour::kRgb, rgb, &reason)) {
    if (error) *error = reason;
    return false;
  }
  return true;
}

}  // namespace kalvero::host
