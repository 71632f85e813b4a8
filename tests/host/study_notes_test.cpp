// What each program and scene is made of, held to the show as it runs: the
// names come from the timeline a run prints, the notes from the study panel
// the same show dumps in the middle of each of them.
#include "host/study/study_notes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host/session/committed_timeline.h"
#include "host/session/show_programs.h"
#include "host/study/study_panel.h"
#include "platform/program.h"
#include "tests/host/run_kalvero.h"
#include "tests/support/temp_dir.h"

namespace kalvero::host {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// A stretch of the show: one program, or one scene of it.
struct Stretch {
  std::string program;  // its id
  std::string scene;    // empty for the program outside its scenes
  VirtualTime begin = 0, end = 0;
};

// The program and scene stretches of a printed timeline.  A scene lasts to
// the next scene of its program or the program's end; a program is on its
// own from its start to its first scene, and again once a program it
// started has ended.
std::vector<Stretch> Stretches(const std::vector<TimelineEntry>& timeline) {
  struct Running {
    std::string file, id;
    VirtualTime since;
    std::string scene;
  };
  std::vector<Running> running;
  std::vector<Stretch> out;
  auto close = [&](VirtualTime at) {
    if (!running.empty())
      out.push_back({running.back().id, running.back().scene, running.back().since, at});
  };
  for (const TimelineEntry& e : timeline) {
    if (e.kind == "start") {
      close(e.time);
      const size_t blank = e.text.find(' ');
      running.push_back({e.text.substr(0, blank), e.text.substr(blank + 1), e.time, ""});
    } else if (e.kind == "scene") {
      close(e.time);
      running.back().since = e.time;
      running.back().scene = e.text;
    } else if (e.kind == "end") {
      close(e.time);
      running.pop_back();
      if (!running.empty()) {
        running.back().since = e.time;
      }
    }
  }
  return out;
}

std::string SecondsArg(VirtualTime t) {
  return std::to_string(t / kMillisecond / 1000) + "." +
         std::to_string(1000 + t / kMillisecond % 1000).substr(1);
}

// `"key": value` as panel.json has it.
std::string JsonField(const std::string& key, std::string_view text) {
  return "\"" + key + "\": " + (text.empty() ? "null" : "\"" + std::string(text) + "\"");
}

class StudyNotesRun : public ::testing::Test {
 protected:
  kalvero::testing::TempDir root_{"kalvero-study-notes"};
  ShowCopy show_{root_ / "show"};
};

TEST_F(StudyNotesRun, EveryProgramAndSceneTheTimelineNamesHasItsNoteInThePanel) {
  const RunResult timeline = show_.Kalvero({"--timeline"}, root_ / "timeline");
  ASSERT_EQ(timeline.status, 0) << timeline.err;
  const std::vector<TimelineEntry> entries = ParseTimeline(timeline.out);

  // Every name the run printed, each with two to four lines of the panel.
  std::vector<std::string> names;
  for (const TimelineEntry& e : entries) {
    if (e.kind == "start") names.push_back(e.text.substr(e.text.find(' ') + 1));
    if (e.kind == "scene") names.push_back(e.text);
  }
  ProgramRegistry registry;
  RegisterShowPrograms(registry);
  for (const ProgramInfo& program : registry.all()) {
    if (program.kind != ProgramKind::kEffectPart) continue;
    EXPECT_NE(std::find(names.begin(), names.end(), program.id), names.end())
        << program.id << " runs in the show";
  }
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string_view note = StudyNoteOf(name);
    ASSERT_FALSE(note.empty()) << "no note";
    const size_t lines = WrapWords(note, kNoteColumns).size();
    EXPECT_GE(lines, 2u) << note;
    EXPECT_LE(lines, 4u) << note;
  }

