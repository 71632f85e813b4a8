#pragma once
#include <filesystem>

#include "artwork/fonts/font_designs.h"

namespace kalvero::artwork::fonts {

// Writes <dir>/<name>.png: the 45 glyphs and a sample line, enlarged, in the
// colours the show draws the font with.
void WriteFontPreview(const ShowFont& font, const std::filesystem::path& dir);

}  // namespace kalvero::artwork::fonts
