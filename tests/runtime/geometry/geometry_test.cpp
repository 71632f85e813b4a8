/*
 * Checks integer 3D geometry in 16-bit arithmetic: a sine table, angle addition, point rotation,
 * projection to the screen and the facing test, followed by a random number generator. The
 * expected values depend on exact rounding, truncation and wrap-around, so a mathematically better
 * formula would fail. The error tests run small programs under the emulated DOS, where a bad index
 * or division ends the program; the result is then read from the last report and the return code.
 */
#include "runtime/geometry/geometry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/machine.h"
#include "runtime/geometry/random.h"

namespace kalvero::runtime {
namespace {

class GeometryTest : public ::testing::Test {
 protected:
  // pc has to be declared before geometry, which is constructed from it.
  Machine pc;
  Geometry geometry{pc};
};

TEST_F(GeometryTest, SineTableValues) {
  // Entries are the sine times 255, rounded to the nearest integer: 60 degrees gives 220.8, stored
  // as 221. The table goes on to 450, repeating the first quarter, so an angle up to 90 past a
  // full turn needs no wrapping.
  struct Case {
    size_t index;
    int16_t value;
  };
  for (const Case& c : {Case{0, 0}, Case{1, 4}, Case{45, 180}, Case{60, 221}, Case{89, 255},
                        Case{90, 255}, Case{135, 180}, Case{180, 0}, Case{225, -180},
                        Case{270, -255}, Case{359, -4}, Case{360, 0}, Case{450, 255}}) {
    EXPECT_EQ(geometry.sineTable[c.index], c.value) << c.index;
  }
  // Values on a half may round either way.
  for (size_t i : {30, 150, 390}) {
    EXPECT_TRUE(geometry.sineTable[i] == 127 || geometry.sineTable[i] == 128) << i;
  }
  for (size_t i : {210, 330}) {
    EXPECT_TRUE(geometry.sineTable[i] == -127 || geometry.sineTable[i] == -128) << i;
  }
  for (size_t i = 0; i <= 90; ++i) EXPECT_EQ(geometry.sineTable[i + 360], geometry.sineTable[i]);
}

TEST_F(GeometryTest, SineOfLooksUpTheTable) {
  EXPECT_EQ(geometry.SineOf(90), 255);
  EXPECT_EQ(geometry.SineOf(270), -255);
  EXPECT_EQ(geometry.SineOf(450), 255);
}

TEST(AngleAddTest, BringsTheSumBackIntoOneTurn) {
  struct Case {
    int8_t step;
    int16_t angle, result;
  };
  // A sum outside 0 to 359 is corrected by one turn: 355 + 5 gives 0, and 100 - 128 = -28 gives
  // 332. One correction is enough for a starting angle within a turn, because an 8-bit step is
  // shorter than a turn.
  for (const Case& c : {Case{1, 0, 1}, Case{5, 354, 359}, Case{5, 355, 0}, Case{10, 358, 8},
                        Case{-1, 0, 359}, Case{-8, 3, 355}, Case{-128, 100, 332},
                        Case{127, 300, 67}, Case{0, 359, 359}, Case{-5, 5, 0}}) {
    EXPECT_EQ(AngleAdd(c.step, c.angle), c.result) << int{c.step} << " + " << c.angle;
  }
}

// Model point, angles in degrees and translation, followed by the expected result in capitals.
struct RotateCase {
  std::string name;
  int16_t x, y, z;
  uint16_t yaw, pitch, roll;
  int16_t tx, ty, tz;
  int16_t X, Y, Z;
};

TEST_F(GeometryTest, RotatePointInSixteenBits) {
  // In the first case 10 * 255 >> 8 = 9 and 9 * 255 >> 8 = 8, so even no turn shrinks a point. For
  // -10 both shifts round down and it stays -10. In "product wraps", 45645 becomes -19891, and
  // shifted by 8 that is -78. In "sum wraps", 32767 + 8 becomes -32761.
  const std::vector<RotateCase> cases = {
      // Two multiplications by 255 with shifts by 8 on each coordinate.
      {"no turn", 10, 10, 10, 0, 0, 0, 0, 0, -500, 8, 8, -492},
      // Shifts round toward minus infinity.
      {"no turn, negative", -10, -10, -10, 0, 0, 0, 0, 0, 0, -10, -10, -10},
      // Only the low byte of a model word counts, as a signed byte.
      {"model words", 0x01F6, 0x7F0A, 0x00FF, 0, 0, 0, 0, 0, 0, -10, 8, -1},
      {"yaw 90 turns x into z", 10, 0, 0, 90, 0, 0, 0, 0, 0, 0, 0, 8},
      {"roll 90 turns x into -y", 10, 0, 0, 0, 0, 90, 0, 0, 0, 0, -8, 0},
      {"pitch 90 turns y into -z", 0, 10, 0, 0, 90, 0, 0, 0, 0, 0, 0, -8},
      {"translation last", 10, 10, 10, 0, 0, 0, 100, -100, -1000, 108, -92, -992},
      // 400 is wrapped once, to 40.
      {"angle above 359", 20, 5, -7, 400, 0, 0, 0, 0, 0, 19, 3, 5},
      {"angle 40", 20, 5, -7, 40, 0, 0, 0, 0, 0, 19, 3, 5},
      {"all three turns", 30, -20, 15, 123, 271, 359, 7, -9, -600, -22, -26, -619},
      // The roll product 255 x 179 leaves 16 bits and wraps.
      {"product wraps", 127, 0, -128, 45, 0, 0, 0, 0, 0, -78, 0, -1},
      {"sum wraps", 10, 10, 10, 0, 0, 0, 0, 0, 32767, 8, 8, -32761},
  };
  for (const RotateCase& c : cases) {
    SCOPED_TRACE(c.name);
    int16_t X = 0, Y = 0, Z = 0;
    geometry.RotatePoint(c.x, c.y, c.z, c.yaw, c.pitch, c.roll, c.tx, c.ty, c.tz, X, Y, Z);
    EXPECT_EQ(X, c.X);
    EXPECT_EQ(Y, c.Y);
    EXPECT_EQ(Z, c.Z);
  }
  int16_t X = 0, Y = 0, Z = 0;
  // The overload taking an ObjectPose must agree with the "translation last" case above.
  geometry.RotatePoint(10, 10, 10, ObjectPose{0, 0, 0, 100, -100, -1000}, X, Y, Z);
  EXPECT_EQ(X, 108);
  EXPECT_EQ(Z, -992);
}

TEST_F(GeometryTest, ProjectPointMirrorsThroughTheCentre) {
  struct Case {
    int16_t X, Y, Z;
    int16_t sx, sy;
  };
  // The expected values follow 160 + 350 * X / Z and 100 + 350 * Y / Z. For (-40, -20, -100) that
  // is 160 + 140 = 300 and 100 + 70 = 170.
  for (const Case& c : {Case{10, 0, -350, 150, 100}, Case{0, 10, -350, 160, 90},
                        Case{0, 0, -50, 160, 100}, Case{-40, -20, -100, 300, 170},
                        // Quotients truncate toward zero: -1.17 and 1.17.
                        Case{1, -1, -300, 159, 101}, Case{-1, 1, -300, 161, 99},
                        // Behind the viewer the picture is not mirrored.
                        Case{10, 10, 350, 170, 110}}) {
    int16_t sx = 0, sy = 0;
    geometry.ProjectPoint(c.X, c.Y, c.Z, sx, sy);
    EXPECT_EQ(sx, c.sx) << c.X << "," << c.Y << "," << c.Z;
    EXPECT_EQ(sy, c.sy) << c.X << "," << c.Y << "," << c.Z;
  }
}

TEST_F(GeometryTest, FacesViewerBySixteenBitCrossProduct) {
  struct Case {
    std::string name;
    // Three corners as x, y pairs. The sign of the cross product of the two edges from the first
    // corner decides, with zero counting as facing. 40000 wraps to -25536, so a large triangle can
    // give the opposite answer.
    std::array<int16_t, 6> corners;
    bool facing;
  };
  const std::vector<Case> cases = {
      {"one way round", {0, 0, 10, 0, 0, 10}, true},
      {"the other way round", {0, 0, 0, 10, 10, 0}, false},
      {"on one line counts as facing", {0, 0, 5, 5, 10, 10}, true},
      // 200 x 200 = 40000 is negative in 16 bits.
      {"product wraps", {0, 0, 200, 0, 0, 200}, false},
  };
  for (const Case& c : cases) {
    const auto& p = c.corners;
    EXPECT_EQ(geometry.FacesViewer(p[0], p[1], p[2], p[3], p[4], p[5]), c.facing) << c.name;
  }
}

// --- Run-time errors ------------------------------------------------------------

class SineProgram : public Program {
 public:
  explicit SineProgram(uint16_t index) : index_(index) {}
  void Main(Machine& pc, std::string_view) override {
    Geometry geometry(pc);
    // A failed range check ends the program inside SineOf, so Halt is reached only with an index
    // the table holds.
    pc.dos().Halt(static_cast<uint8_t>(geometry.SineOf(index_)));
  }

