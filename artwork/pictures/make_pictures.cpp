// Build step: writes every picture blob at its exact stored size, the height map and
// the morph meshes.  With --png DIR it also writes previews for looking at the art;
// with --verbose it says each picture's best encoding against its stored size.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "artwork/pictures/picture_codec.h"
#include "artwork/pictures/png_preview.h"
#include "artwork/pictures/show_pictures.h"
#include "support/tool.h"

namespace {

using kalvero::artwork::Picture;

void WriteBlob(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  // Written beside and renamed, so a failed run never leaves a half blob behind.
  const std::filesystem::path partial = path.string() + ".part";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + partial.string());
  }
  // The inner block has ended by here, so the stream is closed before the file takes its final
  // name; an earlier blob of that name is replaced.
  std::filesystem::rename(partial, path);
}

// Palette entry i is grey i, so heights are stored as pixel values unchanged. A picture is 320 x
// 200 and the map 256 x 256: the preview shows the map's first 200 rows, and columns 256..319 keep
// colour 0, black.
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
  return kalvero::tool::Usage("kalvero_make_pictures --out DIR [--png DIR] [--verbose]");
}

}  // namespace

int main(int argc, char** argv) {
  namespace art = kalvero::artwork;
  std::filesystem::path outDir, pngDir;
  bool verbose = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
      outDir = argv[++i];
    } else if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc) {
      pngDir = argv[++i];
    } else if (std::strcmp(argv[i], "--verbose") == 0) {
      verbose = true;
    } else {
      return Usage();
    }
  }
  if (outDir.empty()) return Usage();
  return kalvero::tool::RunTool("kalvero_make_pictures", [&] {
    std::filesystem::create_directories(outDir);
    if (!pngDir.empty()) std::filesystem::create_directories(pngDir);
    auto write = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
      WriteBlob(outDir / (name + ".bin"), bytes);
    };

    for (const art::ShowPicture& entry : art::ShowPictures()) {
      const Picture picture = entry.make();
      const std::size_t best = art::BestStoredSize(picture);
      try {
        write(entry.name, art::EncodePicture(picture, entry.storedSize));
      } catch (const std::exception& error) {
        throw std::runtime_error("picture " + std::string(entry.name) + ": " + error.what());
      }
      if (verbose)
        std::printf("%-22s best encoding %6zu of %6zu bytes\n", entry.name, best, entry.storedSize);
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
  });
}
