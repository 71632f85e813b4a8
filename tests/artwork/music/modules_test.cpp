// The built modules: format, sync points against the show's timeline, the
// committed timeline printout, and an independent player's view of their length.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <map>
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
  // The closing pattern holds the last chord as it dies away: it rests.
  for (size_t order = 0; order + 1 < module.orders.size(); ++order) {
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
  EXPECT_TRUE(quietBars.empty()) << ::testing::PrintToString(quietBars);
  for (size_t channel = 0; channel < 4; ++channel) {
    EXPECT_GE(columns[channel].size(), 6u) << "channel " << channel + 1;
  }
}

// A note starting on one channel of the module, in playing order.
struct NoteEvent {
  size_t order = 0;
  int row = 0;
  int channel = 0;
  int note = 0;
  const SampleSlot* sample = nullptr;
};

std::vector<NoteEvent> NotesInOrder(const Module& module) {
  std::vector<NoteEvent> events;
  std::vector<uint8_t> current(static_cast<size_t>(module.channels), 0);
  for (size_t order = 0; order < module.orders.size(); ++order) {
    const Pattern& pattern = module.patterns[module.orders[order]];
    for (int row = 0; row < kRowsPerPattern; ++row) {
      for (int channel = 0; channel < module.channels; ++channel) {
        const Cell& cell = pattern.At(row, channel);
        if (cell.sample != 0) current[static_cast<size_t>(channel)] = cell.sample;
        const uint8_t s = current[static_cast<size_t>(channel)];
        if (cell.note != 0 && s != 0)
          events.push_back({order, row, channel, cell.note, &module.samples[s - 1]});
      }
    }
  }
  return events;
}

bool Named(const NoteEvent& event, const std::string& word) {
  return event.sample->name.find(word) != std::string::npos;
}

// Rows from a note to the next note on its channel (to the end when none follows).
int RowsItSounds(const Module& module, const std::vector<NoteEvent>& events, size_t index) {
  const NoteEvent& at = events[index];
  const int start = static_cast<int>(at.order) * kRowsPerPattern + at.row;
  for (size_t i = index + 1; i < events.size(); ++i) {
    if (events[i].channel == at.channel)
      return static_cast<int>(events[i].order) * kRowsPerPattern + events[i].row - start;
  }
  return static_cast<int>(module.orders.size()) * kRowsPerPattern - start;
}

// A crash rings out: nothing on its channel cuts it within half a bar, and the
// sample itself lasts that long at the pitch it is played.
TEST(Crashes, RingForHalfABarInEveryModule) {
  constexpr int kHalfBar = 8;
  constexpr double kHalfBarSeconds = kHalfBar * 6 / 50.0;
  for (const ModuleRule& rule : ModuleRules()) {
    SCOPED_TRACE(rule.name);
    const Module module = DecodeModule(ReadModuleFile(rule.name));
    const std::vector<NoteEvent> events = NotesInOrder(module);
    for (size_t i = 0; i < events.size(); ++i) {
      if (!Named(events[i], "crash")) continue;
      EXPECT_GE(RowsItSounds(module, events, i), kHalfBar)
          << "order " << events[i].order << " row " << events[i].row;
      const double seconds = double(events[i].sample->data.size()) / PlaybackRate(events[i].note);
      EXPECT_GE(seconds, kHalfBarSeconds) << "order " << events[i].order;
    }
  }
}

// Each of the machine module's sync points is a drop: kick and crash together.
TEST(MachinesModule, EverySyncDownbeatHasKickAndCrashTogether) {
  const Module module = DecodeModule(ReadModuleFile("module2"));
  const Timeline timeline = ComputeTimeline(module);
  const std::vector<NoteEvent> events = NotesInOrder(module);
  ASSERT_FALSE(timeline.syncs.empty());
  for (const SyncPoint& point : timeline.syncs) {
    SCOPED_TRACE("order " + std::to_string(point.order) + " row " + std::to_string(point.row));
    std::set<int> kicks;
    std::set<int> crashes;
    for (const NoteEvent& e : events) {
      if (e.order != size_t(point.order) || e.row != point.row) continue;
      if (Named(e, "kick")) kicks.insert(e.channel);
      if (Named(e, "crash")) crashes.insert(e.channel);
    }
    EXPECT_FALSE(kicks.empty());
    EXPECT_FALSE(crashes.empty());
  }
}

