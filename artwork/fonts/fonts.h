#pragma once
#include <cstdint>
#include <span>

namespace kalvero::artwork::fonts {

// The show's font blobs, made at build time; each program links the ones it carries.
extern const std::span<const uint8_t> kSetupMenuFont;    // 8 x 8, setup menus
extern const std::span<const uint8_t> kSetupStatusFont;  // 3 x 5, setup status line
extern const std::span<const uint8_t> kTitleSmallFont;   // 27 x 17, title screens
extern const std::span<const uint8_t> kTitleLargeFont;   // 28 x 38, closing scroller
extern const std::span<const uint8_t> kTextPagesFont;    // 16 x 21, text pages

}  // namespace kalvero::artwork::fonts
