#include "host/cli/options.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace kalvero::host {
namespace {

// Takes the arguments by value, so adding the program name in front leaves the caller's list as it
// was. No null pointer follows the last argument, unlike in main, so the parser has to go by the
// count. Googletest allows one capture of each stream at a time, so a test must not call this
// while it is capturing output itself.
std::optional<int> Parse(std::vector<const char*> args, Options& options) {
  args.insert(args.begin(), "kalvero");
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  auto status = ParseOptions(static_cast<int>(args.size()), args.data(), options);
  ::testing::internal::GetCapturedStdout();
  ::testing::internal::GetCapturedStderr();
  return status;
}

TEST(OptionsTest, EveryOptionReachesTheRun) {
  Options o;
  // All options stand on one line, which also shows that they can be given together. The two that
  // are repeated, --screenshot and --env, add an entry each time, in the order given.
  auto status = Parse({"--headless",
                       "--program",
                       "KALVERO.004",
                       "--sync",
                       "3=1@20,5=2@31.5",
                       "--until",
                       "12.5",
                       "--screenshot",
                       "1.5:a.png",
                       "--screenshot",
                       "2:b:c.png",
                       "--wav",
                       "out.wav",
                       "--record",
                       "out.mkv",
                       "--keys",
                       "Enter@3,Escape@9",
                       "--clock",
                       "23:59:58",
                       "--env",
                       "BLASTER=",
                       "--env",
                       "TEMP=C:\\",
                       "--show-dir",
                       "/show",
                       "--drive-c",
                       "/c",
                       "--aspect",
                       "square",
                       "--fullscreen",
                       "--audio-latency",
                       "80",
                       "--no-sound"},
                      o);
  EXPECT_FALSE(status);
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.program, "KALVERO.004");
  ASSERT_TRUE(o.sync);
  EXPECT_EQ(o.sync->size(), 2u);
  EXPECT_EQ(o.until, 12500 * kMillisecond);
  ASSERT_EQ(o.screenshots.size(), 2u);
  EXPECT_EQ(o.screenshots[0].time, 1500 * kMillisecond);
  // Only the first colon divides time from file: "2:b:c.png" is second 2 and the file "b:c.png".
  EXPECT_EQ(o.screenshots[1].file, "b:c.png");
  EXPECT_EQ(o.wav, "out.wav");
  EXPECT_EQ(o.record, "out.mkv");
  EXPECT_EQ(o.keys.size(), 2u);
  // The time of day is kept as time since midnight: 23:59:58 is 86398 seconds, two short of a full
  // day.
  EXPECT_EQ(o.clock, ((23 * 60 + 59) * 60 + 58) * kSecond);
  ASSERT_EQ(o.env.size(), 2u);
  EXPECT_EQ(o.env[0].name, "BLASTER");
  // Nothing after the equals sign is a valid value and still makes an entry, whereas an entry
  // without a name is refused below.
  EXPECT_EQ(o.env[0].value, "");
  EXPECT_EQ(o.env[1].value, "C:\\");
  EXPECT_EQ(o.showDir, "/show");
  EXPECT_EQ(o.driveC, "/c");
  EXPECT_EQ(o.aspect, Aspect::kSquare);
  EXPECT_TRUE(o.fullscreen);
  EXPECT_EQ(o.audioLatencyMs, 80);
  EXPECT_TRUE(o.noSound);
}

TEST(OptionsTest, DefaultsAsDocumented) {
  Options o;
  EXPECT_FALSE(Parse({}, o));
  EXPECT_FALSE(o.headless);
  EXPECT_EQ(o.program, "");
  EXPECT_FALSE(o.until);
  EXPECT_FALSE(o.clock);
  EXPECT_EQ(o.aspect, Aspect::kFourThree);
  EXPECT_EQ(o.audioLatencyMs, 60);
  EXPECT_FALSE(o.driveC.empty());
  // Only the last part of the path is fixed here; the directories leading to it are left open.
  EXPECT_EQ(o.driveC.filename(), "drive-c");
}

TEST(OptionsTest, UsageErrorsLeaveWithStatusTwo) {
  // Some rows are well formed and fail for another reason. "3=1@2" is refused because no --program
  // goes with it, and "1:2:3" has every field in range, so it is its form that is refused.
  const std::vector<std::vector<const char*>> bad = {
      {"--bogus"},
      {"stray"},
      {"--until"},
      {"--until", "soon"},
      {"--until", "-1"},
      {"--screenshot", "1.5"},
      {"--screenshot", "x:a.png"},
      {"--screenshot", "1:"},
      {"--keys", "Enter"},
      {"--keys", "Warp@1"},
      {"--clock", "24:00:00"},
      {"--clock", "12:60:00"},
      {"--clock", "1:2:3"},
      {"--env", "=x"},
      {"--env", "NOEQUALS"},
      {"--aspect", "16:9"},
      {"--audio-latency", "5"},
      {"--audio-latency", "fast"},
      {"--sync", "3=1@2"},
      {"--program", "KALVERO.004", "--sync", "3=300@2"},
      {"--program", "KALVERO.004", "--sync", "garbage"},
  };
  for (const auto& args : bad) {
    Options o;
    std::string line;
    for (const char* a : args) line += std::string(a) + " ";
    SCOPED_TRACE(line);
    // An empty optional never equals 2, so a line that is wrongly accepted fails here too.
    EXPECT_EQ(Parse(args, o), 2);
  }
}

// An empty value is not "not given": each value option refuses it.
TEST(OptionsTest, EmptyValuesAreUsageErrors) {
  for (const char* option :
       {"--program", "--sync", "--until", "--screenshot", "--wav", "--record", "--keys", "--clock",
        "--env", "--show-dir", "--drive-c", "--aspect", "--audio-latency", "--extract"}) {
    SCOPED_TRACE(option);
    Options o;
    std::vector<const char*> args = {"--headless", option, ""};
    // --sync without --program is an error in itself, so the program is given to leave the empty
    // value as the only thing wrong.
    if (std::string_view(option) == "--sync") args = {"--program", "KALVERO.004", option, ""};
    // Captured here and not through Parse, because the message has to name the option at fault.
    testing::internal::CaptureStderr();
    std::vector<const char*> argv = {"kalvero"};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto status = ParseOptions(static_cast<int>(argv.size()), argv.data(), o);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 2);
    EXPECT_NE(said.find(option), std::string::npos) << said;
  }
}

TEST(OptionsTest, HelpAndVersionLeaveWithStatusZero) {
  for (const char* flag : {"--help", "-h", "--version"}) {
    Options o;
    SCOPED_TRACE(flag);
    // Status 0 is not the same as no status: the first ends the program, the second lets the run
    // start.
    EXPECT_EQ(Parse({flag}, o), 0);
  }
}

}  // namespace
}  // namespace kalvero::host
