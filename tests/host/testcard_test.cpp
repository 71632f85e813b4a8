// The test card: the path from a program to the picture, run twice.
#include "host/session/testcard.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/dos.h"
#include "platform/machine.h"

namespace kalvero {
namespace {

// Each call builds its own Machine and registry, so two runs share no state; the result holds one
// hash per frame, over pixels and palette.
std::vector<uint64_t> TestCardFrameDigests() {
  Machine pc;
  ProgramRegistry registry;
  registry.Add({"testcard", "TESTCARD", &host::MakeTestCard});
  std::vector<uint64_t> digests;
  pc.AddFrameListener([&](const Frame& f) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint8_t b) { h = (h ^ b) * 1099511628211ull; };
    for (uint8_t p : f.pixels) mix(p);
    for (uint8_t c : f.dac) mix(c);
    digests.push_back(h);
  });
  pc.PowerOffAt(2 * kSecond);
  // Power-off leaves ExecProgram as an exception, and catching it here keeps the digests gathered
  // so far.
  try {
    pc.dos().ExecProgram(*registry.FindById("testcard"), "");
  } catch (const PowerOff&) {
  }
  return digests;
}

TEST(Determinism, TwoRunsOfTheTestCardGiveIdenticalFrames) {
  std::vector<uint64_t> first = TestCardFrameDigests();
  std::vector<uint64_t> second = TestCardFrameDigests();
  // 2 x 70.086 is 140.17, so one frame of slack; it also keeps indexes 50 and 51 in range.
  ASSERT_GE(first.size(), 139u);  // 2 s at 70.086 Hz
  EXPECT_EQ(first, second);
  EXPECT_NE(first[50], first[51]) << "the marker moves every frame";
}

}  // namespace
}  // namespace kalvero
