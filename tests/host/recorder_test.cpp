// The recorder against ffmpeg's own reading of what it wrote: every frame at
// its place, repeated pictures included, and the sound to the sample.
#include "host/recording/recorder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

#include "host/window/frame_pixels.h"
#include "platform/vga.h"
#include "tests/host/run_kalvero.h"
#include "tests/support/temp_dir.h"

namespace kalvero::host {
namespace {

using testing_support::FindInPath;
using testing_support::RunCommand;
using testing_support::RunResult;

constexpr int kFrames = 150;
constexpr int kRate = 22050;

// Picture p: blocks of 16 x 8 pixels of random colours, over a random
// palette, so each picture is far from every other one.
Frame Picture(int p) {
  std::mt19937 random(static_cast<uint32_t>(1000 + p));
  Frame f;
  f.pixels.resize(320 * 200);
  std::array<uint8_t, 20 * 25> blocks;
  for (auto& b : blocks) b = static_cast<uint8_t>(random());
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) f.pixels[y * 320 + x] = blocks[(y / 8) * 20 + x / 16];
  }
  for (auto& c : f.dac) c = static_cast<uint8_t>(random() & 63);
  return f;
}

// Which picture frame n shows: the first 60 frames hold each picture for
// five frames (more than a pipe's worth of repeats), then each frame is new,
// and the last picture comes back at the end.
int PictureOf(int n) {
  if (n < 60) return n / 5;
  if (n >= kFrames - 3) return 3;
  return n;
}

class RecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (FindInPath("ffmpeg").empty()) GTEST_SKIP() << "no ffmpeg";
  }

  // Records the frames, and a ramp of sound up to a little after the last
  // frame's end; returns the sound played.
  std::vector<int16_t> Record(const std::filesystem::path& output, const RecordSettings& settings) {
    Recorder recorder;
    std::string error;
    EXPECT_TRUE(recorder.Start(output, settings, &error)) << error;
    std::vector<int16_t> played;
    const SoundCard::Format format{kRate, 2};
    auto sampleAt = [](VirtualTime t) { return static_cast<int64_t>(t) * kRate / kSecond; };
    for (int n = 0; n < kFrames; ++n) {
      Frame f = Picture(PictureOf(n));
      f.number = static_cast<uint64_t>(n);
      f.time = Vga::FrameStart(n);
      recorder.AddFrame(f);
      // The sound of this frame, and at the last one some beyond it.
      const int64_t from = sampleAt(Vga::FrameStart(n));
      const int64_t to = sampleAt(Vga::FrameStart(n + 1)) + (n == kFrames - 1 ? 700 : 0);
      std::vector<int16_t> chunk;
      for (int64_t s = from; s < to; ++s) {
        chunk.push_back(static_cast<int16_t>(s * 7));
        chunk.push_back(static_cast<int16_t>(-s * 3));
      }
      recorder.Play(format, chunk, Vga::FrameStart(n));
      played.insert(played.end(), chunk.begin(), chunk.end());
    }
    EXPECT_TRUE(recorder.Finish(&error)) << error;
    return played;
  }

  std::vector<uint8_t> Decode(const std::filesystem::path& file, std::vector<std::string> what) {
    std::vector<std::string> argv = {"ffmpeg", "-v", "error",      "-nostdin",
                                     "-y",     "-i", file.string()};
    argv.insert(argv.end(), what.begin(), what.end());
    argv.push_back((dir_ / "decoded").string());
    RunResult r = RunCommand(argv, dir_, dir_);
    EXPECT_EQ(r.status, 0) << r.err;
    std::ifstream in(dir_ / "decoded", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // The sound as long as the video, to the sample: what was played after the
  // last frame's end is cut.
  void ExpectTheSoundPlayed(const std::filesystem::path& file, std::vector<int16_t> played) {
    const std::vector<uint8_t> raw = Decode(file, {"-map", "0:a", "-f", "s16le"});
    std::vector<int16_t> decoded(raw.size() / 2);
    std::memcpy(decoded.data(), raw.data(), decoded.size() * 2);
    played.resize(static_cast<size_t>(Vga::FrameStart(kFrames) * kRate / kSecond) * 2);
    ASSERT_EQ(decoded.size(), played.size());
    for (size_t i = 0; i < played.size(); ++i) ASSERT_EQ(decoded[i], played[i]) << "sample " << i;
  }

  kalvero::testing::TempDir dir_{"kalvero-recorder"};
};

TEST_F(RecorderTest, LosslessHoldsEveryFrameAtItsPlaceAndTheSoundToTheSample) {
  RecordSettings settings;
  settings.lossless = true;
  const std::vector<int16_t> played = Record(dir_ / "run.mkv", settings);
  const std::vector<uint8_t> video =
      Decode(dir_ / "run.mkv", {"-map", "0:v", "-f", "rawvideo", "-pix_fmt", "rgb24"});
  const size_t frameBytes = size_t{kCaptureWidth} * kCaptureHeight * 3;
  ASSERT_EQ(video.size(), kFrames * frameBytes);
  std::vector<uint8_t> expected(frameBytes);
  for (int n = 0; n < kFrames; ++n) {
    FrameToCaptureRgb(Picture(PictureOf(n)), expected);
    ASSERT_TRUE(std::equal(expected.begin(), expected.end(), video.begin() + n * frameBytes))
        << "frame " << n << " is not picture " << PictureOf(n);
  }
  ExpectTheSoundPlayed(dir_ / "run.mkv", played);
}

// The file to share: each decoded frame is close to its own picture's 4:2:0
// capture and far from the pictures before and after it.
TEST_F(RecorderTest, SharedFileHoldsEachFrameAtItsPlace) {
  Record(dir_ / "run.mp4", RecordSettings{});
  const std::vector<uint8_t> video =
      Decode(dir_ / "run.mp4", {"-map", "0:v", "-f", "rawvideo", "-pix_fmt", "yuv420p"});
  ASSERT_EQ(video.size(), kFrames * kCaptureYuvBytes);
  auto distance = [&](int n, int picture) {
    std::vector<uint8_t> capture(kCaptureYuvBytes);
    FrameToCaptureYuv(Picture(picture), capture);
    int64_t sum = 0;
    for (size_t i = 0; i < kCaptureYuvBytes; ++i) {
      sum += std::abs(capture[i] - video[n * kCaptureYuvBytes + i]);
    }
    return static_cast<double>(sum) / kCaptureYuvBytes;
  };
  for (int n = 0; n < kFrames; ++n) {
    const int picture = PictureOf(n);
    const double own = distance(n, picture);
    EXPECT_LT(own, 2.0) << "frame " << n;
    for (int other : {PictureOf(std::max(n - 1, 0)) - 1, picture + 1}) {
      if (other == picture || other < 0) continue;
      EXPECT_GT(distance(n, other), 10 * own) << "frame " << n << " against picture " << other;
    }
  }
}

}  // namespace
}  // namespace kalvero::host
