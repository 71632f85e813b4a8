#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/frame.h"

namespace kalvero::host {

// Writes the frame's picture as an RGB PNG of its own size; false with a
// message in `error` when the file cannot be written.
bool WritePng(const Frame& frame, const std::filesystem::path& path, std::string* error);

}  // namespace kalvero::host
