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
 public:
  static void SetUpTestSuite() {
    for (const testing::ModuleRule& rule : testing::ModuleRules()) {
      const std::vector<uint8_t> bytes = testing::ReadModuleFile(rule.name);
      renders_[rule.name] = PlayOnce(bytes);
      timelines_[rule.name] = ComputeTimeline(DecodeModule(bytes));
      for (int channels : {1, 2}) heard_[channels][rule.name] = PlayThroughPlayer(bytes, channels);
    }
  }
  static std::map<std::string, Timeline>& Timelines() { return timelines_; }
  static std::map<std::string, std::vector<int16_t>>& Heard(int channels) {
    return heard_[channels];
  }

 protected:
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

// Second-order low- or high-pass (bilinear, Butterworth), run twice for 24 dB an octave.
std::vector<double> Filtered(const std::vector<double>& in, bool lowPass, double hz) {
  const double w = 2 * 3.141592653589793 * hz / kPlayerRate;
  const double c = std::cos(w);
  const double alpha = std::sin(w) / std::sqrt(2.0);
  const double a0 = 1 + alpha;
  const double b0 = (lowPass ? (1 - c) : (1 + c)) / 2 / a0;
  const double b1 = (lowPass ? (1 - c) : -(1 + c)) / a0;
  const double a1 = -2 * c / a0;
  const double a2 = (1 - alpha) / a0;
  std::vector<double> out = in;
  for (int pass = 0; pass < 2; ++pass) {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (double& v : out) {
      const double y = b0 * v + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
      x2 = x1;
      x1 = v;
      y2 = y1;
      y1 = y;
      v = y;
    }
  }
  return out;
}

// One side of the stereo output, or both mixed, in full-scale units.
std::vector<double> Side(const std::vector<int16_t>& stereo, int side) {
  std::vector<double> out(stereo.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) {
    const double l = stereo[2 * i] / 32768.0;
    const double r = stereo[2 * i + 1] / 32768.0;
    out[i] = side == 0 ? l : side == 1 ? r : (l + r) / 2;
  }
  return out;
}

double PowerDb(const std::vector<double>& x, double fromSeconds, double toSeconds) {
  const size_t from = static_cast<size_t>(fromSeconds * kPlayerRate);
  const size_t to = std::min(x.size(), static_cast<size_t>(toSeconds * kPlayerRate));
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += x[i] * x[i];
  return 10.0 * std::log10(sum / double(std::max<size_t>(1, to - from)) + 1e-30);
}

// Seconds of a section's first row and of the row after it.
std::pair<double, double> SectionTimes(const Timeline& timeline, const std::string& module,
                                       const std::string& section) {
  const testing::OrderRange orders = testing::SectionOrders(module, section);
  const double end = orders.last < timeline.orderStart.size() ? timeline.orderStart[orders.last]
                                                              : timeline.seconds;
  return {timeline.orderStart[orders.first], end};
}

// The bass once sat on the right-hand channels, the low end 3 dB to the right.
TEST_F(Rendered, TheLowEndIsBalancedLeftAndRight) {
  for (const auto& [name, samples] : heard_[2]) {
    const double left = PowerDb(Filtered(Side(samples, 0), true, 150), 0, 1e9);
    const double right = PowerDb(Filtered(Side(samples, 1), true, 150), 0, 1e9);
    std::printf("%s: below 150 Hz left %.2f dB, right %.2f dB\n", name.c_str(), left, right);
    EXPECT_NEAR(left, right, 1.0) << name;
  }
}

// The hats and leads once sat on the right-hand channels, the highs 4 to 5 dB to the right.
TEST_F(Rendered, TheHighsAreBalancedLeftAndRight) {
  for (const auto& [name, samples] : heard_[2]) {
    const double left = PowerDb(Filtered(Side(samples, 0), false, 1000), 0, 1e9);
    const double right = PowerDb(Filtered(Side(samples, 1), false, 1000), 0, 1e9);
    std::printf("%s: above 1 kHz left %.2f dB, right %.2f dB\n", name.c_str(), left, right);
    EXPECT_NEAR(left, right, 1.5) << name;
  }
}

// Gated loudness of one section of a module, as the player mixes it in stereo.
double SectionLoudness(const std::string& module, const std::string& section) {
  const auto [from, to] = SectionTimes(Rendered::Timelines()[module], module, section);
  const std::vector<int16_t>& samples = Rendered::Heard(2)[module];
  const auto first = samples.begin() + long(from * kPlayerRate) * 2;
  const auto last = samples.begin() + std::min(long(samples.size()), long(to * kPlayerRate) * 2);
  return GatedLoudness(std::vector<int16_t>(first, last), 2);
}

