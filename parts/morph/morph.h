#pragma once
#include <cstdint>
#include <memory>
#include <string_view>

#include "parts/morph/morph_mesh.h"
#include "parts/morph/morph_palette.h"
#include "platform/program.h"

namespace kalvero {
class Machine;
}

namespace kalvero::runtime {
class TexturedPolygonFill;
class Video;
}  // namespace kalvero::runtime

namespace kalvero::parts::morph {

inline constexpr uint8_t kExitNoPlayer = 1;
inline constexpr int kFramesPerRun = 30;

// Where the pictures and meshes lie in the data container, and the lengths
// the picture loader asks for.
inline constexpr uint32_t kEndPictureOffset = 611883;
inline constexpr uint16_t kEndPictureLength = 46004;
inline constexpr uint32_t kStartPictureOffset = 602624;
inline constexpr uint16_t kStartPictureLength = 9387;
inline constexpr uint32_t kStartMeshOffset = 657759;
inline constexpr uint32_t kEndMeshOffset = 657857;

// KALVERO.007: the left strip of the screen morphs from one picture into
// another and back, twice, through a warped mesh and the palette; then the
// music fades out.
class MorphPart : public Program {
 public:
  void Main(Machine& pc, std::string_view commandTail) override;

 private:
  // 30 retrace-paced frames, ending on the exact picture.
  void RunMorph(Machine& pc, runtime::Video& video, runtime::TexturedPolygonFill& fill,
                bool forward);

  uint16_t startPicture_ = 0;
  uint16_t endPicture_ = 0;
  uint16_t workStrip_ = 0;
  MorphPalette palette_;
  CellCounts counts_;
  MorphMesh startMesh_, endMesh_, currentMesh_, meshStep_;
};

std::unique_ptr<Program> MakeProgram();

}  // namespace kalvero::parts::morph
