// The built modules: format, sync points against the show's timeline, the
// committed timeline printout, and an independent player's view of their length.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "artwork/music/timeline.h"
#include "artwork/music/timeline_report.h"
#include "tests/artwork/music/module_files.h"

namespace kalvero::music {
namespace {

using testing::ModuleRule;
using testing::ModuleRules;
using testing::ReadModuleFile;

class BuiltModule : public ::testing::TestWithParam<ModuleRule> {
 protected:
  void SetUp() override {
    bytes_ = ReadModuleFile(GetParam().name);
    module_ = DecodeModule(bytes_);
  }
  std::vector<uint8_t> bytes_;
  Module module_;
};

TEST_P(BuiltModule, HasItsSignatureChannelsAndExactSize) {
  const ModuleRule& rule = GetParam();
  EXPECT_EQ(bytes_.size(), rule.size);
  EXPECT_EQ(module_.signature, rule.signature);
  EXPECT_EQ(module_.channels, rule.channels);
  // Re-encoding what was decoded gives the same bytes: nothing outside the structure.
  EXPECT_EQ(EncodeModule(module_), bytes_);
}

TEST_P(BuiltModule, OrdersNamePatternsAndSamplesStayInsideTheirData) {
  std::set<int> used;
  for (uint8_t order : module_.orders) {
    ASSERT_LT(order, module_.patterns.size());
    used.insert(order);
  }
  EXPECT_EQ(used.size(), module_.patterns.size()) << "a stored pattern is never played";
  int withData = 0;
  for (const SampleSlot& slot : module_.samples) {
    if (slot.data.empty()) continue;
    ++withData;
    EXPECT_LE(slot.volume, 64) << slot.name;
    if (slot.Loops()) {
      EXPECT_LE(slot.loopStart + slot.loopLength, slot.data.size()) << slot.name;
    }
  }
  EXPECT_GE(withData, 8);
  for (const Pattern& pattern : module_.patterns) {
    for (const Cell& cell : pattern.cells) {
      if (cell.sample != 0) {
        EXPECT_FALSE(module_.samples[cell.sample - 1].data.empty());
      }
    }
  }
}

TEST_P(BuiltModule, SyncPointsComeInOrderOnPhrasesAfterTheirEarliestTimes) {
  const ModuleRule& rule = GetParam();
  const Timeline timeline = ComputeTimeline(module_);
  // Every 8xy cell in the patterns is one of the points the pass meets once.
  int syncCells = 0;
  for (const Pattern& pattern : module_.patterns) {
    for (const Cell& cell : pattern.cells) syncCells += cell.effect == 0x8 ? 1 : 0;
  }
  ASSERT_EQ(timeline.syncs.size(), rule.syncs.size());
  EXPECT_EQ(syncCells, static_cast<int>(rule.syncs.size()));
  double previous = 0;
  for (size_t i = 0; i < rule.syncs.size(); ++i) {
    const SyncPoint& point = timeline.syncs[i];
    SCOPED_TRACE("sync point " + std::to_string(i));
    EXPECT_EQ(point.byte, rule.syncs[i].byte);
    EXPECT_EQ(point.value, rule.syncs[i].value);
    EXPECT_GE(point.seconds, previous + rule.syncs[i].earliest + 1.0)
        << "less than a second of margin";
    EXPECT_EQ(point.row % 16, 0) << "not on a bar";
    previous = point.seconds;
  }
  EXPECT_GE(timeline.seconds, previous + rule.tailAfterLastSync);
  EXPECT_GE(timeline.seconds, rule.minimumLength);
  EXPECT_EQ(timeline.nextOrder, 0);
}

TEST_P(BuiltModule, OpenmptPlaysItForTheTimelineLength) {
  const std::string path =
      std::string(KALVERO_BINARY_DIR) + "/artwork/music/" + GetParam().name + ".mod";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(
      popen(("openmpt123 --info --no-meters '" + path + "' 2>&1").c_str(), "r"), pclose);
  ASSERT_NE(pipe, nullptr);
  std::string output;
  std::array<char, 256> buffer{};
  while (fgets(buffer.data(), buffer.size(), pipe.get()) != nullptr) output += buffer.data();
  // "Duration...: 01:32.160"
  const size_t label = output.find("Duration");
  ASSERT_NE(label, std::string::npos) << output;
  int minutes = 0;
  double rest = 0;
  ASSERT_EQ(std::sscanf(output.c_str() + output.find(':', label) + 1, " %d:%lf", &minutes, &rest),
            2)
      << output;
  const double seconds = minutes * 60 + rest;
  EXPECT_NEAR(seconds, ComputeTimeline(module_).seconds, 1.0);
}

// A looped sample sounds until something stops it; one left hanging over whole
// sections is a forgotten note, not a chord held for a bar or two.
TEST_P(BuiltModule, NoLoopedNoteHangsForMoreThanFourBars) {
  constexpr int kLongestHold = 4 * 16;
  std::vector<int> heldRows(static_cast<size_t>(module_.channels), -1);  // -1: nothing looping
  std::vector<uint8_t> sample(static_cast<size_t>(module_.channels), 0);
  for (size_t order = 0; order < module_.orders.size(); ++order) {
    const Pattern& pattern = module_.patterns[module_.orders[order]];
    for (int row = 0; row < kRowsPerPattern; ++row) {
      for (int channel = 0; channel < module_.channels; ++channel) {
        const Cell& cell = pattern.At(row, channel);
        int& held = heldRows[static_cast<size_t>(channel)];
        if (cell.sample != 0) sample[static_cast<size_t>(channel)] = cell.sample;
        if (cell.note != 0) {
          const uint8_t s = sample[static_cast<size_t>(channel)];
          held = s != 0 && module_.samples[s - 1].Loops() ? 0 : -1;
        }
        const bool silenced = (cell.effect == 0xC && cell.param == 0) ||
                              (cell.effect == 0xA && (cell.param & 0x0F) != 0) ||
                              (cell.effect == 0xE && (cell.param >> 4) == 0xC);
        if (silenced) held = -1;
        if (held < 0) continue;
        EXPECT_LE(++held, kLongestHold)
            << "channel " << channel + 1 << " still holds its note at order " << order << " row "
            << row;
        if (held > kLongestHold) held = -1;  // report each hang once
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Show, BuiltModule, ::testing::ValuesIn(ModuleRules()),
                         [](const auto& test) { return test.param.name; });

// The cloth of the text pages jumps with every note of channels 1..4, and its
// column follows the pitch, so each channel must move often and widely.
TEST(TextPagesModule, EveryChannelMovesInEveryBarAcrossManyColumns) {
  const Module module = DecodeModule(ReadModuleFile("module3"));
  std::array<std::set<int>, 4> columns;
  std::vector<std::string> quietBars;
  for (size_t order = 0; order < module.orders.size(); ++order) {
    const Pattern& pattern = module.patterns[module.orders[order]];
    for (int channel = 0; channel < 4; ++channel) {
      for (int bar = 0; bar < 4; ++bar) {
        int notes = 0;
        for (int row = bar * 16; row < bar * 16 + 16; ++row) {
          const Cell& cell = pattern.At(row, channel);
          if (cell.note == 0) continue;
          ++notes;
          columns[static_cast<size_t>(channel)].insert((cell.note - 1) / 2);
        }
        if (notes < 2) {
          quietBars.push_back("order " + std::to_string(order) + " channel " +
                              std::to_string(channel + 1) + " bar " + std::to_string(bar + 1));
        }
      }
    }
  }
  // Only the last bar of the closing pattern rests (one channel), to lead back round.
  EXPECT_LE(quietBars.size(), 1u) << ::testing::PrintToString(quietBars);
  for (size_t channel = 0; channel < 4; ++channel) {
    EXPECT_GE(columns[channel].size(), 6u) << "channel " << channel + 1;
  }
}

TEST(TimelinePrintout, MatchesTheCommittedCopy) {
  const std::string printed =
      TimelinesOfSongs({testing::SourcePath("module1"), testing::SourcePath("module2"),
                        testing::SourcePath("module3")});
  std::ifstream in(std::string(KALVERO_SOURCE_DIR) + "/artwork/music/TIMELINE.txt");
  std::stringstream committed;
  committed << in.rdbuf();
  EXPECT_EQ(committed.str(), printed)
      << "regenerate with: kalvero-music-timeline module1.song module2.song module3.song";
}

}  // namespace
}  // namespace kalvero::music
