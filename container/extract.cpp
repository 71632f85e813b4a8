#include "container/extract.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "artwork/pictures/morph_mesh.h"
#include "artwork/pictures/picture_codec.h"
#include "container/layout.h"
#include "support/png_file.h"
#include "support/whole_file.h"

namespace kalvero::container {
namespace {

using artwork::kMeshColumns;
using artwork::kMeshRows;
using artwork::kPictureHeight;
using artwork::kPictureWidth;

// Three bytes a pixel, row by row from the top; it starts out black.
struct RgbImage {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(artwork::kPicturePixels * 3);

  void Put(int x, int y, uint8_t r, uint8_t g, uint8_t b) {
    // Clipping is needed because a mesh coordinate can reach 65535 >> 6 = 1023, and the mark
    // around a point extends one pixel beyond it.
    if (x < 0 || y < 0 || x >= kPictureWidth || y >= kPictureHeight) return;
    const size_t at = static_cast<size_t>(y * kPictureWidth + x) * 3;
    bytes[at] = r;
    bytes[at + 1] = g;
    bytes[at + 2] = b;
  }
};

struct MeshPoint {
  int x, y;  // whole pixels
};

void WritePng(const std::filesystem::path& path, int width, int height, png::Colour colour,
              std::span<const uint8_t> pixels) {
  std::string error;
  if (!png::WritePngFile(path, width, height, colour, pixels, &error))
    throw std::runtime_error(error);
}

std::vector<uint8_t> ReadContainer(const std::filesystem::path& showDir) {
  const std::filesystem::path path = showDir / "KALVERO.EXE";
  // The size first: a file of any other size is not the container, however
  // large, and is not read.
  std::error_code ec;
  // Asked first so that a directory gets its own message. The file_size call below sets ec afresh,
  // so a missing file is reported there.
  if (std::filesystem::is_directory(path, ec)) {
    throw std::runtime_error(path.string() + " is a directory, not the show's container");
  }
  const uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) throw std::runtime_error("cannot open " + path.string() + ": " + ec.message());
  if (size != kContainerSize) {
    throw std::runtime_error(path.string() + " is " + std::to_string(size) + " bytes, not " +
                             std::to_string(kContainerSize));
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path.string());
  std::vector<uint8_t> file(kContainerSize);
  in.read(reinterpret_cast<char*>(file.data()), static_cast<std::streamsize>(file.size()));
  // The size was right a moment ago, but the file can still change or fail while it is being read.
  if (in.gcount() != static_cast<std::streamsize>(file.size())) {
    throw std::runtime_error("cannot read " + path.string() + ": it ends before " +
                             std::to_string(kContainerSize) + " bytes");
  }
  return file;
}

std::span<const uint8_t> StoredBytes(const std::vector<uint8_t>& file, const BlobEntry& entry) {
  // The ranges fit because ReadContainer accepts only kContainerSize bytes, and the last entry
  // ends exactly there: 657857 + 98 = 657955.
  return std::span(file).subspan(entry.offset, entry.storedSize);
}

// Decoded as the show reads it: the reader's length, surplus and all.
RgbImage DecodeToRgb(const std::vector<uint8_t>& file, const BlobEntry& entry) {
  // The surplus runs into the next blobs but stays inside the file: the last picture, morph_end,
  // is read up to 611883 + 46004 = 657887 of 657955.
  const auto decoded =
      artwork::DecodePicture(std::span(file).subspan(entry.offset, entry.readLength));
  if (!decoded) throw std::runtime_error("picture " + std::string(entry.name) + " does not decode");
  RgbImage image;
  const artwork::Picture& picture = decoded->picture;
  for (size_t i = 0; i < artwork::kPicturePixels; ++i) {
    // A pixel is an index into a palette of three bytes a colour, so pixel value 5 copies palette
    // bytes 15 to 17, unscaled.
    std::copy_n(picture.palette.begin() + picture.pixels[i] * 3, 3,
                image.bytes.begin() + static_cast<long>(i * 3));
  }
  return image;
}

// Points as the morph part converts them: 1/64 pixel, unsigned shift by 6.
std::vector<MeshPoint> MeshPoints(const BlobEntry& entry, std::span<const uint8_t> blob) {
  std::string error;
  const auto mesh = artwork::ParseMesh(blob, error);
  if (!mesh) throw std::runtime_error(std::string(entry.name) + ": " + error);
  std::vector<MeshPoint> points;
  // The coordinates lie flat as x, y, x, y; the bound on i + 1 keeps the loop from reading half a
  // pair.
  for (size_t i = 0; i + 1 < mesh->points.size(); i += 2) {
    // The cast must come before the shift: 0xFFC0 becomes 1023 and not -1, while 640 becomes pixel
    // 10.
    points.push_back({static_cast<uint16_t>(mesh->points[i]) >> 6,
                      static_cast<uint16_t>(mesh->points[i + 1]) >> 6});
  }
  return points;
}

// Takes one step per pixel of the longer axis and rounds the other, so the line has no holes: from
// (0,0) to (4,2) y runs 0, 1, 1, 2, 2. The minimum of 1 keeps the division valid when both ends
// are the same point.
void DrawLine(RgbImage& image, MeshPoint a, MeshPoint b) {
  const int steps = std::max({std::abs(b.x - a.x), std::abs(b.y - a.y), 1});
  for (int i = 0; i <= steps; ++i) {
    const int x = a.x + static_cast<int>(std::lround(double(b.x - a.x) * i / steps));
    const int y = a.y + static_cast<int>(std::lround(double(b.y - a.y) * i / steps));
    image.Put(x, y, 255, 255, 0);
  }
}

// The cells' edges and the diagonal that splits each cell into the morph's
// two triangles, with every control point marked.
void DrawMesh(RgbImage& image, const std::vector<MeshPoint>& points) {
  // A row of cells has one more point than it has cells, and the points are stored row by row.
  const int columns = kMeshColumns + 1;
  auto point = [&](int row, int column) {
    return points[static_cast<size_t>(row * columns + column)];
  };
  for (int row = 0; row <= kMeshRows; ++row) {
    for (int column = 0; column <= kMeshColumns; ++column) {
      // Each point draws only the edges to its right and below it, so no shared edge is drawn
      // twice; the tests leave out those that would run off the last column or row.
      if (column < kMeshColumns) DrawLine(image, point(row, column), point(row, column + 1));
      if (row < kMeshRows) DrawLine(image, point(row, column), point(row + 1, column));
      if (row < kMeshRows && column < kMeshColumns) {
        DrawLine(image, point(row + 1, column), point(row, column + 1));
      }
    }
  }
  // The marks come after all the lines so that the red stays on top of the yellow.
  for (const MeshPoint& p : points) {
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) image.Put(p.x + dx, p.y + dy, 255, 0, 0);
    }
  }
}