 private:
  uint16_t index_;
};

TEST(GeometryRangeCheck, AnIndexPastTheTableEndsWithRunTimeError201) {
  struct Case {
    uint16_t index;
    std::optional<uint16_t> runError;
  };
  // 450 is the last entry; a negative angle wrapped to 16 bits lands far past it.
  for (const Case& c : {Case{450, std::nullopt}, Case{451, 201}, Case{65535, 201}}) {
    // A new machine for each case keeps the report of an earlier program out of the check.
    Machine pc;
    pc.dos().SetStdout([](std::string_view) {});
    pc.SetDiagnosticSink([](const std::string&) {});
    // Static storage lets the lambda below use the index without capturing it. It is assigned in a
    // separate statement because a static initializer would run for the first case only.
    static uint16_t index;
    index = c.index;
    pc.dos().ExecProgram(
        {"sine", "SINE.EXE", [] { return std::unique_ptr<Program>(new SineProgram(index)); }}, "");
    EXPECT_EQ(pc.dos().lastReport().runError, c.runError) << c.index;
  }
}

// MakeProjectProgram takes no arguments, so the test hands over the coordinates through these
// globals and must set them before ExecProgram.
int16_t g_projectZ = 0;
int16_t g_projectX = 0;

class ProjectProgram : public Program {
 public:
  void Main(Machine& pc, std::string_view) override {
    Geometry geometry(pc);
    int16_t sx = 0, sy = 0;
    geometry.ProjectPoint(g_projectX, 0, g_projectZ, sx, sy);
    // The exit code carries the low byte of the screen x: 10 at depth -350 gives 150, which the
    // test expects after a normal end.
    pc.dos().Halt(static_cast<uint8_t>(sx));
  }
};

std::unique_ptr<Program> MakeProjectProgram() {
  return std::make_unique<ProjectProgram>();
}

TEST(GeometryDivideError, EndsTheProgramWithRunTimeError200) {
  struct Case {
    int16_t X, Z;
    std::optional<uint16_t> runError;
  };
  // Z = 0, and a quotient of -11468450 that does not fit in 16 bits.
  for (const Case& c : {Case{10, 0, 200}, Case{32767, -1, 200}, Case{10, -350, std::nullopt}}) {
    Machine pc;
    pc.dos().SetStdout([](std::string_view) {});
    pc.SetDiagnosticSink([](const std::string&) {});
    g_projectX = c.X;
    g_projectZ = c.Z;
    pc.dos().ExecProgram({"project", "PROJECT.EXE", &MakeProjectProgram}, "");
    EXPECT_EQ(pc.dos().lastReport().runError, c.runError) << c.X << "/" << c.Z;
    // A run-time error also sets the return code to its own number, so a failed division is seen
    // both in the report and here.
    EXPECT_EQ(pc.dos().ReturnCode(), c.runError ? 200 : 150);
  }
}

// --- Random numbers -------------------------------------------------------------

TEST(RandomTest, DrawsFromSeedZero) {
  Machine pc;
  RandomGenerator random(pc);
  std::vector<uint16_t> got;
  // The draws share one seed that moves on with each call, so the expected list holds only for
  // these ranges in this order. A range of 1 can give nothing but 0.
  for (int range : {100, 100, 2, 6, 500, 65535, 1})
    got.push_back(random.Random(static_cast<uint16_t>(range)));
  EXPECT_EQ(got, (std::vector<uint16_t>{0, 3, 1, 1, 136, 44016, 0}));
  // A range of 0 has no valid result below it and must give 0 rather than fail.
  EXPECT_EQ(random.Random(0), 0);
}

TEST(RandomTest, RandomizeTakesTheDosTimeOfDay) {
  // 13:45:30.25
  Machine::Config config;
  config.timeOfDay = ((13 * 60 + 45) * 60 + 30) * kSecond + 250 * kMillisecond;
  Machine pc(config);
  RandomGenerator random(pc);
  random.Randomize();
  // The seed packs hour, minute, second and hundredths from the high byte down: 0Dh = 13, 2Dh =
  // 45, 1Eh = 30 and 19h = 25, the last from 250 milliseconds.
  EXPECT_EQ(random.seed, 0x0D2D1E19u);
  // The same moment gives the same numbers.
  RandomGenerator again(pc);
  again.seed = 0x0D2D1E19u;
  for (int i = 0; i < 10; ++i) EXPECT_EQ(random.Random(1000), again.Random(1000));
}

}  // namespace
}  // namespace kalvero::runtime
