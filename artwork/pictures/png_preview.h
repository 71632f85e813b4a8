// PNG previews of generated pictures for looking at the art.
#pragma once

#include <string>

#include "artwork/pictures/picture_codec.h"

namespace kalvero::artwork {

// Writes the picture in its palette, each pixel as scale x scale; a file that
// cannot be written throws std::runtime_error.
void WritePicturePng(const std::string& path, const Picture& picture, int scale = 2);

}  // namespace kalvero::artwork