  // And no note is left over from a program or a scene renamed or gone: each
  // is one the timeline names or one `--list` does (the test card).
  const RunResult list = show_.Kalvero({"--list"}, root_ / "list");
  ASSERT_EQ(list.status, 0) << list.err;
  for (const StudyNote& note : StudyNotes()) {
    const bool named = std::find(names.begin(), names.end(), note.name) != names.end();
    const bool listed = list.out.find(" " + std::string(note.name) + " ") != std::string::npos;
    EXPECT_TRUE(named || listed) << note.name;
  }

  // Each part's notes name the sync bytes its music ends its scenes with.
  for (const ProgramInfo& program : registry.all()) {
    std::string said(StudyNoteOf(program.id));
    for (const std::string& name : names) {
      if (name.starts_with(program.id + ": ")) said += StudyNoteOf(name);
    }
    for (const uint8_t sync : program.syncBytes) {
      EXPECT_NE(said.find("sync byte " + std::to_string(sync)), std::string::npos)
          << program.id << " and sync byte " << int{sync};
    }
  }

  // The panel in the middle of each stretch long enough for a few frames.
  std::vector<Stretch> stretches = Stretches(entries);
  std::erase_if(stretches, [](const Stretch& s) { return s.end - s.begin < 50 * kMillisecond; });
  std::vector<std::string> dumps = {"--timeline"};
  for (size_t i = 0; i < stretches.size(); ++i) {
    const Stretch& s = stretches[i];
    dumps.push_back("--study-dump");
    dumps.push_back(SecondsArg((s.begin + s.end) / 2) + ":" + std::to_string(i));
  }
  const RunResult dumped = show_.Kalvero(dumps, root_ / "dumps");
  ASSERT_EQ(dumped.status, 0) << dumped.err;
  EXPECT_EQ(dumped.out, timeline.out) << "the same show";
  int scenes = 0;
  for (size_t i = 0; i < stretches.size(); ++i) {
    const Stretch& s = stretches[i];
    SCOPED_TRACE(s.program + (s.scene.empty() ? "" : " / " + s.scene) + " at " +
                 SecondsArg((s.begin + s.end) / 2));
    const std::string json = ReadText(root_ / "dumps" / std::to_string(i) / "panel.json");
    ASSERT_FALSE(json.empty());
    EXPECT_NE(json.find(JsonField("scene", s.scene)), std::string::npos) << json.substr(0, 400);
    EXPECT_NE(json.find(JsonField("program_note", StudyNoteOf(s.program))), std::string::npos);
    EXPECT_NE(json.find(JsonField("scene_note", StudyNoteOf(s.scene))), std::string::npos);
    if (!s.scene.empty()) ++scenes;
  }
  EXPECT_EQ(scenes, std::count_if(entries.begin(), entries.end(),
                                  [](const TimelineEntry& e) { return e.kind == "scene"; }))
      << "a panel in every scene";
}

TEST(StudyNotesTest, WrapWordsBreaksAtBlanksAndCutsOnlyWhatCannotFit) {
  struct Case {
    std::string_view text;
    size_t columns;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", 10, {}},
      {"one two three", 7, {"one two", "three"}},
      {"one two three", 13, {"one two three"}},
      {"one two three", 12, {"one two", "three"}},
      {"  spaced   out  ", 20, {"spaced out"}},
      {"abcdefghij kl", 4, {"abcd", "efgh", "ij", "kl"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.columns));
    EXPECT_EQ(WrapWords(c.text, c.columns), c.lines);
  }
}

TEST(StudyNotesTest, PanelJsonKeepsQuotesAndBackslashesInItsStrings) {
  StudyPanel panel;
  panel.program = "KALVERO.001";
  panel.scene = "a \"quoted\" \\ scene\n";
  const std::string json = PanelJson(panel);
  EXPECT_NE(json.find(R"("scene": "a \"quoted\" \\ scene\u000a",)"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("scene_note": null,)"), std::string::npos) << json;
}

}  // namespace
}  // namespace kalvero::host
