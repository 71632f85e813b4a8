// Build step: writes every picture blob at its exact stored size, the height map and
// the morph meshes.  With --png DIR it also writes previews for looking at the art.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "artwork/pictures/picture_codec.h"
#include "artwork/pictures/png_preview.h"
#include "artwork/pictures/show_pictures.h"

namespace {

using kalvero::artwork::Picture;

bool WriteBlob(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  // Written beside and renamed, so a failed run never leaves a half blob behind.
  const std::filesystem::path partial = path.string() + ".part";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) return false;
  }
  std::error_code error;
  std::filesystem::rename(partial, path, error);
  return !error;
}

Picture HeightMapPreview(const std::vector<std::uint8_t>& heights) {
  Picture preview;
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<std::uint8_t>(i);
    preview.SetColour(i, v, v, v);
  }
  for (int y = 0; y < kalvero::artwork::kPictureHeight; ++y) {
    for (int x = 0; x < 256; ++x) preview.At(x, y) = heights[static_cast<std::size_t>(y * 256 + x)];
  }
  return preview;
}

int Usage() {
  std::fprintf(stderr, "usage: kalvero_make_pictures --out DIR [--png DIR]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  namespace art = kalvero::artwork;
  std::filesystem::path outDir, pngDir;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
      outDir = argv[++i];
    } else if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc) {
      pngDir = argv[++i];
    } else {
      return Usage();
    }
  }
  if (outDir.empty()) return Usage();
  std::filesystem::create_directories(outDir);
  if (!pngDir.empty()) std::filesystem::create_directories(pngDir);

  bool ok = true;
  auto write = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
    if (!WriteBlob(outDir / (name + ".bin"), bytes)) {
      std::fprintf(stderr, "kalvero_make_pictures: cannot write %s\n", name.c_str());
      ok = false;
    }
  };

  for (const art::ShowPicture& entry : art::ShowPictures()) {
    const Picture picture = entry.make();
    const std::size_t best = art::BestStoredSize(picture);
    try {
      write(entry.name, art::EncodePicture(picture, entry.storedSize));
      std::printf("%-22s best encoding %6zu of %6zu bytes\n", entry.name, best, entry.storedSize);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "kalvero_make_pictures: picture %s: %s\n", entry.name, error.what());
      ok = false;
    }
    if (!pngDir.empty())
      art::WritePicturePng((pngDir / (std::string(entry.name) + ".png")).string(), picture);
  }

  const std::vector<std::uint8_t> heights = art::MakeHeightMap();
  write("heightmap",
        std::vector<std::uint8_t>(heights.begin(), heights.begin() + art::kHeightMapStoredSize));
  write("morph_start_mesh", art::SerializeMesh(art::MakeMorphStartMesh()));
  write("morph_end_mesh", art::SerializeMesh(art::MakeMorphEndMesh()));
  if (!pngDir.empty())
    art::WritePicturePng((pngDir / "heightmap.png").string(), HeightMapPreview(heights), 2);
  return ok ? 0 : 1;
}