// The machine module's key lift (it once came 0.8 dB below the groove before it)
// is louder than theme B, which leads to it.
TEST_F(Rendered, TheMachineLiftIsLouderThanThemeBBeforeIt) {
  const double before = SectionLoudness("module2", "theme B");
  const double lift = SectionLoudness("module2", "lift");
  std::printf("module2: theme B %.2f dB, the lift %.2f dB\n", before, lift);
  EXPECT_GE(lift, before + 1.0);
}

// The text pages' music has a shape (it once stayed within 0.6 dB for three minutes):
// the climax is its loudest section, the drop falls well below the theme and the
// climax, and the return climbs back out of it.
TEST_F(Rendered, TheTextPagesMusicRisesToAClimaxDropsAndReturns) {
  const std::vector<std::string> names = {"intro", "build-up", "main theme", "climax",
                                          "drop",  "return",   "outro"};
  std::map<std::string, double> loudness;
  for (const std::string& section : names) {
    loudness[section] = SectionLoudness("module3", section);
    std::printf("module3: %-10s %.2f dB\n", section.c_str(), loudness[section]);
  }
  for (const std::string& section : names) {
    if (section == "climax") continue;
    EXPECT_GE(loudness["climax"], loudness[section] + 1.0) << section;
  }
  EXPECT_LE(loudness["drop"], loudness["main theme"] - 4.0);
  EXPECT_LE(loudness["drop"], loudness["climax"] - 6.0);
  EXPECT_GE(loudness["return"], loudness["drop"] + 4.0);
}

// The machine module's first 11 seconds carry a figure above the bass: above
// 100 Hz they come within 6 dB of its main theme.
TEST_F(Rendered, TheMachineIntroCarriesAboveOneHundredHertz) {
  const std::vector<double> high = Filtered(Side(heard_[2]["module2"], 2), false, 100);
  const auto [themeFrom, themeTo] = SectionTimes(timelines_["module2"], "module2", "main theme");
  const double intro = PowerDb(high, 0, 11);
  const double theme = PowerDb(high, themeFrom, themeTo);
  std::printf("module2 above 100 Hz: first 11 s %.2f dB, main theme %.2f dB\n", intro, theme);
  EXPECT_GE(intro, theme - 6.0);
}

// The title module's drop (sync byte 1, where the dot logo scatters) arrives
// bigger than the two bars before it.
TEST_F(Rendered, TheTitleDropIsLouderThanTheBarsBeforeIt) {
  const Timeline& timeline = timelines_["module1"];
  const auto drop = std::find_if(timeline.syncs.begin(), timeline.syncs.end(),
                                 [](const SyncPoint& p) { return p.byte == 1 && p.value == 1; });
  ASSERT_NE(drop, timeline.syncs.end());
  const double bar = 16 * 6 * TickSeconds(125);
  const std::vector<double> mix = Side(heard_[2]["module1"], 2);
  const double before = PowerDb(mix, drop->seconds - 2 * bar, drop->seconds);
  const double after = PowerDb(mix, drop->seconds, drop->seconds + bar);
  std::printf("module1: two bars before the drop %.2f dB, its first bar %.2f dB\n", before, after);
  EXPECT_GE(after, before + 1.0);
}

// Under the text pages the intro is clearly quieter than the theme it leads to.
TEST_F(Rendered, TheTextPagesIntroIsQuieterThanItsTheme) {
  const Timeline& timeline = timelines_["module3"];
  const std::vector<int16_t>& samples = heard_[2]["module3"];
  auto gated = [&](const std::string& section) {
    const auto [from, to] = SectionTimes(timeline, "module3", section);
    const auto first = samples.begin() + long(from * kPlayerRate) * 2;
    const auto last = samples.begin() + long(to * kPlayerRate) * 2;
    return GatedLoudness(std::vector<int16_t>(first, last), 2);
  };
  const double intro = gated("intro");
  const double theme = gated("main theme");
  std::printf("module3: intro %.2f dB, main theme %.2f dB\n", intro, theme);
  EXPECT_LE(intro, theme - 3.0);
}

// The text pages end on the show's last frame: by then the module's last chord
// has died away, and it was heard before that.
TEST_F(Rendered, TheTextPagesModulesLastChordHasDiedAwayWhenThePagesEnd) {
  const std::vector<testing::ShowEvent> events = testing::ReadShowTimeline();
  const std::vector<double> starts = testing::ModuleStarts(events);
  ASSERT_EQ(starts.size(), 3u);
  const double pagesEnd = testing::FirstTime(events, "end", "KALVERO.008") - starts[2];
  ASSERT_GT(pagesEnd, 0);
  const std::vector<double> mix = Side(heard_[2]["module3"], 2);
  const double tail = PowerDb(mix, pagesEnd - 0.3, pagesEnd);
  const double chord = PowerDb(mix, pagesEnd - 4.0, pagesEnd - 3.0);
  std::printf("module3: %.2f dB as the pages end, %.2f dB three seconds before\n", tail, chord);
  EXPECT_LT(tail, -60.0);
  EXPECT_GT(chord, -40.0);
}

}  // namespace
}  // namespace kalvero::music