// Over the drive's F and G bars (a bass root of F or G) the triads are major:
// the major third is played and the minor third never.
TEST(MachinesModule, DriveBarsOnFAndGPlayMajorTriads) {
  const Module module = DecodeModule(ReadModuleFile("module2"));
  const testing::OrderRange drive = testing::SectionOrders("module2", "drive");
  constexpr int kF = 5;  // pitch classes, C = 0
  constexpr int kG = 7;
  // The bass changes channels between patterns: it is the channel naming the bass.
  auto bassChannel = [&](const Pattern& pattern) {
    for (int row = 0; row < kRowsPerPattern; ++row) {
      for (int c = 0; c < module.channels; ++c) {
        const Cell& cell = pattern.At(row, c);
        if (cell.sample != 0 && module.samples[cell.sample - 1].name == "bass") return c;
      }
    }
    return -1;
  };
  int barsSeen = 0;
  for (size_t order = drive.first; order < drive.last; ++order) {
    const Pattern& pattern = module.patterns[module.orders[order]];
    const int bass = bassChannel(pattern);
    ASSERT_GE(bass, 0) << "order " << order;
    for (int bar = 0; bar < 4; ++bar) {
      const int root = (pattern.At(bar * 16, bass).note - 1) % 12;
      if (root != kF && root != kG) continue;
      ++barsSeen;
      std::set<int> classes;
      for (int row = bar * 16; row < bar * 16 + 16; ++row) {
        for (int channel = 2; channel < module.channels; ++channel) {
          const Cell& cell = pattern.At(row, channel);
          if (cell.note != 0) classes.insert((cell.note - 1) % 12);
        }
      }
      SCOPED_TRACE("order " + std::to_string(order) + " bar " + std::to_string(bar + 1));
      EXPECT_TRUE(classes.contains((root + 4) % 12)) << "no major third";
      EXPECT_FALSE(classes.contains((root + 3) % 12)) << "a minor third";
    }
  }
  EXPECT_GE(barsSeen, 2);
}

// The cloth's columns follow the pitch (semitone / 2): between them, channels
// 1..4 reach every column, and the drums do not pile into one.
TEST(TextPagesModule, NotesReachEveryClothColumnAndDrumsSpread) {
  constexpr int kColumns = 18;
  const Module module = DecodeModule(ReadModuleFile("module3"));
  std::set<int> reached;
  std::map<int, int> drumColumns;
  int drumNotes = 0;
  for (const NoteEvent& e : NotesInOrder(module)) {
    if (e.channel >= 4) continue;
    const int column = (e.note - 1) / 2;
    reached.insert(column);
    if (e.channel == 0) {
      ++drumColumns[column];
      ++drumNotes;
    }
  }
  for (int column = 0; column < kColumns; ++column)
    EXPECT_TRUE(reached.contains(column)) << "column " << column;
  for (const auto& [column, count] : drumColumns)
    EXPECT_LE(2 * count, drumNotes) << "most drum notes land in column " << column;
}

// Four minutes under the text pages: no stretch of more than 8 bars comes back
// unchanged, and the drums have many more than the nine bars they once had.
TEST(TextPagesModule, NoStretchOfMoreThanEightBarsRepeatsAndTheDrumsVary) {
  constexpr size_t kStretch = 9;
  const Module module = DecodeModule(ReadModuleFile("module3"));
  const size_t bars = module.orders.size() * 4;
  auto bar = [&](size_t index, int firstChannel, int channels) {
    std::vector<Cell> cells;
    const Pattern& pattern = module.patterns[module.orders[index / 4]];
    for (int row = int(index % 4) * 16; row < int(index % 4) * 16 + 16; ++row)
      for (int c = firstChannel; c < firstChannel + channels; ++c)
        cells.push_back(pattern.At(row, c));
    return cells;
  };
  std::vector<std::vector<Cell>> whole(bars);
  for (size_t i = 0; i < bars; ++i) whole[i] = bar(i, 0, module.channels);
  for (size_t i = 0; i + kStretch <= bars; ++i) {
    for (size_t j = i + 1; j + kStretch <= bars; ++j) {
      EXPECT_FALSE(std::equal(whole.begin() + long(i), whole.begin() + long(i + kStretch),
                              whole.begin() + long(j)))
          << "bars " << i + 1 << ".." << i + kStretch << " come back at bar " << j + 1;
    }
  }
  // Nor does a whole pattern: seven orders once were patterns heard before.
  for (size_t later = 1; later < module.orders.size(); ++later) {
    for (size_t earlier = 0; earlier < later; ++earlier) {
      EXPECT_NE(module.patterns[module.orders[earlier]].cells,
                module.patterns[module.orders[later]].cells)
          << "order " << later << " plays order " << earlier << " again";
    }
  }
  std::vector<std::vector<Cell>> drumBars;
  for (size_t i = 0; i < bars; ++i) {
    std::vector<Cell> drums = bar(i, 0, 1);
    if (std::find(drumBars.begin(), drumBars.end(), drums) == drumBars.end())
      drumBars.push_back(drums);
  }
  EXPECT_GE(drumBars.size(), 2u * 9u);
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
