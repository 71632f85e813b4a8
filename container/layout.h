#pragma once
// Where everything lies in KALVERO.EXE.  The readers know these offsets and
// lengths as constants: the file has no directory of its own.
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace kalvero::container {

inline constexpr uint32_t kContainerSize = 657955;
inline constexpr uint32_t kLoaderImageSize = 5040;

enum class BlobFormat : uint8_t {
  kLoaderImage,  // DOS executable
  kModule,       // 31-instrument module
  kPicture,      // run-length coded 320 x 200, marker, 768-byte palette
  kHeightMap,    // 256 x 256 heights without the grid's last byte
  kMesh,         // morph mesh: signature, R, C, points
};

struct BlobEntry {
  std::string_view name;  // as registered with kalvero_blob
  uint32_t offset;
  uint32_t storedSize;
  // What the reader asks for; pictures ask for more than they hold, and the
  // surplus belongs to the next blob.  0 for the loader image, which DOS loads.
  uint32_t readLength;
  BlobFormat format;
  std::string_view signature;  // modules only: "6CHN" or "M.K."
  std::string_view readBy;
  std::string_view content;

  constexpr uint32_t end() const { return offset + storedSize; }
};

// clang-format off
inline constexpr std::array<BlobEntry, 17> kContainerLayout = {{
    {"loader",               0,      5040,   0,      BlobFormat::kLoaderImage, "", "DOS", "loader program image"},
    {"module1",              5040,   118010, 118010, BlobFormat::kModule, "6CHN", "player", "music module 1 (title part)"},
    {"module2",              123050, 104516, 104516, BlobFormat::kModule, "M.K.", "player", "music module 2 (parts 2 to 7)"},
    {"module3",              227566, 95528,  95528,  BlobFormat::kModule, "M.K.", "player", "music module 3 (text pages part)"},
    {"title_falcon_drawing", 323094, 28937,  29065,  BlobFormat::kPicture, "", "title", "falcon line drawing, cross-fade start"},
    {"title_falcon_photo",   352031, 27143,  27271,  BlobFormat::kPicture, "", "title", "falcon photograph, cross-fade target"},
    {"title_logo",           379174, 5026,   5154,   BlobFormat::kPicture, "", "title", "product title logo backdrop"},
    {"title_spire_top",      384200, 5336,   5464,   BlobFormat::kPicture, "", "title", "upper scroll page (read without its palette)"},
    {"title_cathedral",      389536, 21745,  21873,  BlobFormat::kPicture, "", "title", "lower scroll page"},
    {"cube_picture2",        411281, 49336,  50615,  BlobFormat::kPicture, "", "cube", "second cube picture"},
    {"cube_face",            460617, 17940,  18068,  BlobFormat::kPicture, "", "cube", "first cube picture (face texture)"},
    {"emblem_background",    478557, 58532,  58660,  BlobFormat::kPicture, "", "emblem", "background picture"},
    {"heightmap",            537089, 65535,  65535,  BlobFormat::kHeightMap, "", "landscape", "height map"},
    {"morph_start",          602624, 9259,   9387,   BlobFormat::kPicture, "", "morph", "start picture"},
    {"morph_end",            611883, 45876,  46004,  BlobFormat::kPicture, "", "morph", "end picture"},
    {"morph_start_mesh",     657759, 98,     98,     BlobFormat::kMesh, "", "morph", "start mesh"},
    {"morph_end_mesh",       657857, 98,     98,     BlobFormat::kMesh, "", "morph", "end mesh"},
}};
// clang-format on

// The entry of that name; in a constant expression an unknown name does not compile.
constexpr const BlobEntry& Blob(std::string_view name) {
  for (const BlobEntry& entry : kContainerLayout) {
    if (entry.name == name) return entry;
  }
  throw std::out_of_range("no blob of that name in the container");
}

}  // namespace kalvero::container
