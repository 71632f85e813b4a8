// What the modules' notes and samples sound like, checked from the built files: kicks
// that tick, hits that ring to their end, instruments with attacks and harmonics, a
// lead that is a melody, and the title's written ending.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "artwork/music/song_source.h"
#include "artwork/music/timeline.h"
#include "tests/artwork/music/module_files.h"

namespace kalvero::music {
namespace {

using testing::ModuleRules;
using testing::ReadModuleFile;

constexpr int kRowTicks = 6;  // speed 6 throughout the show's modules

double RowSeconds() {
  return kRowTicks * TickSeconds(125);
}

struct Note {
  double seconds = 0;  // when it starts
  size_t order = 0;
  int row = 0;
  int channel = 0;
  int note = 0;
  int sample = 0;  // 1-based
};

// Every note in playing order, with the sample it plays (the last one named on its channel).
std::vector<Note> Notes(const Module& module) {
  const Timeline timeline = ComputeTimeline(module);
  std::vector<Note> notes;
  std::vector<int> current(static_cast<size_t>(module.channels), 0);
  for (size_t order = 0; order < module.orders.size(); ++order) {
    const Pattern& pattern = module.patterns[module.orders[order]];
    for (int row = 0; row < kRowsPerPattern; ++row) {
      const double at = timeline.orderStart[order] + row * RowSeconds();
      for (int c = 0; c < module.channels; ++c) {
        const Cell& cell = pattern.At(row, c);
        if (cell.sample != 0) current[static_cast<size_t>(c)] = cell.sample;
        if (cell.note != 0 && current[static_cast<size_t>(c)] != 0)
          notes.push_back({at, order, row, c, cell.note, current[static_cast<size_t>(c)]});
      }
    }
  }
  return notes;
}

bool NameHas(const Module& module, int sample, const std::string& word) {
  return module.samples[static_cast<size_t>(sample - 1)].name.find(word) != std::string::npos;
}

// The sample's bytes as they sound when played at `note`, resampled to `rate`.
std::vector<double> Played(const SampleSlot& slot, int note, int rate, double seconds) {
  std::vector<double> out(static_cast<size_t>(seconds * rate), 0.0);
  const double step = PlaybackRate(note) / rate;
  for (size_t i = 0; i < out.size(); ++i) {
    const double at = double(i) * step;
    const size_t k = static_cast<size_t>(at);
    if (k + 1 >= slot.data.size()) break;
    const double f = at - double(k);
    out[i] = (1 - f) * slot.data[k] + f * slot.data[k + 1];
  }
  return out;
}

// Share of a stretch's energy in the bins of its spectrum above `hz` (a plain DFT).
double ShareAbove(const std::vector<double>& x, int rate, double hz) {
  double above = 0, all = 0;
  const size_t n = x.size();
  for (size_t bin = 0; bin <= n / 2; ++bin) {
    double re = 0, im = 0;
    for (size_t i = 0; i < n; ++i) {
      const double phase = 2 * std::numbers::pi * double(bin) * double(i) / double(n);
      re += x[i] * std::cos(phase);
      im += x[i] * std::sin(phase);
    }
    const double power = re * re + im * im;
    all += power;
    if (double(bin) * rate / double(n) > hz) above += power;
  }
  return all > 0 ? above / all : 0;
}

// A kick that only thumps is lost on small speakers: each one carries a tick in its
// first milliseconds, at every note it is played.  (They once had under 1 % there.)
TEST(Kicks, CarryATickAboveOneKilohertzInTheirFirstFifteenMilliseconds) {
  constexpr int kRate = 44100;
  for (const testing::ModuleRule& rule : ModuleRules()) {
    const Module module = DecodeModule(ReadModuleFile(rule.name));
    std::set<std::pair<int, int>> played;  // sample, note
    for (const Note& n : Notes(module)) {
      if (NameHas(module, n.sample, "kick")) played.insert({n.sample, n.note});
    }
    ASSERT_FALSE(played.empty()) << rule.name;
    for (const auto& [sample, note] : played) {
      const auto sound = Played(module.samples[size_t(sample - 1)], note, kRate, 0.015);
      EXPECT_GE(ShareAbove(sound, kRate, 1000), 0.05) << rule.name << " at " << NoteName(note);
    }
  }
}

// The text pages' kit: no hit is cut short by the next note on its channel.
TEST(TextPagesModule, EveryDrumHitSoundsToItsEndBeforeItsChannelPlaysAgain) {
  const Module module = DecodeModule(ReadModuleFile("module3"));
  const SongSource song = LoadSong(testing::SourcePath("module3"));
  const std::vector<Note> notes = Notes(module);
  int hits = 0;
  for (size_t i = 0; i < notes.size(); ++i) {
    const Note& hit = notes[i];
    if (song.samples[size_t(hit.sample - 1)].recipe.kind != SoundKind::kDrum) continue;
    ++hits;
    const double lasts =
        double(module.samples[size_t(hit.sample - 1)].data.size()) / PlaybackRate(hit.note);
    for (size_t j = i + 1; j < notes.size(); ++j) {
      if (notes[j].channel != hit.channel) continue;
      EXPECT_GE(notes[j].seconds + 1e-9, hit.seconds + lasts)
          << module.samples[size_t(hit.sample - 1)].name << " at order " << hit.order << " row "
          << hit.row << " cut by row " << notes[j].row;
      break;
    }
  }
  EXPECT_GT(hits, 500);
}

// The text pages' instruments: the lead is struck (loudest at once, then falling),
// the bass has harmonics, the hats have air.
TEST(TextPagesModule, LeadIsStruckBassHasHarmonicsHatsHaveAir) {
  const Module module = DecodeModule(ReadModuleFile("module3"));
  auto slot = [&](const std::string& word) -> const SampleSlot& {
    for (const SampleSlot& s : module.samples) {
      if (s.name.find(word) != std::string::npos) return s;
    }
    ADD_FAILURE() << "no " << word;
    return module.samples[0];
  };
  // Peak level in 5 ms windows: the loudest comes in the first 10 ms, and the
  // level a third of the way in is well below it.
  const SampleSlot& lead = slot("lead");
  const double rate = PlaybackRate(13);  // C-2
  const size_t window = static_cast<size_t>(0.005 * rate);
  std::vector<int> peaks;
  for (size_t at = 0; at + window <= lead.data.size(); at += window) {
    int peak = 0;
    for (size_t i = at; i < at + window; ++i) peak = std::max(peak, std::abs(int(lead.data[i])));
    peaks.push_back(peak);
  }
  const size_t loudest = size_t(std::max_element(peaks.begin(), peaks.end()) - peaks.begin());
  EXPECT_LE(loudest, 1u);
  EXPECT_LT(peaks[peaks.size() / 3], peaks[loudest] * 0.7);

  // The bass's loop holds whole cycles of its root: the root's own bin keeps at
  // most 80 % of the loop's energy.  (It once kept 99 %.)
  const SampleSlot& bass = slot("bass");
  ASSERT_GT(bass.loopLength, 0u);
  std::vector<double> loop(bass.data.begin() + long(bass.loopStart),
                           bass.data.begin() + long(bass.loopStart + bass.loopLength));
  double best = 0, all = 0;
  for (size_t bin = 1; bin <= loop.size() / 2; ++bin) {
    double re = 0, im = 0;
    for (size_t i = 0; i < loop.size(); ++i) {
      const double phase = 2 * std::numbers::pi * double(bin) * double(i) / double(loop.size());
      re += loop[i] * std::cos(phase);
      im += loop[i] * std::sin(phase);
    }
    all += re * re + im * im;
    best = std::max(best, re * re + im * im);
  }
  EXPECT_LT(best / all, 0.8);

  // The hats, at the notes they are played: most of their energy above 5 kHz.
  constexpr int kRate = 44100;
  const std::vector<Note> notes = Notes(module);
  int checked = 0;
  for (const char* name : {"hat", "open hat"}) {
    std::set<int> pitches;
    for (const Note& n : notes) {
      if (module.samples[size_t(n.sample - 1)].name == name) pitches.insert(n.note);
    }
    for (int note : pitches) {
      const SampleSlot& hat = slot(name);
      const double seconds = std::min(0.03, double(hat.data.size()) / PlaybackRate(note));
      EXPECT_GE(ShareAbove(Played(hat, note, kRate, seconds), kRate, 5000), 0.5)
          << name << " at " << NoteName(note);
      ++checked;
    }
  }
  EXPECT_GE(checked, 2);
}

// The lead is a melody that develops, not one phrase over and over: its four-bar
// lines, counted once however they are transposed, are many.
TEST(TextPagesModule, LeadLinesAreManyAndDifferent) {
  const Module module = DecodeModule(ReadModuleFile("module3"));
  std::map<size_t, std::vector<std::pair<int, int>>> lines;  // order -> (row, note)
  for (const Note& n : Notes(module)) {
    if (NameHas(module, n.sample, "lead")) lines[n.order].push_back({n.row, n.note});
  }
  std::set<std::vector<std::pair<int, int>>> shapes;
  for (auto& [order, line] : lines) {
    const int first = line.front().second;
    for (auto& [row, note] : line) note -= first;  // the same line transposed is the same
    shapes.insert(line);
  }
  EXPECT_GE(lines.size(), 28u) << "orders with a lead";
  EXPECT_GE(shapes.size(), 20u);
}

// The title module ends on a written cadence: the bass goes from A to D and the lead
// through C sharp to D, landing in the two seconds before the title starts to fade
// the music; nothing new starts after that.
TEST(TitleModule, EndsOnACadenceAsTheTitleBeginsToFadeTheMusic) {
  const std::vector<testing::ShowEvent> events = testing::ReadShowTimeline();
  const std::vector<double> starts = testing::ModuleStarts(events);
  ASSERT_FALSE(starts.empty());
  const double fade = testing::FirstTime(events, "scene", "title: the music fades") - starts[0];
  ASSERT_GT(fade, 0);
  const Module module = DecodeModule(ReadModuleFile("module1"));
  const std::vector<Note> notes = Notes(module);
  auto pitchClass = [](int note) { return (note - 1) % 12; };  // C = 0
  constexpr int kD = 2, kCSharp = 1, kA = 9;
  for (const auto& [name, before] :
       std::vector<std::pair<std::string, int>>{{"bass", kA}, {"brass", kCSharp}}) {
    SCOPED_TRACE(name);
    std::vector<Note> line;
    for (const Note& n : notes) {
      if (module.samples[size_t(n.sample - 1)].name == name) line.push_back(n);
    }
    ASSERT_GE(line.size(), 2u);
    const Note& last = line.back();
    EXPECT_EQ(pitchClass(last.note), kD);
    EXPECT_LE(last.seconds, fade);
    EXPECT_GE(last.seconds, fade - 2.0);
    // The note before the last different one.
    const auto previous = std::find_if(line.rbegin(), line.rend(),
                                       [&](const Note& n) { return pitchClass(n.note) != kD; });
    ASSERT_NE(previous, line.rend());
    EXPECT_EQ(pitchClass(previous->note), before);
  }
  for (const Note& n : notes) EXPECT_LE(n.seconds, fade) << "order " << n.order << " row " << n.row;
}

}  // namespace
}  // namespace kalvero::music
