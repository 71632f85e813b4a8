// The music against the show as built: the show's measured timeline
// (SHOW-TIMELINE.txt, printed by kalvero --timeline) against the modules'
// own.  Every sync point is set at its time, each scene gets the time its
// choreography needs and does not wait long for its cue, and each module
// plays out under its parts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "artwork/music/protracker.h"
#include "artwork/music/song_builder.h"
#include "artwork/music/song_source.h"
#include "artwork/music/timeline.h"
#include "tests/artwork/music/module_files.h"

namespace kalvero::music {
namespace {

using testing::FirstTime;
using testing::ShowEvent;

constexpr double kRetraceHz = 70.086;  // mode 13h frames
constexpr double kBiosTickHz = 1193180.0 / 65536.0;
// The longest a scene may hold a still or looping picture for its cue.
constexpr double kFewSeconds = 4.5;

class ShowTimeline : public ::testing::Test {
 protected:
  void SetUp() override {
    events_ = testing::ReadShowTimeline();
    ASSERT_FALSE(events_.empty()) << "regenerate with: kalvero --timeline > SHOW-TIMELINE.txt";
    starts_ = testing::ModuleStarts(events_);
    ASSERT_EQ(starts_.size(), 3u);
  }
  std::vector<ShowEvent> events_;
  std::vector<double> starts_;
};

TEST_F(ShowTimeline, EverySyncPointOfTheMusicIsSetAtItsTime) {
  for (size_t m = 0; m < 3; ++m) {
    const auto& rule = testing::ModuleRules()[m];
    SCOPED_TRACE(rule.name);
    const Timeline music = ComputeTimeline(DecodeModule(testing::ReadModuleFile(rule.name)));
    const double replaced = m + 1 < starts_.size() ? starts_[m + 1] : events_.back().seconds;
    for (const SyncPoint& point : music.syncs) {
      const std::string text = std::to_string(point.byte) + " = " + std::to_string(point.value);
      const double due = starts_[m] + point.seconds;
      bool found = false;
      for (const ShowEvent& e : events_) {
        // The printout truncates to the millisecond.
        if (e.kind == "sync" && e.text == text && std::abs(e.seconds - due) < 0.002) found = true;
      }
      EXPECT_TRUE(found) << "sync " << text << " due at " << due << " s";
      EXPECT_LT(due, replaced) << "sync " << text << " falls after its module was replaced";
    }
  }
}

// Each module lasts until its last part lets it go, so its start is never
// heard again; where that part fades the music, it fades the module's last
// section, written as an ending.
TEST_F(ShowTimeline, EachModulePlaysOutUnderItsPartsAndFadesOnItsEnding) {
  struct Case {
    const char* module;
    size_t index;
    const char* lastPart;
    const char* fade;  // the scene in which the part fades the music, or nullptr
  };
  for (const Case& c : {Case{"module1", 0, "KALVERO.001", "title: the music fades"},
                        Case{"module2", 1, "KALVERO.007", "morph: the music fades"},
                        Case{"module3", 2, "KALVERO.008", nullptr}}) {
    SCOPED_TRACE(c.module);
    const BuiltSong song = BuildSong(LoadSong(testing::SourcePath(c.module)));
    const Timeline music = ComputeTimeline(song.module);
    const double partEnd = FirstTime(events_, "end", c.lastPart);
    ASSERT_GT(partEnd, 0);
    EXPECT_LE(partEnd - starts_[c.index], music.seconds) << "the module starts over under its part";
    if (!c.fade) continue;
    const double fade = FirstTime(events_, "scene", c.fade) - starts_[c.index];
    const BuiltSection& last = song.sections.back();
    const double lastSection = music.orderStart[static_cast<size_t>(last.firstOrder)];
    EXPECT_GE(fade, lastSection) << "the fade begins before the " << last.name;
  }
}

// From the cue that lets a scene go on, or the scene's own start, to the next
// cue: at least what the scene's choreography needs (frames at its rate),
// and not much more.
TEST_F(ShowTimeline, EveryScenesCueComesWhenItsChoreographyIsDone) {
  struct Case {
    const char* fromKind;
    const char* from;
    const char* cue;
    double needs;  // seconds
    double longest;
  };
  const Case cases[] = {
      // Falcon 200 + 31 x 5 + 200 retraces, the logo 20 and two 64-frame fades.
      {"scene", "title: the falcon", "0 = 1", 703 / kRetraceHz, kFewSeconds},
      // Each title screen: the bolt 15 retraces in, the flash 128, then 50.
      {"sync", "0 = 1", "0 = 2", 193 / kRetraceHz, kFewSeconds},
      {"sync", "0 = 2", "0 = 3", 193 / kRetraceHz, kFewSeconds},
      {"sync", "0 = 3", "0 = 4", 193 / kRetraceHz, kFewSeconds},
      // The dot logo: fly-in 56, turns 372, turn to face 90.
      {"scene", "title: the dot logo", "1 = 1", 518 / kRetraceHz, kFewSeconds},
      // The cube tumbles uncounted until the music counts it, spins until it
      // recedes, and recedes 42 frames to its furthest.
      {"scene", "cube: the tumble", "2 = 1", 0, kFewSeconds},
      {"scene", "cube: the tumble's counted frames are done", "2 = 2", 0, kFewSeconds},
      {"scene", "cube: it recedes", "2 = 3", 42 / kBiosTickHz, kFewSeconds},
      // The flights go on as long as the music wants, but not for a moment only.
      {"start", "KALVERO.003", "3 = 1", 10, 30},
      {"start", "KALVERO.004", "4 = 1", 10, 30},
      // The emblem's approach, sway, pitches and fast spin: 437 frames; the
      // second scene only spins.
      {"scene", "emblem: first approach", "5 = 1", 437 / kRetraceHz, kFewSeconds},
      {"scene", "emblem: second scene", "5 = 2", 0, kFewSeconds},
      {"start", "KALVERO.006", "6 = 1", 12, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " to sync " + c.cue);
    const double from = FirstTime(events_, c.fromKind, c.from);
    const double cue = FirstTime(events_, "sync", c.cue);
    ASSERT_GE(from, 0);
    ASSERT_GE(cue, 0);
    EXPECT_GE(cue - from, c.needs) << "the cue cuts the scene short";
    EXPECT_LE(cue - from, c.needs + c.longest) << "the scene waits too long for its cue";
  }
}

}  // namespace
}  // namespace kalvero::music
