#pragma once
#include <array>
#include <cstdint>

#include "parts/emblem/choreography.h"
#include "parts/emblem/emblem_model.h"
#include "parts/emblem/emblem_stage.h"

namespace kalvero::runtime {
class PlayerLink;
}

namespace kalvero::parts::emblem {

// The player's sync byte that ends the scenes.
inline constexpr uint8_t kEmblemSync = 5;

// Minimum and maximum x and y of the projected points, as words.
struct BoundingBox {
  int16_t minX = 0, maxX = 0, minY = 0, maxY = 0;
  friend bool operator==(const BoundingBox&, const BoundingBox&) = default;
};

// The shaded emblem over the background: one frame per vertical retrace,
// each page erased by restoring what the frame two earlier covered on it.
class EmblemScene {
 public:
  EmblemScene(EmblemStage& stage, runtime::PlayerLink& link) : stage_(stage), link_(link) {}

  // Runs until sync byte 5 equals target, checked after each frame.  With
  // freshPages non-zero the first two frames erase with the whole picture.
  void RunEmblemScene(uint8_t freshPages, uint8_t target);
  // The triangles of face `face` (1..18) in its colour on the draw page.
  void DrawEmblemFace(uint8_t face);

  // Rotates and projects the 32 points with the emblem's pose.
  void TransformPoints();
  // Colours every face and draws those that face the viewer, in table order.
  void DrawFaces();
  // The box of the 32 projected points.
  BoundingBox ProjectedBox() const;

  EmblemChoreography choreography;
  std::array<RotatedPoint, kPointCount> rotated{};
  std::array<ScreenPoint, kPointCount> projected{};
  std::array<uint8_t, kFaceCount> faceColour{};
  BoundingBox currentBox;
  BoundingBox previousBox;
  // Frames of the scene last run.
  uint16_t frameCounter = 0;

 private:
  // Waits for the display, sets the start address, waits for the retrace that takes it.
  void ShowDrawPage();

  EmblemStage& stage_;
  runtime::PlayerLink& link_;
};

}  // namespace kalvero::parts::emblem
