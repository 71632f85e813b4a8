// The built modules played through libxmp: the timeline against libxmp's own
// rows, and what the listener hears through the show's player.
#include <gtest/gtest.h>
#include <xmp.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "artwork/music/timeline.h"
#include "platform/player/module_player.h"
#include "tests/artwork/music/module_files.h"

namespace kalvero::music {
namespace {

constexpr int kRate = 44100;
constexpr int kPlayerRate = 44000;  // what the player mixes at unless told otherwise

struct Render {
  size_t frames = 0;
  std::map<std::pair<int, int>, double> rowStart;  // (order, row) -> first time it starts
  double libxmpSeconds = 0;                        // libxmp's own length estimate
};

// The show's player hands libxmp a copy without the 8xy sync cells.
std::vector<uint8_t> WithoutSyncCells(const std::vector<uint8_t>& bytes) {
  Module module = DecodeModule(bytes);
  for (Pattern& pattern : module.patterns) {
    for (Cell& cell : pattern.cells) {
      if (cell.effect == 0x8) cell.effect = cell.param = 0;
    }
  }
  return EncodeModule(module);
}

Render PlayOnce(const std::vector<uint8_t>& bytes) {
  Render render;
  xmp_context context = xmp_create_context();
  std::vector<uint8_t> copy = WithoutSyncCells(bytes);
  EXPECT_EQ(xmp_load_module_from_memory(context, copy.data(), static_cast<long>(copy.size())), 0);
  EXPECT_EQ(xmp_start_player(context, kRate, 0), 0);
  xmp_set_player(context, XMP_PLAYER_MODE, XMP_MODE_PROTRACKER);
  xmp_module_info info;
  xmp_get_module_info(context, &info);
  render.libxmpSeconds = info.seq_data[0].duration / 1000.0;
  xmp_frame_info frame;
  size_t frames = 0;
  while (xmp_play_frame(context) == 0) {
    xmp_get_frame_info(context, &frame);
    if (frame.loop_count > 0) break;
    if (frame.frame == 0)
      render.rowStart.emplace(std::make_pair(frame.pos, frame.row), double(frames) / kRate);
    frames += static_cast<size_t>(frame.buffer_size) / 4;
  }
  render.frames = frames;
  xmp_end_player(context);
  xmp_release_module(context);
  xmp_free_context(context);
  return render;
}

// Once through, as the show's player mixes it at its default rate; interleaved
// when stereo.
std::vector<int16_t> PlayThroughPlayer(const std::vector<uint8_t>& bytes, int outputChannels) {
  std::string error;
  auto image = player::ReadModule(bytes, error);
  EXPECT_TRUE(image) << error;
  if (!image) return {};
  auto module = player::ModulePlayer::Create(std::move(*image), kPlayerRate, outputChannels,
                                             /*loop=*/false, error);
  EXPECT_TRUE(module) << error;
  if (!module) return {};
  std::vector<int16_t> samples;
  for (;;) {
    const player::ModulePlayer::Tick tick = module->PlayTick(255);
    if (module->ended()) break;
    samples.insert(samples.end(), tick.samples.begin(), tick.samples.end());
  }
  return samples;
}

// Mean power of the louder 400 ms blocks (those within 10 dB of the whole), in dB
// of full scale: a plain gated loudness, so quiet intros do not drag a module down.
double GatedLoudness(const std::vector<int16_t>& samples, int channels) {
  const size_t block = static_cast<size_t>(kPlayerRate * channels * 4 / 10);
  std::vector<double> powers;
  for (size_t at = 0; at + block <= samples.size(); at += block) {
    double sum = 0;
    for (size_t i = at; i < at + block; ++i) sum += double(samples[i]) * samples[i];
    powers.push_back(sum / double(block) / (32768.0 * 32768.0));
  }
  double all = 0;
  for (double p : powers) all += p;
  all /= double(powers.size());
  double gated = 0;
  int count = 0;
  for (double p : powers) {
    if (p >= all / 10.0) {
      gated += p;
      ++count;
    }
  }
  return 10.0 * std::log10(gated / count);
}

class Rendered : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (const testing::ModuleRule& rule : testing::ModuleRules()) {
      const std::vector<uint8_t> bytes = testing::ReadModuleFile(rule.name);
      renders_[rule.name] = PlayOnce(bytes);
      timelines_[rule.name] = ComputeTimeline(DecodeModule(bytes));
      for (int channels : {1, 2}) heard_[channels][rule.name] = PlayThroughPlayer(bytes, channels);
    }
  }
  static std::map<std::string, Render> renders_;
  static std::map<std::string, Timeline> timelines_;
  // By output channels and module.
  static std::map<int, std::map<std::string, std::vector<int16_t>>> heard_;
};
std::map<std::string, Render> Rendered::renders_;
std::map<std::string, Timeline> Rendered::timelines_;
std::map<int, std::map<std::string, std::vector<int16_t>>> Rendered::heard_;

TEST_F(Rendered, LibxmpPlaysTheTimelineLengthWithSyncRowsWhereTheTimelineSays) {
  for (const auto& [name, render] : renders_) {
    SCOPED_TRACE(name);
    const Timeline& timeline = timelines_[name];
    const double played = double(render.frames) / kRate;
    EXPECT_NEAR(played, timeline.seconds, 0.05);
    EXPECT_NEAR(render.libxmpSeconds, timeline.seconds, 1.0);
    for (const SyncPoint& point : timeline.syncs) {
      const auto found = render.rowStart.find({point.order, point.row});
      ASSERT_NE(found, render.rowStart.end()) << "order " << point.order << " row " << point.row;
      EXPECT_NEAR(found->second, point.seconds, 0.03);
    }
  }
}

// In stereo and in mono, as the player mixes them.
TEST_F(Rendered, NothingClipsAndTheThreeAreEquallyLoud) {
  for (const auto& [channels, modules] : heard_) {
    SCOPED_TRACE(channels == 1 ? "mono" : "stereo");
    double quietest = 0;
    double loudest = -200;
    for (const auto& [name, samples] : modules) {
      const double seconds = double(samples.size()) / channels / kPlayerRate;
      EXPECT_NEAR(seconds, timelines_[name].seconds, 0.05) << name;
      int peak = 0;
      for (int16_t s : samples) peak = std::max(peak, std::abs(int(s)));
      const double loudness = GatedLoudness(samples, channels);
      const std::string key = name + (channels == 1 ? "_mono" : "_stereo");
      RecordProperty(key + "_peak", peak);
      RecordProperty(key + "_loudness_cdB", int(std::lround(loudness * 100)));
      std::printf("%s: peak %d (%.2f dBFS), gated loudness %.2f dBFS\n", key.c_str(), peak,
                  20 * std::log10(peak / 32768.0), loudness);
      EXPECT_LT(peak, 32767) << name << " reaches full scale";
      quietest = std::min(quietest, loudness);
      loudest = std::max(loudest, loudness);
    }
    EXPECT_LE(loudest - quietest, 3.0);
  }
}

}  // namespace
}  // namespace kalvero::music
