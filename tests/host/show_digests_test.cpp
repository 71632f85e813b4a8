// Every frame and every sample of the whole show, held to a recorded run:
// changes made for speed must leave the picture and the sound as they are.
// The expected digests are tests/host/show_digests.txt.  When a change is
// meant to alter what the show looks or sounds like, regenerate them on
// purpose with
//   KALVERO_REGENERATE_DIGESTS=1 ctest --preset default -R ShowDigests
// and say in the commit why they changed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/run_kalvero.h"
#include "tests/support/temp_dir.h"

namespace kalvero::host {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// A few seconds past the loader's end screen, which the show reaches at 436 s.
constexpr const char* kPowerOff = "440";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(ShowDigestsTest, EveryFrameAndTheWavOfTheWholeShowAreAsRecorded) {
  const fs::path expectedFile = fs::path(KALVERO_SOURCE_DIR) / "tests/host/show_digests.txt";
  const kalvero::testing::TempDir root("kalvero-digests");
  const fs::path show = root / "show";
  fs::copy(fs::path(KALVERO_BINARY_DIR) / "show", show, fs::copy_options::recursive);
  const RunResult run =
      RunCommand({KalveroBinary().string(), "--headless", "--show-dir", show.string(), "--drive-c",
                  (root / "c").string(), "--keys", "Enter@3", "--wav", "show.wav", "--digests",
                  "show.digests", "--until", kPowerOff},
                 root, root, {"ULTRASND=", "BLASTER="});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string actual = ReadText(root / "show.digests");
  ASSERT_NE(actual.find("\nwav "), std::string::npos) << actual;

  if (const char* regenerate = std::getenv("KALVERO_REGENERATE_DIGESTS");
      regenerate && std::string(regenerate) == "1") {
    std::ofstream(expectedFile, std::ios::binary) << actual;
    GTEST_SKIP() << "wrote " << expectedFile;
  }

  const std::vector<std::string> expected = Lines(ReadText(expectedFile));
  const std::vector<std::string> got = Lines(actual);
  ASSERT_FALSE(expected.empty()) << "no digests recorded in " << expectedFile;
  // Line by line, so a failure names the program run (or the WAV) that changed.
  for (size_t i = 0; i < std::max(expected.size(), got.size()); ++i) {
    EXPECT_EQ(i < got.size() ? got[i] : "(missing)", i < expected.size() ? expected[i] : "(none)")
        << "line " << i;
  }
  // Each effect part shows frames of its own: a run that stopped drawing fails too.
  for (char n = '1'; n <= '8'; ++n) {
    const std::string part = std::string("KALVERO.00") + n;
    EXPECT_NE(actual.find(part + " first "), std::string::npos) << part;
  }
}

}  // namespace
}  // namespace kalvero::host
