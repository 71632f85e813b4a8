// The show's pictures as the effect parts read them: laid out at their container
// offsets with the bytes that follow them, and decoded by the runtime's LoadPicture.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "artwork/pictures/show_pictures.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "runtime/screen/picture_loader.h"
#include "tests/support/test_program.h"

namespace kalvero::artwork {
namespace {

// The read length exceeds the picture's own size, so bytes of whatever follows are read too. The
// drawing takes 352031 - 323094 = 28937 bytes but is read with 29065, which brings in 128 bytes of
// the photo.
struct Placement {
  const char* name;
  std::uint32_t offset;
  std::uint16_t readLength;  // as the reading part asks for it
};

// Container order from the first picture to the last mesh; the modules before them
// stand in as zero bytes.
constexpr std::uint32_t kFirstPicture = 323094;
// The offsets below hold only while each stored size stays as it is; a picture that grew by one
// byte would shift those after it.
constexpr std::uint32_t kContainerSize = 657955;
constexpr Placement kPictures[] = {
    {"title_falcon_drawing", 323094, 29065},
    {"title_falcon_photo", 352031, 27271},
    {"title_logo", 379174, 5154},
    {"title_spire_top", 384200, 5464},
    {"title_cathedral", 389536, 21873},
    {"cube_picture2", 411281, 50615},
    {"cube_face", 460617, 18068},
    {"emblem_background", 478557, 58660},
    {"morph_start", 602624, 9387},
    {"morph_end", 611883, 46004},
};

std::string Container() {
  std::string file(kFirstPicture, '\0');
  for (const ShowPicture& entry : ShowPictures()) {
    const auto stored = EncodePicture(entry.make(), entry.storedSize);
    file.append(stored.begin(), stored.end());
    // The height map sits between the emblem and the first morph picture, so it must be appended
    // here for morph_start to land on its offset.
    if (std::string(entry.name) == "emblem_background") {
      const auto heights = MakeHeightMap();
      file.append(heights.begin(), heights.begin() + kHeightMapStoredSize);
    }
  }
  for (const MorphMesh& mesh : {MakeMorphStartMesh(), MakeMorphEndMesh()}) {
    const auto bytes = SerializeMesh(mesh);
    file.append(bytes.begin(), bytes.end());
  }
  return file;
}

TEST(ShowPicturesThroughLoadPicture, EveryPictureLoadsAtItsOffsetWithItsSurplus) {
  testing::TempDirs dirs;
  const std::string container = Container();
  // Checked first, because a wrong total means the offsets no longer point at the pictures.
  ASSERT_EQ(container.size(), kContainerSize);
  dirs.WriteShowFile("KALVERO.EXE", container);

  for (const Placement& placement : kPictures) {
    SCOPED_TRACE(placement.name);
    const ShowPicture* entry = nullptr;
    for (const ShowPicture& e : ShowPictures()) {
      if (placement.name == std::string(e.name)) entry = &e;
    }
    ASSERT_NE(entry, nullptr);
    const Picture picture = entry->make();

    // A new machine for each picture keeps pixels or colours left by the one before from passing
    // as a successful load.
    Machine pc;
    pc.dos().SetRoots(dirs.show(), dirs.driveC());
    std::vector<std::uint8_t> pixels(kPicturePixels);
    const auto outcome = testing::RunAsProgram(pc, [&](Machine& m) {
      // DOS allocates in paragraphs of 16 bytes: 4000 x 16 = 64000, one picture.
      const std::uint16_t segment = m.dos().Allocate(4000).value;
      // The offset goes in as two 16-bit halves: 323094 is 4 x 65536 + 60950.
      runtime::PictureLoader(m).LoadPicture(
          segment, "KALVERO.EXE", true, static_cast<std::uint16_t>(placement.offset >> 16),
          static_cast<std::uint16_t>(placement.offset & 0xFFFF), placement.readLength);
      m.memory().ReadBlock({segment, 0}, pixels.data(), pixels.size());
    });
    ASSERT_FALSE(outcome.runError.has_value()) << outcome.output;
    EXPECT_TRUE(pixels == picture.pixels);
    std::array<std::uint8_t, kPaletteBytes> shifted{};
    for (std::size_t i = 0; i < kPaletteBytes; ++i) {
      // The VGA's DAC has six bits per component, so the stored 255 arrives as 63.
      shifted[i] = static_cast<std::uint8_t>(picture.palette[i] >> 2);
    }
    EXPECT_TRUE(pc.vga().dac() == shifted);
  }
}

}  // namespace
}  // namespace kalvero::artwork
