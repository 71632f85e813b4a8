#include "artwork/pictures/show_pictures.h"
#include "artwork/pictures/draw.h"

namespace kalvero::artwork {
namespace {

constexpr int kStripWidth = 92;

MorphMesh GridMesh(double headY) {
  MorphMesh mesh;
  const double xs[5] = {0, 23, 46, 69, kStripWidth};
  const double ys[4] = {0, headY, 130, 199};  // border rows never move
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 5; ++column) {
      const double x = xs[column];
      const double y = (column == 0 || column == 4) ? (row == 1 ? 80 : ys[row]) : ys[row];
      mesh.points.push_back(static_cast<std::int16_t>(std::lround(x * 64)));
      mesh.points.push_back(static_cast<std::int16_t>(std::lround(y * 64)));
    }
  }
  return mesh;
}

}  // namespace

Picture MakeMorphStart() {
  Picture p;
  SetRamp(p, 0, 15, {{0, 0, 0}, {240, 230, 200}});
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      const double d = Length(Vec2{x + 0.5, y + 0.5} - Vec2{46, 80});
      p.At(x, y) = x < kStripWidth && d < 30 ? static_cast<std::uint8_t>(14 - d / 3) : 0;
    }
  }
  return p;
}

Picture MakeMorphEnd() {
  Picture p;
  SetRamp(p, 0, 15, {{0, 0, 0}, {255, 200, 90}});
  SetRamp(p, 226, 30, {{10, 10, 30}, {200, 210, 255}});
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      const double d = Length(Vec2{x + 0.5, y + 0.5} - Vec2{46, 60});
      if (x < kStripWidth) {
        p.At(x, y) = y == 0 ? 255 : (d < 30 ? static_cast<std::uint8_t>(14 - d / 3) : 0);
      } else {
        p.At(x, y) = static_cast<std::uint8_t>(226 + QuantiseLevel(FractalNoise(x / 20.0, y / 20.0, 5, 5), 30, x, y, 0));
      }
    }
  }
  return p;
}

MorphMesh MakeMorphStartMesh() { return GridMesh(80); }
MorphMesh MakeMorphEndMesh() { return GridMesh(60); }

}  // namespace kalvero::artwork