void WriteBytes(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  std::string error;
  if (!files::WriteWholeFile(path, {reinterpret_cast<const char*>(bytes.data()), bytes.size()},
                             &error))
    throw std::runtime_error(error);
}

}  // namespace

std::vector<std::filesystem::path> ExtractShow(const std::filesystem::path& showDir,
                                               const std::filesystem::path& outDir) {
  const std::vector<uint8_t> file = ReadContainer(showDir);
  std::filesystem::create_directories(outDir);
  std::vector<std::filesystem::path> written;
  auto pngPath = [&](const BlobEntry& entry) {
    return outDir / (std::string(entry.name) + ".png");
  };

  for (const BlobEntry& entry : kContainerLayout) {
    switch (entry.format) {
      case BlobFormat::kLoaderImage:
        continue;
      case BlobFormat::kModule:
        written.push_back(outDir / (std::string(entry.name) + ".mod"));
        WriteBytes(written.back(), StoredBytes(file, entry));
        break;
      case BlobFormat::kPicture:
        written.push_back(pngPath(entry));
        WritePng(written.back(), kPictureWidth, kPictureHeight, png::Colour::kRgb,
                 DecodeToRgb(file, entry).bytes);
        break;
      case BlobFormat::kHeightMap: {
        std::vector<uint8_t> grid(256 * 256, 0);  // the grid's last byte is not stored: 0
        const auto heights = StoredBytes(file, entry);
        std::copy(heights.begin(), heights.end(), grid.begin());
        written.push_back(pngPath(entry));
        WritePng(written.back(), 256, 256, png::Colour::kGrey, grid);
        break;
      }
      case BlobFormat::kMesh: {
        // Any mesh not named morph_start_mesh is paired with morph_end, so a further mesh in the
        // layout would need a case of its own here.
        const BlobEntry& picture =
            Blob(entry.name == "morph_start_mesh" ? "morph_start" : "morph_end");
        RgbImage image = DecodeToRgb(file, picture);
        DrawMesh(image, MeshPoints(entry, StoredBytes(file, entry)));
        written.push_back(pngPath(entry));
        WritePng(written.back(), kPictureWidth, kPictureHeight, png::Colour::kRgb, image.bytes);
        break;
      }
    }
  }
  return written;
}

}  // namespace kalvero::container
