/*
 * Checks how a stored mesh is read and how it moves frame by frame. The loading tests put the mesh
 * bytes behind a padding of zeros in a show file, load them inside an emulated program, and look
 * at the points, the cell counts and the run-time error that come back. The stepping tests need no
 * machine: they build small meshes by hand and work out the expected points in plain integers.
 */
#include "parts/morph/morph_mesh.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/machine.h"
#include "tests/parts/morph/morph_fixture.h"
#include "tests/support/test_program.h"

namespace kalvero::parts::morph {
namespace {

constexpr uint32_t kOffset = 1000;

class MorphMeshTest : public ::testing::Test {
 protected:
  MorphMeshTest() { pc.dos().SetRoots(dirs.show(), dirs.driveC()); }

  // A file with `bytes` at kOffset, read with LoadMorphMesh by a program.
  testing::ProgramOutcome Load(const std::vector<uint8_t>& bytes) {
    // With zeros for padding, a loader that ignored the offset would read 0 rows and 0 columns and
    // fail the count checks.
    std::string file(kOffset, '\0');
    file.append(bytes.begin(), bytes.end());
    dirs.WriteShowFile("MESH.DAT", file);
    return testing::RunAsProgram(
        pc, [this](Machine& m) { LoadMorphMesh(m, mesh, counts, "MESH.DAT", kOffset); });
  }

  testing::TempDirs dirs;
  Machine pc;
  MorphMesh mesh;
  CellCounts counts;
};

TEST_F(MorphMeshTest, ReadsTheCountsAndThePointsWhateverTheSignature) {
  const testing::StoredMesh stored = testing::MorphEndMesh();
  for (std::string_view signature : {std::string_view("VH 95 Morphing.\x1A"),
                                     std::string_view("another mesh!!!!"), std::string_view("")}) {
    SCOPED_TRACE(std::string(signature));
    testing::StoredMesh m = stored;
    m.signature = signature;
    // Cleared for each signature, so points left by the round before can't pass for freshly loaded
    // ones.
    mesh = {};
    const testing::ProgramOutcome outcome = Load(testing::MeshBytes(m));
    ASSERT_FALSE(outcome.runError);
    EXPECT_EQ(counts.rows, 3);
    EXPECT_EQ(counts.columns, 4);
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 5; ++c) {
        const auto p = static_cast<size_t>(2 * (5 * r + c));
        EXPECT_EQ(mesh.At(r, c).x, stored.points[p]) << r << "," << c;
        EXPECT_EQ(mesh.At(r, c).y, stored.points[p + 1]) << r << "," << c;
      }
    }
    // Nothing beyond the mesh's own points.
    EXPECT_EQ(mesh.At(0, 5), MeshPoint{});
    EXPECT_EQ(mesh.At(4, 0), MeshPoint{});
  }
}

TEST_F(MorphMeshTest, AShortOrOversizedMeshEndsTheProgram) {
  const std::vector<uint8_t> whole = testing::MeshBytes(testing::MorphStartMesh());
  struct Case {
    std::string what;
    std::vector<uint8_t> bytes;
    uint16_t runError;
  };
  // All 22 * 2 points are stored, two values each, so the file is long enough and the expected
  // error is 201, not the 100 of a short read.
  testing::StoredMesh big = testing::MorphStartMesh();
  big.rows = 21;
  big.columns = 1;
  big.points.assign(2 * 22 * 2, 64);
  const std::vector<Case> cases = {
      {"inside the signature", {whole.begin(), whole.begin() + 10}, 100},
      {"before C", {whole.begin(), whole.begin() + 17}, 100},
      {"inside the last point", {whole.begin(), whole.end() - 1}, 100},
      // 22 rows of points would overrun the 21 x 21 array.
      {"22 rows of points", testing::MeshBytes(big), 201},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Load(c.bytes).runError, c.runError);
  }
}

TEST(MorphMeshStepTest, StepsAreTruncatedThirtieths) {
  MorphMesh start, end;
  // One row of two cells has 2 x 3 points. Truncation goes toward zero: -3001 / 30 gives -100
  // where rounding down would give -101, and -29 / 30 gives 0, not -1.
  const CellCounts counts{1, 2};
  // Row 0: 3001, -3001, 29; row 1: -29, 30, 0 (x), and y the other way.
  const int16_t ends[6] = {3001, -3001, 29, -29, 30, 0};
  for (int p = 0; p < 6; ++p) {
    end.At(p / 3, p % 3) = {ends[p], static_cast<int16_t>(-ends[p])};
  }
  const MorphMesh steps = MeshSteps(start, end, counts);
  const int16_t want[6] = {100, -100, 0, 0, 1, 0};
  for (int p = 0; p < 6; ++p) {
    EXPECT_EQ(steps.At(p / 3, p % 3).x, want[p]) << p;
    EXPECT_EQ(steps.At(p / 3, p % 3).y, -want[p]) << p;
  }
}

TEST(MorphMeshStepTest, TheLastRowAndColumnNeverMove) {
  const CellCounts counts{3, 4};
  MorphMesh start, steps;
  for (int r = 0; r <= 3; ++r) {
    for (int c = 0; c <= 4; ++c) {
      start.At(r, c) = {static_cast<int16_t>(c * 1000), static_cast<int16_t>(r * 1000)};
      // The border points get steps too, so they stay put only if StepMesh leaves them out. The
      // others move 30 * 7 = 210 and 30 * -3 = -90.
      steps.At(r, c) = {7, -3};
    }
  }
  MorphMesh current = start;
  for (int k = 0; k < 30; ++k) StepMesh(current, steps, counts, true);
  for (int r = 0; r <= 3; ++r) {
    for (int c = 0; c <= 4; ++c) {
      const bool moves = r < 3 && c < 4;
      EXPECT_EQ(current.At(r, c).x, start.At(r, c).x + (moves ? 210 : 0)) << r << "," << c;
      EXPECT_EQ(current.At(r, c).y, start.At(r, c).y - (moves ? 90 : 0)) << r << "," << c;
    }
  }
  // Going back takes off the same whole steps, so no rounding builds up and the start returns
  // exactly.
  for (int k = 0; k < 30; ++k) StepMesh(current, steps, counts, false);
  EXPECT_EQ(current, start);
}

}  // namespace
}  // namespace kalvero::parts::morph
