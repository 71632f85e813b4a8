#include "host/session/run_terminal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/session/committed_timeline.h"

namespace kalvero::host {
namespace {

// What the terminal receives, through a memory stream.
class Captured {
 public:
  Captured() : file_(open_memstream(&data_, &size_)) {}
  ~Captured() {
    std::fclose(file_);
    // open_memstream allocates the buffer and leaves it to the caller, who may free it only after
    // fclose has finished with it.
    std::free(data_);
  }
  std::FILE* file() { return file_; }
  std::string text() {
    // data_ and size_ are only up to date after a flush.
    std::fflush(file_);
    return std::string(data_, size_);
  }

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
  // Declared last, so that data_ and size_ are initialised before the constructor passes their
  // addresses to open_memstream.
  std::FILE* file_;
};

TEST(RunTerminalTest, DosOutputBecomesTextLines) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string lines;
  };
  // The teletype string is broken after \x08 because a hex escape would otherwise take the
  // following b as another digit.
  const Case cases[] = {
      {"CR LF", "cannot run KALVERO.001\r\nnext\r\n", "cannot run KALVERO.001\nnext\n"},
      {"split writes", "ab", "ab\n"},  // the open line ends with the run
      {"code page 437", "\x82t\xE9 \xB0\xDB\r\n", "\xC3\xA9t\xCE\x98 \xE2\x96\x91\xE2\x96\x88\n"},
      {"teletype controls",
       "a\x07\x08"
       "b\tc\r\n",
       "ab\tc\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Captured out;
    {
      RunTerminal terminal(out.file(), false);
      terminal.DosOutput(c.bytes);
    }
    EXPECT_EQ(out.text(), c.lines);
  }
}

TEST(RunTerminalTest, ProgressStaysBelowTheLinesAndGoesAtTheEnd) {
  Captured out;
  {
    RunTerminal terminal(out.file(), true);
    terminal.Progress("1 s");
    terminal.DosOutput("hello\r");
    terminal.DosOutput("\n");
    terminal.Progress("2 s");
  }
  // Each \r\033[K wipes the progress line: before hello, before 2 s replaces 1 s, and at
  // destruction. The CR and LF arrive in separate writes yet make one newline, after which 1 s is
  // drawn again.
  EXPECT_EQ(out.text(), "\r\033[K1 s\r\033[Khello\n\r\033[K1 s\r\033[K2 s\r\033[K");
}

TEST(RunTerminalTest, NoProgressOffATerminal) {
  Captured out;
  {
    RunTerminal terminal(out.file(), false);
    terminal.Progress("1 s");
    terminal.DosOutput("x\r\n");
  }
  EXPECT_EQ(out.text(), "x\n");
}

constexpr const char* kTimeline =
    "    0.000  start  KALVERO.EXE loader\n"
    "    3.980  start  KALVERO.004 plasma\n"
    "   42.380  sync   2 = 1\n"
    "   88.460  sync   4 = 1\n"
    "   88.476  end    KALVERO.004 (exit 0)\n"
    "   88.476  start  KALVERO.005 emblem\n"
    "   88.480  scene  emblem: first approach\n"
    "   96.151  sync   5 = 1\n"
    "  105.178  end    KALVERO.005 (exit 0)\n"
    "  119.194  end    KALVERO.EXE (exit 0)\n";

TEST(CommittedTimelineTest, APartsSyncBytesCountFromItsStart) {
  const auto timeline = ParseTimeline(kTimeline);
  ASSERT_EQ(timeline.size(), 10u);
  auto plasma = PartSyncScript(timeline, "KALVERO.004", 50);
  ASSERT_TRUE(plasma);
  ASSERT_EQ(plasma->size(), 2u);
  // 38.4 s and 84.48 s after the part starts, at 50 ticks a second.
  EXPECT_EQ((*plasma)[0],
            (player::ScriptEvent{player::ScriptEvent::Target::kSyncByte, 2, 1, 1920}));
  EXPECT_EQ((*plasma)[1],
            (player::ScriptEvent{player::ScriptEvent::Target::kSyncByte, 4, 1, 4224}));
  // 7.675 s: the nearest tick.
  auto emblem = PartSyncScript(timeline, "kalvero.005", 50);
  ASSERT_TRUE(emblem);
  ASSERT_EQ(emblem->size(), 1u);
  // 96.151 - 88.476 = 7.675 s, or 383.75 ticks, rounded up to 384. The lower-case name finds the
  // part too.
  EXPECT_EQ((*emblem)[0].tick, 384);
  EXPECT_FALSE(PartSyncScript(timeline, "KALVERO.001", 50));

  EXPECT_EQ(ProgramLength(timeline, "KALVERO.EXE"), 119'194 * kMillisecond);
  // A length runs from the program's own start line to its end line, here 16.702 s, not from time
  // zero.
  EXPECT_EQ(ProgramLength(timeline, "KALVERO.005"), (105'178 - 88'476) * kMillisecond);
  EXPECT_FALSE(ProgramLength(timeline, "KALVERO.006"));
}

TEST(CommittedTimelineTest, TheBuiltInTimelineIsTheShows) {
  const auto timeline = ParseTimeline(CommittedTimelineText());
  ASSERT_FALSE(timeline.empty());
  EXPECT_EQ(timeline.front().kind, "start");
  EXPECT_EQ(timeline.front().text.substr(0, 11), "KALVERO.EXE");
  EXPECT_TRUE(ProgramLength(timeline, "KALVERO.EXE"));
}

}  // namespace
}  // namespace kalvero::host
