// The built show measured against its committed timeline
// (artwork/music/SHOW-TIMELINE.txt, printed by kalvero --timeline): the
// programs start and end where it says, the show repeats itself exactly, and
// --part starts each part at that moment with the same picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host/session/committed_timeline.h"
#include "host/session/show_programs.h"
#include "platform/program.h"
#include "tests/host/run_kalvero.h"
#include "tests/support/temp_dir.h"

namespace kalvero::host {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// Three monitor frames at 70 Hz.
constexpr double kFewFrames = 0.043;

double Seconds(VirtualTime time) {
  return static_cast<double>(time) / kSecond;
}

// When each part of the show starts, by file name.
std::map<std::string, double> PartStarts(const std::vector<TimelineEntry>& events) {
  std::map<std::string, double> starts;
  for (const TimelineEntry& e : events) {
    if (e.kind == "start" && e.text.rfind("KALVERO.00", 0) == 0 && e.text[10] != '0') {
      starts.emplace(e.text.substr(0, 11), Seconds(e.time));
    }
  }
  return starts;
}

class ShowTimelineRun : public ::testing::Test {
 protected:
  RunResult Kalvero(std::vector<std::string> args, const fs::path& dir) {
    return show_.Kalvero(std::move(args), dir);
  }

  kalvero::testing::TempDir root_{"kalvero-timeline"};
  ShowCopy show_{root_ / "show"};
};

TEST_F(ShowTimelineRun, TwoRunsMatchTheCommittedTimelineAndEachOther) {
  const std::vector<TimelineEntry> committed = ParseTimeline(CommittedTimelineText());
  ASSERT_FALSE(committed.empty());
  const std::map<std::string, double> starts = PartStarts(committed);

  // A picture a second into each part, and the whole sound.
  std::vector<std::string> args = {"--timeline", "--wav", "show.wav"};
  for (const auto& [file, start] : starts) {
    args.push_back("--screenshot");
    args.push_back(std::to_string(start + 1.0) + ":" + file + ".png");
  }
  const RunResult first = Kalvero(args, root_ / "first");
  const RunResult second = Kalvero(args, root_ / "second");
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, second.out) << "the same timeline twice";
  EXPECT_TRUE(ReadText(root_ / "first" / "show.wav") == ReadText(root_ / "second" / "show.wav"))
      << "the same sound twice";
  for (const auto& [file, start] : starts) {
    const std::string picture = ReadText(root_ / "first" / (file + ".png"));
    EXPECT_FALSE(picture.empty()) << file;
    EXPECT_TRUE(picture == ReadText(root_ / "second" / (file + ".png")))
        << file << ": the same picture";
  }

  const std::vector<TimelineEntry> measured = ParseTimeline(first.out);
  ASSERT_EQ(measured.size(), committed.size())
      << "regenerate with: kalvero --timeline > artwork/music/SHOW-TIMELINE.txt\n"
      << first.out;
  for (size_t i = 0; i < measured.size(); ++i) {
    SCOPED_TRACE(committed[i].kind + " " + committed[i].text);
    EXPECT_EQ(measured[i].kind, committed[i].kind);
    EXPECT_EQ(measured[i].text, committed[i].text);
    EXPECT_NEAR(Seconds(measured[i].time), Seconds(committed[i].time), kFewFrames);
  }
  ASSERT_FALSE(measured.empty());
  EXPECT_EQ(measured.back().kind + " " + measured.back().text, "end KALVERO.EXE (exit 0)")
      << "the show ends with the loader, on its end screen";

  // --part: the same moment, shown from the part's own start.  The timeline
  // gives that start truncated to the millisecond, so the whole show's
  // picture is the part's at some instant of the millisecond before 1 s.
  for (const auto& [file, start] : starts) {
    SCOPED_TRACE(file);
    const fs::path dir = root_ / ("part-" + file);
    const RunResult part = Kalvero({"--headless", "--part", file, "--screenshot", "0.999:early.png",
                                    "--screenshot", "1:part.png", "--until", "1"},
                                   dir);
    EXPECT_EQ(part.status, 0) << part.err;
    const std::string whole = ReadText(root_ / "first" / (file + ".png"));
    EXPECT_TRUE(ReadText(dir / "part.png") == whole || ReadText(dir / "early.png") == whole)
        << "--part shows what the whole show shows a second into the part";
  }
}

TEST_F(ShowTimelineRun, PartAndListNameTheProgramsByFileOrId) {
  const RunResult list = Kalvero({"--list"}, root_ / "list");
  EXPECT_EQ(list.status, 0);
  ProgramRegistry registry;
  RegisterShowPrograms(registry);
  for (const ProgramInfo& program : registry.all()) {
    EXPECT_NE(list.out.find(program.fileName), std::string::npos) << program.fileName;
  }
  const RunResult unknown = Kalvero({"--headless", "--part", "KALVERO.009"}, root_ / "unknown");
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("no part called KALVERO.009"), std::string::npos) << unknown.err;
  const RunResult setup = Kalvero({"--headless", "--part", "setup"}, root_ / "setup");
  EXPECT_EQ(setup.status, 2) << "only the effect parts can be cued";
  EXPECT_FALSE(fs::exists(show_.dir() / "KALVERO.CFG"))
      << "the user's show directory is left alone";
}

}  // namespace
}  // namespace kalvero::host
