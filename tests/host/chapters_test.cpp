// A recording's chapters: where each one starts and what it is called, from
// the show's milestones, against ffprobe's reading of the file.
#include "host/recording/chapters.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/run_kalvero.h"
#include "tests/support/temp_dir.h"

namespace kalvero::host {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// The monitor shows about 70 frames a second.
constexpr VirtualTime kFrame = kSecond / 70;

TEST(RecordingChaptersTest, KeepsWhatTheRecordingHoldsCountedFromItsStart) {
  const std::vector<Chapter> marks = {
      {1 * kSecond, "setup"}, {4 * kSecond, "title"}, {85 * kSecond, "cube"}};
  struct Case {
    const char* what;
    VirtualTime origin, length;
    std::vector<Chapter> expected;
  };
  const std::vector<Case> cases = {
      {"from power-on",
       0,
       100 * kSecond,
       {{1 * kSecond, "setup"}, {4 * kSecond, "title"}, {85 * kSecond, "cube"}}},
      {"begun as a part starts",
       4 * kSecond,
       100 * kSecond,
       {{0, "title"}, {81 * kSecond, "cube"}}},
      {"begun within a part", 10 * kSecond, 100 * kSecond, {{0, "title"}, {75 * kSecond, "cube"}}},
      {"ended as the next part starts", 10 * kSecond, 75 * kSecond, {{0, "title"}}},
      {"before the first mark", 0, kSecond, {}},
  };
  for (const Case& c : cases) {
    const std::vector<Chapter> chapters = RecordingChapters(marks, c.origin, c.length);
    ASSERT_EQ(chapters.size(), c.expected.size()) << c.what;
    for (size_t i = 0; i < chapters.size(); ++i) {
      EXPECT_EQ(chapters[i].start, c.expected[i].start) << c.what << " " << i;
      EXPECT_EQ(chapters[i].title, c.expected[i].title) << c.what << " " << i;
    }
  }
}

// ffmpeg's metadata file: each chapter to the next one's start, the last to
// the end; '=', ';', '#', '\\' and newlines in a value escaped with '\\'.
TEST(FfmetadataChaptersTest, EachChapterEndsWhereTheNextStartsAndTitlesAreEscaped) {
  const std::vector<Chapter> chapters = {{0, "a=b;c#d\\e"}, {2 * kSecond, "x"}};
  EXPECT_EQ(FfmetadataChapters(chapters, 5 * kSecond),
            ";FFMETADATA1\n"
            "[CHAPTER]\nTIMEBASE=1/1000000000\nSTART=0\nEND=2000000000\ntitle=a\\=b\\;c\\#d\\\\e\n"
            "[CHAPTER]\nTIMEBASE=1/1000000000\nSTART=2000000000\nEND=5000000000\ntitle=x\n");
}

struct Start {
  double seconds;
  std::string name;
};

// The setup's and the parts' start lines of `--timeline` ("  85.461  start
// KALVERO.002 cube"): the setup is KALVERO.000, the parts KALVERO.001 on.
std::vector<Start> TimelineStarts(const std::string& timeline) {
  std::vector<Start> starts;
  std::istringstream lines(timeline);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    Start start;
    std::string kind, file;
    if (!(words >> start.seconds >> kind >> file >> start.name) || kind != "start") continue;
    if (file.rfind("KALVERO.0", 0) == 0) starts.push_back(start);
  }
  return starts;
}

// ffprobe's chapters: start in seconds and title.
std::vector<Start> ProbedChapters(const fs::path& file, const fs::path& scratch) {
  RunResult probe =
      RunCommand({"ffprobe", "-v", "error", "-show_chapters", "-show_entries",
                  "chapter=start_time:chapter_tags=title", "-of", "csv=p=0", file.string()},
                 scratch, scratch);
  EXPECT_EQ(probe.status, 0) << probe.err;
  std::vector<Start> chapters;
  std::istringstream lines(probe.out);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t comma = line.find(',');
    if (comma == std::string::npos) continue;
    chapters.push_back({std::atof(line.substr(0, comma).c_str()), line.substr(comma + 1)});
  }
  return chapters;
}

void ExpectChapters(const std::vector<Start>& probed, const std::vector<Start>& expected,
                    const std::string& what) {
  ASSERT_EQ(probed.size(), expected.size()) << what;
  for (size_t i = 0; i < probed.size(); ++i) {
    EXPECT_EQ(probed[i].name, expected[i].name) << what << " " << i;
    EXPECT_NEAR(probed[i].seconds, expected[i].seconds, static_cast<double>(kFrame) / kSecond)
        << what << " " << probed[i].name;
  }
}

class RecordedChaptersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (FindInPath("ffprobe").empty()) GTEST_SKIP() << "no ffprobe";
    fs::create_directories(scratch_ = root_ / "scratch");
  }
  RunResult Kalvero(std::vector<std::string> args) {
    args.insert(args.begin(), KalveroBinary().string());
    args.insert(args.end(), {"--headless", "--drive-c", (root_ / "c").string()});
    return RunCommand(args, root_, scratch_, {"ULTRASND=", "BLASTER="});
  }
  kalvero::testing::TempDir root_{"kalvero-chapters"};
  fs::path scratch_;
};

TEST_F(RecordedChaptersTest, WholeShowHasTheSetupAndEachPartAtTheTimelinesTimes) {
  // Up to the tunnel's start and a little of it, in both kinds of file.
  for (const char* name : {"show.mkv", "show.mp4"}) {
    RunResult run = Kalvero(
        {"--keys", "Enter@3", "--until", "140", "--timeline", "--record", (root_ / name).string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<Start> expected = TimelineStarts(run.out);
    ASSERT_EQ(expected.size(), 4u) << "setup, title, cube, tunnel\n" << run.out;
    EXPECT_EQ(expected.front().name, "setup");
    ExpectChapters(ProbedChapters(root_ / name, scratch_), expected, name);
  }
}

TEST_F(RecordedChaptersTest, RecordingOfAPartStartsAtItsChapter) {
  RunResult timeline = Kalvero({"--keys", "Enter@3", "--until", "175", "--timeline"});
  ASSERT_EQ(timeline.status, 0) << timeline.err;
  std::vector<Start> starts = TimelineStarts(timeline.out);
  auto at = [&](const std::string& name) {
    for (const Start& s : starts) {
      if (s.name == name) return s.seconds;
    }
    ADD_FAILURE() << name << " not on the timeline\n" << timeline.out;
    return 0.0;
  };
  const double tunnel = at("tunnel"), plasma = at("plasma");
  const fs::path file = root_ / "tunnel.mp4";
  RunResult run = Kalvero({"--part", "tunnel", "--until", "25", "--record", file.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  ExpectChapters(ProbedChapters(file, scratch_), {{0, "tunnel"}, {plasma - tunnel, "plasma"}},
                 "--part tunnel");
}

}  // namespace
}  // namespace kalvero::host
