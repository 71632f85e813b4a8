// The built modules played through libxmp, as the show's player plays them:
// sync cells cleared first, ProTracker mode, one tick per frame call.
#include <gtest/gtest.h>
#include <xmp.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "artwork/music/timeline.h"
#include "tests/artwork/music/module_files.h"

namespace kalvero::music {
namespace {

constexpr int kRate = 44100;

struct Render {
  std::vector<int16_t> samples;                    // stereo, interleaved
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
    const auto* data = static_cast<const int16_t*>(frame.buffer);
    render.samples.insert(render.samples.end(), data, data + frame.buffer_size / 2);
    frames += static_cast<size_t>(frame.buffer_size) / 4;
  }
  xmp_end_player(context);
  xmp_release_module(context);
  xmp_free_context(context);
  return render;
}

// Mean power of the louder 400 ms blocks (those within 10 dB of the whole), in dB
// of full scale: a plain gated loudness, so quiet intros do not drag a module down.
double GatedLoudness(const std::vector<int16_t>& samples) {
  const size_t block = kRate * 2 * 4 / 10;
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
    }
  }
  static std::map<std::string, Render> renders_;
  static std::map<std::string, Timeline> timelines_;
};
std::map<std::string, Render> Rendered::renders_;
std::map<std::string, Timeline> Rendered::timelines_;

TEST_F(Rendered, LibxmpPlaysTheTimelineLengthWithSyncRowsWhereTheTimelineSays) {
  for (const auto& [name, render] : renders_) {
    SCOPED_TRACE(name);
    const Timeline& timeline = timelines_[name];
    const double played = double(render.samples.size() / 2) / kRate;
    EXPECT_NEAR(played, timeline.seconds, 0.05);
    EXPECT_NEAR(render.libxmpSeconds, timeline.seconds, 1.0);
    for (const SyncPoint& point : timeline.syncs) {
      const auto found = render.rowStart.find({point.order, point.row});
      ASSERT_NE(found, render.rowStart.end()) << "order " << point.order << " row " << point.row;
      EXPECT_NEAR(found->second, point.seconds, 0.03);
    }
  }
}

TEST_F(Rendered, NothingClipsAndTheThreeAreEquallyLoud) {
  double quietest = 0;
  double loudest = -200;
  for (const auto& [name, render] : renders_) {
    int peak = 0;
    for (int16_t s : render.samples) peak = std::max(peak, std::abs(int(s)));
    const double loudness = GatedLoudness(render.samples);
    RecordProperty(name + "_peak", peak);
    RecordProperty(name + "_loudness_cdB", int(std::lround(loudness * 100)));
    std::printf("%s: peak %d (%.2f dBFS), gated loudness %.2f dBFS\n", name.c_str(), peak,
                20 * std::log10(peak / 32768.0), loudness);
    EXPECT_LT(peak, 32767) << name << " reaches full scale";
    quietest = std::min(quietest, loudness);
    loudest = std::max(loudest, loudness);
  }
  EXPECT_LE(loudest - quietest, 3.0);
}

}  // namespace
}  // namespace kalvero::music
