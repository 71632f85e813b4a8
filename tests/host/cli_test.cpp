#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/window/frame_pixels.h"
#include "platform/vga.h"
#include "tests/host/run_kalvero.h"
#include "tests/host/wav_reader.h"
#include "tests/support/png_reader.h"
#include "tests/support/temp_dir.h"

namespace kalvero::host {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// Used after a refused run to prove that it left nothing, not even drive C. A directory that does
// not exist makes it throw, so it cannot pass for an empty one.
bool DirectoryIsEmpty(const fs::path& dir) {
  return fs::is_empty(dir);
}

// The command line of build/kalvero, run as a user runs it.
class CliTest : public ::testing::Test {
 protected:
  // The three directories are siblings, so what a test keeps in scratch_ does not count as output
  // in work_. show_ stays empty here, and several tests depend on that to get a run without the
  // show.
  void SetUp() override {
    fs::create_directories(work_ = root_ / "work");
    fs::create_directories(show_ = root_ / "show");
    fs::create_directories(scratch_ = root_ / "scratch");
  }
  // Takes the arguments by value because the binary's path goes in front of them. The tests write
  // env as NAME=value to set a variable, or as -u followed by a name to unset one.
  RunResult Kalvero(std::vector<std::string> args, const std::vector<std::string>& env = {}) {
    args.insert(args.begin(), KalveroBinary().string());
    return RunCommand(args, work_, scratch_, env);
  }

  // One temporary tree for each test; the paths below it are set in SetUp, before any test body
  // uses them.
  kalvero::testing::TempDir root_{"kalvero-cli"};
  fs::path work_, show_, scratch_;
};

// Each bad option comes first and valid ones follow, among them a WAV file and a drive C with
// relative names. If the program acted on those before it had checked the whole line, work_ would
// not be empty.
TEST_F(CliTest, OptionErrorsGiveUsageAndStatusTwoAndWriteNothing) {
  const std::vector<std::vector<std::string>> bad = {
      {"--frobnicate"},      {"--until", "later"},
      {"--keys", "Enter@x"}, {"--screenshot", "nonsense"},
      {"--sync", "3=1@2"},   {"--aspect", "wide"},
  };
  // Copies each row, since the loop appends to it. The appended list ends with --show-dir, so the
  // path pushed after the loop becomes its value; the other helpers here rely on the same order.
  for (auto args : bad) {
    SCOPED_TRACE(args[0]);
    for (const char* a : {"--headless", "--wav", "out.wav", "--drive-c", "drive-c", "--show-dir"}) {
      args.emplace_back(a);
    }
    args.push_back(show_.string());
    RunResult r = Kalvero(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Usage: kalvero"), std::string::npos) << r.err;
    EXPECT_TRUE(DirectoryIsEmpty(work_));
  }
}

// An effect part takes the script whether it is named by id or by file name, here in lower case.
// Other programs are refused as a usage error, status 2, rather than running with the script
// ignored.
TEST_F(CliTest, SyncScriptsGoToEffectPartsNamedByFileOrId) {
  const std::vector<std::string> common = {
      "--headless", "--show-dir", show_.string(), "--drive-c", "drive-c", "--until", "2"};
  struct Case {
    std::string program;
    int status;
  };
  for (const Case& c :
       {Case{"plasma", 0}, Case{"kalvero.004", 0}, Case{"testcard", 2}, Case{"setup", 2}}) {
    SCOPED_TRACE(c.program);
    std::vector<std::string> args = {"--program", c.program, "--sync", "4=1@1"};
    args.insert(args.end(), common.begin(), common.end());
    RunResult r = Kalvero(args);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status == 2) {
      EXPECT_NE(r.err.find("not one"), std::string::npos) << r.err;
    }
  }
}

// The built show, copied: a run of the show writes its option file there.
class ShowCliTest : public CliTest {
 protected:
  // The base SetUp must run first, as it sets show_. The empty directory then gives way to a full
  // copy, so that runs do not change the build's own files, and a KALVERO.CFG left by an earlier
  // run is removed so that it cannot affect the test; removing it when it is absent is no error.
  void SetUp() override {
    CliTest::SetUp();
    fs::remove_all(show_);
    fs::copy(fs::path(KALVERO_BINARY_DIR) / "show", show_, fs::copy_options::recursive);
    fs::remove(show_ / "KALVERO.CFG");
  }
  // Both sound card variables are set to empty, so the values of whoever runs the tests do not
  // change the outcome.
  RunResult Show(std::vector<std::string> args) {
    for (const char* a : {"--headless", "--drive-c", "drive-c", "--show-dir"}) args.emplace_back(a);
    args.push_back(show_.string());
    return Kalvero(args, {"ULTRASND=", "BLASTER="});
  }
};

// Each part's run in the committed show timeline: from its start to its end.
std::map<std::string, double> PartLengthsInTheShow() {
  // Each line is read as seconds, kind and file. A start at 10.0 and an end at 25.5 for one file
  // give it the length 15.5. If the timeline cannot be opened the map stays empty, which the
  // caller must check, or its loop would pass without testing anything.
  std::ifstream in(fs::path(KALVERO_SOURCE_DIR) / "artwork" / "music" / "SHOW-TIMELINE.txt");
  std::map<std::string, double> starts, lengths;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    double seconds = 0;
    std::string kind, file;
    fields >> seconds >> kind >> file;
    // Keeps KALVERO.001 to KALVERO.009 and drops KALVERO.000. A line with fewer than three fields
    // leaves the file name empty and is dropped here too.
    if (file.rfind("KALVERO.00", 0) != 0 || file == "KALVERO.000") continue;
    if (kind == "start") starts[file] = seconds;
    // An end with no start before it is ignored; otherwise the lookup would insert a start of 0
    // and give a wrong length.
    if (kind == "end" && starts.count(file)) lengths[file] = seconds - starts[file];
  }
  return lengths;
}

// No --until is given, so the part has to end by itself. The screenshot time of 100000 s lies far
// beyond any end, which makes the program report when the run stopped.
TEST_F(ShowCliTest, EffectPartAloneEndsWhenTheShowWouldEndIt) {
  const auto lengths = PartLengthsInTheShow();
  ASSERT_FALSE(lengths.empty());
  for (const auto& [file, length] : lengths) {
    SCOPED_TRACE(file);
    // A picture asked for long after the end says when the run ended.
    RunResult r = Show({"--program", file, "--screenshot", "100000:late.png"});
    const std::string said = "the run ended at ";
    const size_t at = r.err.find(said);
    ASSERT_NE(at, std::string::npos) << r.err;
    // Reads the number straight after the phrase; strtod stops at the first character that is not
    // part of it.
    const double ran = std::strtod(r.err.c_str() + at + said.size(), nullptr);
    // The part's time in the show, to a few frames, or to 1 % for a part
    // that counts the player's ticks (the scripted player ticks at 50 Hz,
    // not at its module's tempo).
    EXPECT_NEAR(ran, length, std::max(0.1, length / 100)) << r.err;
    // Without its first letter the word matches both "Error" and "error".
    EXPECT_EQ(r.err.find("rror"), std::string::npos) << r.err;
  }
}

// The whole show's length in the committed timeline, in seconds.
double ShowLength() {
  std::ifstream in(fs::path(KALVERO_SOURCE_DIR) / "artwork" / "music" / "SHOW-TIMELINE.txt");
  std::string line;
  double length = 0;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    double seconds = 0;
    std::string kind, file;
    fields >> seconds >> kind >> file;
    if (kind == "end" && file == "KALVERO.EXE") length = seconds;
  }
  return length;
}

// A headless run that nothing ends stops at a limit well past the whole
// show, saying what it waited for and that --until sets a longer run; a
// script that can never end the part is refused before the run.
TEST_F(ShowCliTest, HeadlessRunsThatNothingEndsStopAndSayWhy) {
  std::string file = ReadText(show_ / "KALVERO.004");
  const std::string tag = "KALVERO-PROGRAM:plasma";
  ASSERT_NE(file.find(tag), std::string::npos);
  // The title part, which waits for sync bytes module 2 never sets.
  file.replace(file.find(tag), tag.size(), "KALVERO-PROGRAM:title");
  const fs::path retagged = root_ / "retagged";
  fs::copy(show_, retagged, fs::copy_options::recursive);
  std::ofstream(retagged / "KALVERO.004", std::ios::binary) << file;
  struct Case {
    std::string what;
    std::vector<std::string> args;
    int status;
    std::string says;
  };
  const std::vector<Case> cases = {
      {"the test card", {"--program", "testcard"}, 1, "TESTCARD was still running"},
      {"the setup without keys", {"--program", "setup"}, 1, "waiting for a key"},
      {"a part file that holds another program",
       {"--keys", "Enter@3", "--show-dir", retagged.string()},
       1,
       "was still waiting for its sync bytes"},
      {"a sync byte the part does not wait for",
       {"--program", "plasma", "--sync", "3=1@2"},
       2,
       "--sync sets none of the bytes KALVERO.004 waits for"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = c.args;
    for (const char* a : {"--headless", "--drive-c", "drive-c", "--wav", "out.wav"})
      args.emplace_back(a);
    if (std::find(args.begin(), args.end(), "--show-dir") == args.end()) {
      args.emplace_back("--show-dir");
      args.push_back(show_.string());
    }
    fs::remove(work_ / "out.wav");
    RunResult r = Kalvero(args, {"ULTRASND=", "BLASTER="});
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--until"), std::string::npos) << r.err;
    if (c.status == 2) {
      EXPECT_FALSE(fs::exists(work_ / "out.wav")) << "refused before the run";
      continue;
    }
    const std::string said = "the run stopped at ";
    const size_t at = r.err.find(said);
    ASSERT_NE(at, std::string::npos) << r.err;
    EXPECT_GT(std::strtod(r.err.c_str() + at + said.size(), nullptr), 1.5 * ShowLength());
  }
  // With --until the run is as long as asked, the script only warned of.
  RunResult warned = Show({"--program", "plasma", "--sync", "3=1@2", "--until", "1"});
  EXPECT_EQ(warned.status, 0) << warned.err;
  EXPECT_NE(warned.err.find("--sync sets none"), std::string::npos) << warned.err;
}

// With no window there is nobody to press a key, so a run that stops in the setup should say so.
// The warning is expected for the whole show and for the setup alone, and must be absent once a
// key is scripted. In each case the run still ends with status 0 at its --until.
TEST_F(ShowCliTest, HeadlessShowWithoutKeysSaysTheSetupWaitsForOne) {
  struct Case {
    std::vector<std::string> args;
    bool warned;
  };
  const Case cases[] = {
      {{"--until", "5"}, true},
      {{"--program", "setup", "--until", "5"}, true},
      {{"--until", "5", "--keys", "Enter@3"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    RunResult r = Show(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    const bool warned = r.err.find("waits for a key") != std::string::npos;
    EXPECT_EQ(warned, c.warned) << r.err;
    // The warning has to name an option that helps, not just state the problem.
    if (warned) {
      EXPECT_NE(r.err.find("--keys Enter@3"), std::string::npos) << r.err;
    }
  }
}

// A terminal sees a progress line that goes when the run ends; a pipe does
// not, and the programs' own messages come as plain lines.
TEST_F(ShowCliTest, ProgressLineOnATerminalOnly) {
  // The piped run comes first and is checked in full, so that half still counts where script(1) is
  // absent and the rest is skipped. A carriage return on either stream would betray a progress
  // line.
  const std::vector<std::string> args = {"--keys", "Enter@3", "--until", "900"};
  RunResult piped = Show(args);
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.err.find("real time"), std::string::npos) << piped.err;
  EXPECT_EQ(piped.err.find('\r'), std::string::npos) << piped.err;
  EXPECT_EQ(piped.out.find('\r'), std::string::npos) << piped.out;

  if (FindInPath("script").empty()) GTEST_SKIP() << "no script(1) to make a terminal";
  // script takes the command as one shell string, so each argument is quoted on its own; a space
  // in a temporary path would otherwise split it.
  std::string command = Quoted(KalveroBinary().string());
  for (const auto& a : args) command += " " + Quoted(a);
  const std::vector<std::string> where = {"--headless", "--drive-c", "drive-c", "--show-dir",
                                          show_.string()};
  for (const std::string& a : where) {
    command += " " + Quoted(a);
  }
  // The program's standard output is discarded inside the terminal, so what script passes on is
  // its standard error. With -e script returns the program's own status, and the typescript goes
  // to /dev/null.
  RunResult tty = RunCommand({"script", "-qec", command + " >/dev/null", "/dev/null"}, work_,
                             scratch_, {"ULTRASND=", "BLASTER=", "TERM=dumb"});
  ASSERT_EQ(tty.status, 0) << tty.out;
  // The sequence returns to the start of the line and erases to its end, so each update replaces
  // the one before.
  EXPECT_NE(tty.out.find("\r\033[Kkalvero: "), std::string::npos) << tty.out;
  EXPECT_NE(tty.out.find(" of 900.0 s, "), std::string::npos) << tty.out;
  // The last thing on the terminal takes the line away.
  const std::string erase = "\r\033[K";
  // Must come before the substr: with output shorter than the sequence the unsigned subtraction
  // would wrap and substr would throw.
  ASSERT_GE(tty.out.size(), erase.size());
  EXPECT_EQ(tty.out.substr(tty.out.size() - erase.size()), erase) << tty.out;
}

TEST_F(CliTest, HelpAndVersion) {
  RunResult help = Kalvero({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--record FILE"), std::string::npos);
  // 80 columns, and what a user asks besides the options.
  std::istringstream lines(help.out);
  std::string line;
  while (std::getline(lines, line)) EXPECT_LE(line.size(), 80u) << line;
  for (const char* says : {"Window keys:", "Alt+Pause", "Ctrl+F5", "Files:", "KALVERO.CFG",
                           "Environment:", "ULTRASND", "Exit status:", "130"}) {
    EXPECT_NE(help.out.find(says), std::string::npos) << says;
  }
}

// The version the project declares and the commit checked out, as git
// names it in twelve digits.
TEST_F(CliTest, VersionSaysTheReleaseAndTheCommitBuiltFrom) {
  RunResult version = Kalvero({"--version"});
  EXPECT_EQ(version.status, 0);
  const std::string release = "kalvero " KALVERO_PROJECT_VERSION " (commit ";
  ASSERT_EQ(version.out.rfind(release, 0), 0u) << version.out;
  RunResult head =
      RunCommand({"git", "-C", KALVERO_SOURCE_DIR, "rev-parse", "HEAD"}, work_, scratch_);
  if (head.status != 0) GTEST_SKIP() << "not a git checkout: " << head.err;
  // The commit the build was made from: this checkout's own or one before it
  // (a commit made since the last build is not in the program yet).
  const std::string commit = version.out.substr(release.size(), 12);
  ASSERT_EQ(commit.find_first_not_of("0123456789abcdef"), std::string::npos) << version.out;
  RunResult contained =
      RunCommand({"git", "-C", KALVERO_SOURCE_DIR, "merge-base", "--is-ancestor", commit, "HEAD"},
                 work_, scratch_);
  EXPECT_EQ(contained.status, 0) << version.out << " is not a commit of this checkout's history";
  const std::string rest = version.out.substr(release.size() + 12);
  EXPECT_TRUE(rest == ")\n" || rest == ", modified)\n") << version.out;
}

// What the run is told to use or write that cannot be is refused at the
// start, named for what it is, before anything is written.
TEST_F(CliTest, MissingShowDirectoryIsRefusedBeforeAnythingIsWritten) {
  std::ofstream(root_ / "a-file") << "x";
  fs::create_directories(root_ / "a-directory.png");
  struct Case {
    std::string what;
    fs::path showDir;
    std::string screenshot;
    std::string says;
  };
  const std::vector<Case> cases = {
      {"no show directory", root_ / "nowhere", "1:a.png",
       "the show directory " + (root_ / "nowhere").string() + " does not exist"},
      {"a file as the show directory", root_ / "a-file", "1:a.png",
       "the show directory " + (root_ / "a-file").string() + " is not a directory"},
      {"a directory as a screenshot", show_, "100:" + (root_ / "a-directory.png").string(),
       (root_ / "a-directory.png").string() + ": it is a directory"},
      {"a screenshot in no directory", show_, "100:" + (root_ / "nowhere" / "a.png").string(),
       "there is no directory " + (root_ / "nowhere").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunResult r = Kalvero({"--headless", "--show-dir", c.showDir.string(), "--drive-c", "drive-c",
                           "--wav", "out.wav", "--screenshot", c.screenshot, "--until", "200"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_TRUE(DirectoryIsEmpty(work_));
  }
}

// A path below a plain file cannot be created by any user, root included, so this does not depend
// on permissions.
TEST_F(CliTest, DriveCThatCannotBeCreatedIsRefused) {
  std::ofstream(work_ / "plain-file") << "x";
  RunResult r =
      Kalvero({"--headless", "--show-dir", show_.string(), "--drive-c",
               (work_ / "plain-file" / "c").string(), "--wav", "out.wav", "--until", "1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("drive C"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(work_ / "out.wav"));
}

// PATH leads only to the scratch directory, where there is no ffmpeg. The error has to come before
// the run, so even drive C is not created yet.
TEST_F(CliTest, RecordingWithoutFfmpegIsAnErrorBeforeTheRun) {
  RunResult r = Kalvero({"--headless", "--show-dir", show_.string(), "--drive-c", "drive-c",
                         "--record", "show.mkv", "--until", "1"},
                        {"PATH=" + scratch_.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("ffmpeg"), std::string::npos) << r.err;
  EXPECT_TRUE(DirectoryIsEmpty(work_));
}

// show_ is empty, so no program is named and none can be found. The fallback is a success with a
// note, and the screenshot proves that a picture of 320 x 200 was drawn.
TEST_F(CliTest, WithoutTheShowTheTestCardRunsWithANote) {
  RunResult r = Kalvero({"--headless", "--show-dir", show_.string(), "--drive-c", "drive-c",
                         "--until", "1", "--screenshot", "0.5:card.png"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("test card"), std::string::npos) << r.err;
  auto card = ReadPng(work_ / "card.png");
  ASSERT_TRUE(card);
  EXPECT_EQ(card->width, 320);
  EXPECT_EQ(card->height, 200);
}

// SDL's dummy video driver gives a window run without a display. The first case has a working
// audio driver but turns sound off, the second names a driver that does not exist. Exactly one
// newline on standard error means the message came once and nothing else was said.
TEST_F(CliTest, WindowWithoutSoundSaysSoOnce) {
  const std::vector<std::string> window = {"SDL_VIDEODRIVER=dummy", "SDL_RENDER_VSYNC=0"};
  struct Case {
    std::string audioDriver;
    std::vector<std::string> extra;
    std::string reason;
  };
  const Case cases[] = {
      {"dummy", {"--no-sound"}, "--no-sound"},
      {"no-such-driver", {}, "no audio device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    std::vector<std::string> env = window;
    env.push_back("SDL_AUDIODRIVER=" + c.audioDriver);
    std::vector<std::string> args = {"--program", "testcard", "--show-dir", show_.string(),
                                     "--drive-c", "drive-c",  "--until",    "0.3"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    RunResult r = Kalvero(args, env);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("silent"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
  }
}

// --extract runs the container's tool from beside the binary.
TEST_F(CliTest, ExtractWritesTheShowsFilesAndNamesThem) {
  const fs::path builtShow = fs::path(KALVERO_BINARY_DIR) / "show";
  RunResult r = Kalvero({"--extract", "out", "--show-dir", builtShow.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("out/module1.mod\n"), std::string::npos) << r.out;
  // One line is printed for each file, so the number of newlines must equal the number of entries
  // in the output directory.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'),
            std::distance(fs::directory_iterator(work_ / "out"), fs::directory_iterator()));
  RunResult missing = Kalvero({"--extract", "none", "--show-dir", show_.string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("KALVERO.EXE"), std::string::npos) << missing.err;
}

// SDL would fall back to a driver that shows nothing; a window run refuses.
TEST_F(CliTest, WindowWithoutADisplayIsRefused) {
  // The three -u pairs take away the variables through which SDL could find a display or be told
  // to use a dummy driver. The message has to point to --headless, and the screenshot must not
  // exist.
  RunResult r = Kalvero({"--program", "testcard", "--show-dir", show_.string(), "--drive-c",
                         "drive-c", "--until", "0.3", "--screenshot", "0.1:shot.png"},
                        {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "SDL_VIDEODRIVER"});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("(use --headless)"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(work_ / "shot.png"));
}

// Returns bare values separated by commas, without the section name, so that a test can compare a
// whole line. The fields come in ffprobe's own order, not the order they were asked for.
RunResult Probe(const std::vector<std::string>& what, const fs::path& file, const fs::path& dir) {
  std::vector<std::string> argv = {"ffprobe", "-v", "error"};
  argv.insert(argv.end(), what.begin(), what.end());
  argv.insert(argv.end(), {"-of", "csv=p=0", file.string()});
  return RunCommand(argv, dir, dir);
}

// The frame the video holds at index `n`, as ffmpeg decodes it to RGB (raw:
// a PNG of it would carry a gamma that readers apply).
std::optional<Picture> VideoFrame(const fs::path& video, int64_t n, const fs::path& dir) {
  // The size is asked for first because raw RGB carries no header. It comes as text such as
  // 640x400, which the scan below splits.
  RunResult size = RunCommand({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                               "stream=width,height", "-of", "csv=p=0:s=x", video.string()},
                              dir, dir);
  Picture picture;
  if (size.status != 0 ||
      std::sscanf(size.out.c_str(), "%dx%d", &picture.width, &picture.height) != 2) {
    return std::nullopt;
  }
  // The comma in the filter is escaped, or ffmpeg would take it as the end of the filter. With -y
  // a frame.rgb from an earlier call is overwritten.
  RunResult extract =
      RunCommand({"ffmpeg", "-v", "error", "-y", "-i", video.string(), "-vf",
                  "select=eq(n\\," + std::to_string(n) + ")", "-frames:v", "1", "-f", "rawvideo",
                  "-pix_fmt", "rgb24", (dir / "frame.rgb").string()},
                 dir, dir);
  if (extract.status != 0) return std::nullopt;
  const std::string bytes = ReadText(dir / "frame.rgb");
  // Three bytes a pixel make 768000 bytes for 640 x 400. An index past the end of the video yields
  // no frame, so the size does not match and the caller gets nothing rather than a wrong picture.
  if (bytes.size() != static_cast<size_t>(picture.width) * picture.height * 3) return std::nullopt;
  picture.rgb.assign(bytes.begin(), bytes.end());
  return picture;
}

class RecordTest : public CliTest {
 protected:
  // A skip in SetUp also keeps the test body from running, so the tests need not look for ffprobe
  // again.
  void SetUp() override {
    CliTest::SetUp();
    if (FindInPath("ffprobe").empty()) GTEST_SKIP() << "no ffprobe";
  }
  // The test card for 2 s, its picture at 1 s taken too.
  RunResult Record(std::vector<std::string> args) {
    for (const char* a : {"--headless", "--program", "testcard", "--drive-c", "drive-c", "--until",
                          "2", "--screenshot", "1:shot.png", "--show-dir"}) {
      args.emplace_back(a);
    }
    args.push_back(show_.string());
    return Kalvero(args);
  }
  static int64_t FramesUntil(VirtualTime until) {
    // Frame 0 at power-on, then one per frame start before --until.
    int64_t frames = 1;
    while (Vga::FrameStart(frames) < until) ++frames;
    return frames;
  }
  // Gives the last frame that has started by t; a frame starting exactly at t already counts. A
  // time before frame 1 gives 0.
  static int64_t FrameShownAt(VirtualTime t) {
    int64_t shown = 0;
    while (Vga::FrameStart(shown + 1) <= t) ++shown;
    return shown;
  }
};

// Three entries are expected in work_ after the run: the recording, the screenshot and drive C. A
// temporary file left by the encoder would make a fourth.
TEST_F(RecordTest, LosslessHoldsEveryFrameExactlyAndTheSoundOfTheRun) {
  RunResult r = Record({"--record", "run.mkv", "--record-lossless"});
  ASSERT_EQ(r.status, 0) << r.err;
  // No parts left beside the recording.
  EXPECT_EQ(std::distance(fs::directory_iterator(work_), fs::directory_iterator()), 3);
  EXPECT_NE(r.err.find("recorded run.mkv: "), std::string::npos) << r.err;

  const int64_t frames = FramesUntil(2 * kSecond);
  RunResult video = Probe({"-count_frames", "-select_streams", "v:0", "-show_entries",
                           "stream=codec_name,width,height,sample_aspect_ratio,nb_read_frames"},
                          work_ / "run.mkv", scratch_);
  ASSERT_EQ(video.status, 0) << video.err;
  // Pixels of 5:6 bring 640 x 400 to the shape of the screen: 640 * 5 to 400 * 6 is 3200 to 2400,
  // or 4:3. The frame count is the decoded one, so a dropped or doubled frame is noticed.
  EXPECT_EQ(video.out, "h264,640,400,5:6," + std::to_string(frames) + "\n");

  // The sound, decoded, is exactly as long as the frames.
  RunResult format =
      Probe({"-select_streams", "a:0", "-show_entries", "stream=codec_name,sample_rate,channels"},
            work_ / "run.mkv", scratch_);
  ASSERT_EQ(format.status, 0) << format.err;
  EXPECT_EQ(format.out, "flac,44100,2\n");
  RunResult decode = RunCommand({"ffmpeg", "-v", "error", "-i", "run.mkv", "-map", "0:a", "-f",
                                 "s16le", (scratch_ / "sound.raw").string()},
                                work_, scratch_);
  ASSERT_EQ(decode.status, 0) << decode.err;
  // Multiplies before dividing, so rounding happens once for the whole run and not per frame. For
  // 100 frames the product is 7920360000, which needs 64 bits, and the quotient is cut down to
  // 62922 samples.
  int64_t expectedSamples = frames * 1796 * 44100 / 125875;
  // Four bytes make one sample time: two channels of 16 bits.
  EXPECT_EQ(static_cast<int64_t>(fs::file_size(scratch_ / "sound.raw")) / 4, expectedSamples);

  // The frame shown at 1 s is in the video without loss, doubled.
  auto frame = VideoFrame(work_ / "run.mkv", FrameShownAt(kSecond), scratch_);
  auto shot = ReadPng(work_ / "shot.png");
  ASSERT_TRUE(frame && shot);
  ASSERT_EQ(frame->width, kCaptureWidth);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      // Screen pixel x, y covers two by two video pixels, and the lower right one is compared; the
      // last, 319, 199, is read at 639, 399. The assertion stops at the first difference instead
      // of reporting thousands.
      ASSERT_EQ(frame->At(2 * x + 1, 2 * y + 1), shot->At(x, y)) << x << "," << y;
    }
  }
}

// The file to share: 4:2:0 High profile H.264 shown at 4:3, its sound AAC
// in MP4, its picture within a few levels of the screen's.
TEST_F(RecordTest, DefaultIsAFileToShare) {
  RunResult r = Record({"--record", "run.mp4"});
  ASSERT_EQ(r.status, 0) << r.err;
  RunResult video = Probe({"-select_streams", "v:0", "-show_entries",
                           "stream=codec_name,profile,pix_fmt,width,height,display_aspect_ratio"},
                          work_ / "run.mp4", scratch_);
  ASSERT_EQ(video.status, 0) << video.err;
  // The aspect ratio stands before the pixel format although it was asked for last, because
  // ffprobe prints in its own order.
  EXPECT_EQ(video.out, "h264,High,640,400,4:3,yuv420p\n");
  RunResult sound = Probe({"-select_streams", "a:0", "-show_entries", "stream=codec_name"},
                          work_ / "run.mp4", scratch_);
  EXPECT_EQ(sound.out, "aac\n");

  auto frame = VideoFrame(work_ / "run.mp4", FrameShownAt(kSecond), scratch_);
  auto shot = ReadPng(work_ / "shot.png");
  ASSERT_TRUE(frame && shot);
  // Inside each of the test card's 16 x 16 bars of colour, away from the
  // edges where players smooth the colour as they like: within four levels
  // (8-bit video range costs up to three on its own).
  for (int row = 0; row < 16; ++row) {
    for (int column = 0; column < 16; ++column) {
      // The middle of a bar 20 pixels wide and 11 high. The last bar is sampled at 310, 170, which
      // is 621, 341 in the doubled video.
      const int x = column * 20 + 10, y = row * 11 + 5;
      const uint32_t a = frame->At(2 * x + 1, 2 * y + 1), b = shot->At(x, y);
      for (int shift : {0, 8, 16}) {
        // Each of the three colour bytes is compared alone, since a difference of the packed
        // values would mix them. EXPECT lets the loop go on, so one run shows all the bars that
        // are off.
        EXPECT_LE(
            std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)),
            4)
            << "bar " << row * 16 + column << std::hex << ": " << a << " for " << b;
      }
    }
  }
}

TEST_F(RecordTest, SizeForSharingGivesEachPixelAnExactBlock) {
  // 1600 / 320 is 5 and 1200 / 200 is 6, so each screen pixel becomes a block of 5 x 6 square
  // pixels and the picture is 4:3 without a pixel aspect ratio.
  RunResult r = Record({"--record", "run.mkv", "--record-lossless", "--record-size", "1600x1200"});
  ASSERT_EQ(r.status, 0) << r.err;
  RunResult video = Probe({"-select_streams", "v:0", "-show_entries",
                           "stream=width,height,sample_aspect_ratio,display_aspect_ratio"},
                          work_ / "run.mkv", scratch_);
  EXPECT_EQ(video.out, "1600,1200,1:1,4:3\n");
  auto frame = VideoFrame(work_ / "run.mkv", FrameShownAt(kSecond), scratch_);
  auto shot = ReadPng(work_ / "shot.png");
  ASSERT_TRUE(frame && shot);
  ASSERT_EQ(frame->width, 1600);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      // Compares all 30 pixels of the block, so smoothing at its edges would fail too. The last
      // one lies at 1599, 1199.
      for (int by = 0; by < 6; ++by) {
        for (int bx = 0; bx < 5; ++bx) {
          ASSERT_EQ(frame->At(5 * x + bx, 6 * y + by), shot->At(x, y)) << x << "," << y;
        }
      }
    }
  }
}

TEST_F(CliTest, RecordSizesAndLosslessNeedARecording) {
  // The first two rows have no --record. The others give sizes that do not divide evenly: 1280 x
  // 960 is 4:3, but 960 / 200 is 4.8, and 1201 is no multiple of 200. The last is not a size at
  // all.
  const std::vector<std::vector<std::string>> bad = {
      {"--record-lossless"},
      {"--record-size", "1600x1200"},
      {"--record", "a.mkv", "--record-size", "1280x960"},
      {"--record", "a.mkv", "--record-size", "1600x1201"},
      {"--record", "a.mkv", "--record-size", "big"},
  };
  for (auto args : bad) {
    // Names the last argument because three of the rows begin with the same one.
    SCOPED_TRACE(args.back());
    for (const char* a : {"--headless", "--drive-c", "drive-c", "--show-dir"}) args.emplace_back(a);
    args.push_back(show_.string());
    RunResult r = Kalvero(args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("--record"), std::string::npos) << r.err;
    EXPECT_TRUE(DirectoryIsEmpty(work_));
  }
}

// With --part, video and sound both start at the part: the sound of the
// recording is the part's, not the silence before it.
TEST_F(ShowCliTest, PartRecordingStartsItsSoundWithThePart) {
  if (FindInPath("ffprobe").empty()) GTEST_SKIP() << "no ffprobe";
  RunResult r = Show({"--part", "plasma", "--until", "3", "--record", "part.mkv",
                      "--record-lossless", "--wav", "part.wav"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto wav = ReadWav(work_ / "part.wav");
  ASSERT_TRUE(wav);
  // The WAV holds left and right in turn, so half the values are sample times; at 44100 Hz, 3 s
  // would be 264600 values. That --until 3 gives 3 s of sound shows that the time before the part
  // is left out.
  EXPECT_NEAR(static_cast<double>(wav->samples.size() / 2) / wav->rate, 3.0, 0.02);
  RunResult decode = RunCommand({"ffmpeg", "-v", "error", "-i", "part.mkv", "-map", "0:a", "-f",
                                 "s16le", (scratch_ / "sound.raw").string()},
                                work_, scratch_);
  ASSERT_EQ(decode.status, 0) << decode.err;
  const std::string raw = ReadText(scratch_ / "sound.raw");
  // ffmpeg wrote 16-bit little-endian samples; copying the bytes into int16_t takes them as they
  // are, which suits a little-endian host.
  std::vector<int16_t> recorded(raw.size() / 2);
  std::memcpy(recorded.data(), raw.data(), recorded.size() * 2);
  // The WAV and the recording hold the same sound from the same moment.
  ASSERT_GE(recorded.size(), wav->samples.size() * 9 / 10);
  // The two may differ a little in length, so the common part is compared. The check before it
  // keeps a nearly empty recording from passing.
  const size_t n = std::min(recorded.size(), wav->samples.size());
  size_t sounding = 0;
  for (size_t i = 0; i < n; ++i) {
    ASSERT_EQ(recorded[i], wav->samples[i]) << "sample " << i;
    if (wav->samples[i] != 0) ++sounding;
  }
  // Two silent files would match as well, so more than half of the values must be nonzero.
  EXPECT_GT(sounding, n / 2) << "the part's music plays from the start";
}

// The command line of this process, as the refusal names it.
std::string OwnCommand() {
  std::string command = ReadText("/proc/self/cmdline");
  while (!command.empty() && command.back() == '\0') command.pop_back();
  std::replace(command.begin(), command.end(), '\0', ' ');
  return command;
}

// Two runs on one show directory or one drive C would both complete one
// option file: the second is refused and told which run holds it.
TEST_F(CliTest, ASecondRunOnTheSameShowDirectoryOrDriveCIsRefused) {
  const fs::path driveC = work_ / "drive-c";
  fs::create_directories(driveC);
  const std::string holder = "(pid " + std::to_string(getpid()) + ": " + OwnCommand() + ")";
  struct Case {
    fs::path held;
    std::string named;  // as the command line gave it
  };
  for (const Case& c :
       {Case{show_, "the show directory " + show_.string()}, Case{driveC, "drive C drive-c"}}) {
    SCOPED_TRACE(c.named);
    const int held = open(c.held.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    RunResult r = Kalvero({"--headless", "--show-dir", show_.string(), "--drive-c", "drive-c",
                           "--wav", "out.wav", "--until", "1"});
    close(held);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("another run " + holder + " is using " + c.named), std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(work_ / "out.wav"));
    // Once the other run has ended, the directory is free again.
    RunResult after = Kalvero(
        {"--headless", "--show-dir", show_.string(), "--drive-c", "drive-c", "--until", "0.1"});
    EXPECT_EQ(after.status, 0) << after.err;
  }
  // Drive C inside the show directory is one lock of the run's own, not a
  // wait on itself.
  RunResult nested = Kalvero(
      {"--headless", "--show-dir", show_.string(), "--drive-c", show_.string(), "--until", "0.1"});
  EXPECT_EQ(nested.status, 0) << nested.err;
}

// Two installed shows (read-only show directories) share the user's drive C,
// where the setup keeps its option file: run together, again and again, one
// may be refused, and the file is always the one a run alone leaves.
TEST_F(ShowCliTest, RunsOfTwoShowsOnOneDriveCNeverMixTheirOptionFiles) {
  const fs::path other = root_ / "other-show";
  fs::copy(show_, other, fs::copy_options::recursive);
  for (const fs::path& dir : {show_, other})
    fs::permissions(dir, fs::perms::all & ~fs::perms::owner_write & ~fs::perms::group_write &
                             ~fs::perms::others_write);
  const fs::path driveC = work_ / "drive-c";
  const fs::path optionFile = driveC / "KALVERO.CFG";
  const auto run = [&](const fs::path& show) {
    return Quoted(KalveroBinary().string()) + " --headless --keys Enter@3 --until 5 --drive-c " +
           Quoted(driveC.string()) + " --show-dir " + Quoted(show.string());
  };
  RunResult alone =
      RunCommand({"sh", "-c", run(show_)}, work_, scratch_, {"ULTRASND=", "BLASTER="});
  ASSERT_EQ(alone.status, 0) << alone.err;
  const std::string expected = ReadText(optionFile);
  ASSERT_FALSE(expected.empty());
  const std::string both = run(show_) + " 2>" + Quoted((scratch_ / "err1").string()) +
                           " & first=$!; " + run(other) + " 2>" +
                           Quoted((scratch_ / "err2").string()) +
                           " & second=$!; wait $first; a=$?; wait $second; echo $a $?";
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    RunResult r = RunCommand({"sh", "-c", both}, work_, scratch_, {"ULTRASND=", "BLASTER="});
    std::istringstream statuses(r.out);
    int first = -1, second = -1;
    statuses >> first >> second;
    const std::string errors[] = {ReadText(scratch_ / "err1"), ReadText(scratch_ / "err2")};
    int index = 0;
    for (int status : {first, second}) {
      const std::string& err = errors[index++];
      const bool refused = err.find("is using drive C " + driveC.string()) != std::string::npos;
      EXPECT_EQ(status, refused ? 1 : 0) << err;
    }
    EXPECT_EQ(ReadText(optionFile), expected);
  }
  for (const fs::path& dir : {show_, other}) fs::permissions(dir, fs::perms::owner_all);
}

// On a full disk (here no room at all: a file size limit of 0) each file the
// run writes fails with a message, and the file an earlier run wrote is left
// as it was, with nothing beside it.
TEST_F(ShowCliTest, AFullDiskLeavesEachEarlierFileUntouched) {
  RunResult extracted = Kalvero({"--extract", "extracted", "--show-dir", show_.string()});
  ASSERT_EQ(extracted.status, 0) << extracted.err;
  const fs::path anExtractedFile = *fs::directory_iterator(work_ / "extracted");
  fs::create_directories(work_ / "drive-c");
  struct Case {
    std::string what;
    std::vector<std::string> args;
    fs::path file;
  };
  const std::vector<std::string> testcard = {"--headless", "--program",  "testcard",
                                             "--until",    "1",          "--drive-c",
                                             "drive-c",    "--show-dir", show_.string()};
  const auto withCard = [&](std::vector<std::string> args) {
    args.insert(args.begin(), testcard.begin(), testcard.end());
    return args;
  };
  const std::vector<Case> cases = {
      {"a screenshot", withCard({"--screenshot", "0.5:shot.png"}), work_ / "shot.png"},
      {"the digests", withCard({"--digests", "digests.txt"}), work_ / "digests.txt"},
      {"a study dump", withCard({"--study-dump", "0.5:dump"}), work_ / "dump" / "panel.json"},
      {"an extracted file",
       {"--extract", "extracted", "--show-dir", show_.string()},
       anExtractedFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_directories(c.file.parent_path());
    std::ofstream(c.file) << "earlier";
    std::set<std::string> before;
    for (const auto& entry : fs::directory_iterator(c.file.parent_path()))
      before.insert(entry.path().filename());
    // The messages go through a pipe, which the limit does not stop.
    std::vector<std::string> command = {
        "bash", "-c", "trap '' XFSZ; set -o pipefail; (ulimit -f 0; exec \"$@\") 2>&1 | cat >&2",
        "bash", KalveroBinary().string()};
    command.insert(command.end(), c.args.begin(), c.args.end());
    RunResult r = RunCommand(command, work_, scratch_);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
    EXPECT_EQ(ReadText(c.file), "earlier");
    std::set<std::string> after;
    for (const auto& entry : fs::directory_iterator(c.file.parent_path()))
      after.insert(entry.path().filename());
    EXPECT_EQ(after, before);
  }
}

// What a run prints on standard output is what was asked for: a write
// there that fails is an error, not a quiet success.
TEST_F(ShowCliTest, AFailedWriteToStandardOutputIsAnError) {
  const std::vector<std::vector<std::string>> cases = {
      {"--list"}, {"--timeline"}, {"--headless", "--keys", "Enter@3,Escape@5"},  // the end screen
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0]);
    std::vector<std::string> command = {KalveroBinary().string(), "--drive-c", "drive-c",
                                        "--show-dir", show_.string()};
    command.insert(command.end(), args.begin(), args.end());
    RunResult printed = RunCommand(command, work_, scratch_, {"ULTRASND=", "BLASTER="});
    EXPECT_EQ(printed.status, 0) << printed.err;
    EXPECT_FALSE(printed.out.empty());
    command.insert(command.begin(), {"sh", "-c", "exec \"$@\" >/dev/full", "sh"});
    RunResult full = RunCommand(command, work_, scratch_, {"ULTRASND=", "BLASTER="});
    EXPECT_EQ(full.status, 1) << full.err;
    EXPECT_NE(full.err.find("cannot write to standard output: No space left on device"),
              std::string::npos)
        << full.err;
  }
}

// A setup file that holds the loader starts the show within the show until
// DOS runs out of memory: the run ends, with the loader's error as status 1,
// not the 2 of a usage error.
TEST_F(ShowCliTest, AShowWhoseLoaderEndsWithAnErrorEndsWithStatusOne) {
  std::string file = ReadText(show_ / "KALVERO.000");
  const std::string tag = "KALVERO-PROGRAM:setup";
  ASSERT_NE(file.find(tag), std::string::npos);
  file.replace(file.find(tag), tag.size(), "KALVERO-PROGRAM:loader");
  std::ofstream(show_ / "KALVERO.000", std::ios::binary) << file;
  RunResult r = Show({"--keys", "Enter@3", "--until", "20"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("KALVERO.EXE ended with run-time error"), std::string::npos) << r.err;
}

// A --part run killed while it runs leaves its private copy of the show in
// the temporary folder; the next run removes it. The run is killed where it
// waits to write a screenshot into a pipe that the test opens.
TEST_F(ShowCliTest, TheScratchCopyOfAKilledPartRunIsSweptByTheNext) {
  const fs::path temp = root_ / "tmp";
  fs::create_directories(temp);
  const fs::path pipe = work_ / "shot.png";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const std::string binary = KalveroBinary().string();
  const std::string showDir = show_.string();
  const std::string shot = "0.5:" + pipe.string();
  const std::string tmpdir = "TMPDIR=" + temp.string();
  const pid_t run = fork();
  if (run == 0) {
    putenv(const_cast<char*>(tmpdir.c_str()));
    execl(binary.c_str(), binary.c_str(), "--headless", "--part", "plasma", "--show-dir",
          showDir.c_str(), "--screenshot", shot.c_str(), "--until", "1",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(run, 0);
  const int reader = open(pipe.c_str(), O_RDONLY);  // returns once the run opens it
  ASSERT_GE(reader, 0);
  kill(run, SIGKILL);
  int status = 0;
  waitpid(run, &status, 0);
  close(reader);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_FALSE(fs::is_empty(temp)) << "the killed run's copy";

  fs::remove(pipe);
  RunResult next = Kalvero(
      {"--headless", "--part", "plasma", "--show-dir", showDir, "--until", "0.1"}, {tmpdir});
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_TRUE(fs::is_empty(temp));
}

// A real full disk: a small tmpfs, filled up, in a mount namespace of the
// run's own (gone with it). Whichever place the setup finds full, the option
// file already there stays as it was, and nothing is left beside it.
TEST_F(ShowCliTest, OnAFullTmpfsTheOptionFileStaysAsItWas) {
  if (geteuid() != 0 || FindInPath("unshare").empty()) GTEST_SKIP() << "needs root and unshare";
  if (std::system("unshare -m true 2>/dev/null") != 0) GTEST_SKIP() << "no mount namespace";
  // The file an earlier run left, the user's settings.
  ASSERT_EQ(Show({"--keys", "Enter@3", "--until", "5"}).status, 0);
  const std::string before = ReadText(show_ / "KALVERO.CFG");
  ASSERT_FALSE(before.empty());
  fs::remove(show_ / "KALVERO.CFG");
  struct Case {
    std::string what;
    bool showDirFull;  // else drive C is the full one, the show directory read-only
  };
  for (const Case& c : {Case{"the show directory", true}, Case{"drive C", false}}) {
    SCOPED_TRACE(c.what);
    const fs::path full = root_ / ("full-" + std::to_string(c.showDirFull));
    const fs::path other = root_ / ("other-" + std::to_string(c.showDirFull));
    fs::create_directories(full);
    fs::create_directories(other);
    const fs::path showDir = c.showDirFull ? full : show_;
    const fs::path driveC = c.showDirFull ? other : full;
    if (!c.showDirFull) fs::permissions(show_, fs::perms::owner_read | fs::perms::owner_exec);
    const std::string script =
        "mount -t tmpfs -o size=2m tmpfs \"$1\" || exit 99; "
        "if [ \"$2\" = \"$1\" ]; then cp \"$5\"/* \"$1\"/; fi; "
        "cp \"$4\" \"$1\"/KALVERO.CFG; "
        "dd if=/dev/zero of=\"$1\"/filler bs=4k 2>/dev/null; "
        "\"$6\" --headless --keys Enter@3 --until 5 --show-dir \"$2\" --drive-c \"$3\"; "
        "cp \"$1\"/KALVERO.CFG \"$1.after\"; ls -A \"$1\" >\"$1.names\"";
    const fs::path beforeFile = root_ / "before.cfg";
    std::ofstream(beforeFile, std::ios::binary) << before;
    RunResult r =
        RunCommand({"unshare", "-m", "sh", "-c", script, "sh", full.string(), showDir.string(),
                    driveC.string(), beforeFile.string(), show_.string(), KalveroBinary().string()},
                   work_, scratch_, {"ULTRASND=", "BLASTER="});
    fs::permissions(show_, fs::perms::owner_all);
    ASSERT_NE(r.status, 99) << r.err;
    EXPECT_EQ(ReadText(full.string() + ".after"), before) << r.err;
    const std::string names = ReadText(full.string() + ".names");
    EXPECT_EQ(names.find(".KALVERO"), std::string::npos) << names;
  }
}

// KALVERO.EXE that is not the show's container: named, with what was expected.
TEST_F(CliTest, AContainerThatIsNotTheShowsIsNamedWithWhatWasExpected) {
  const fs::path built = fs::path(KALVERO_BINARY_DIR) / "show" / "KALVERO.EXE";
  // Taken from the built container, so the expected messages follow when its size changes.
  const std::string size = std::to_string(fs::file_size(built));
  const fs::path file = show_ / "KALVERO.EXE";
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string says;
  };
  // Each case creates KALVERO.EXE in a wrong form and gives the start of the expected message. The
  // file of zeros has the right size, so its content must be checked, and the link is refused
  // although it leads to the real container.
  const std::vector<Case> cases = {
      {"100 bytes", [&] { std::ofstream(file) << std::string(100, 'x'); },
       file.string() + " is 100 bytes; the show's container is " + size},
      {"empty", [&] { std::ofstream{file}; },
       file.string() + " is 0 bytes; the show's container is " + size},
      {"a directory", [&] { fs::create_directory(file); },
       file.string() + " is a directory; the show's container is a plain file of " + size},
      {"the right size, not the show's",
       [&] { std::ofstream(file) << std::string(fs::file_size(built), '\0'); },
       file.string() + " is not the show's container"},
      {"a link", [&] { fs::create_symlink(built, file); }, file.string() + " is a link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the case before left, be it a file or a directory. A link is removed itself and
    // not followed, so the built container stays.
    fs::remove_all(file);
    c.make();
    RunResult r = Kalvero(
        {"--headless", "--show-dir", show_.string(), "--drive-c", "drive-c", "--until", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("invalid format"), std::string::npos) << r.err;
  }
}

TEST_F(CliTest, AnEnvironmentLargerThanDosHoldsIsRefused) {
  RunResult r =
      Kalvero({"--headless", "--program", "testcard", "--show-dir", show_.string(), "--drive-c",
               "drive-c", "--until", "0.1", "--env", "BIG=" + std::string(20000, 'x'), "--env",
               "MORE=" + std::string(20000, 'y')});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("out of environment space"), std::string::npos) << r.err;
  // The host's own variable is named as such, not as one --env gave.
  RunResult own = Kalvero({"--headless", "--program", "testcard", "--show-dir", show_.string(),
                           "--drive-c", "drive-c", "--until", "0.1"},
                          {"ULTRASND=" + std::string(40000, 'u')});
  EXPECT_EQ(own.status, 2);
  EXPECT_NE(own.err.find("out of environment space"), std::string::npos) << own.err;
  EXPECT_NE(own.err.find("ULTRASND"), std::string::npos) << own.err;
}

// Without HOME and XDG_STATE_HOME, drive C is a private directory under the
// temporary folder, and one that is not private is refused.
TEST_F(CliTest, DriveCUnderTheTemporaryFolderMustBePrivate) {
  // A temporary folder inside the test's own tree keeps the real one out of it. The three runs
  // below build on each other: the first creates the directory, then it is opened to others, then
  // replaced by a link.
  const fs::path temp = root_ / "tmp";
  fs::create_directories(temp);
  const std::vector<std::string> env = {"-u", "HOME", "-u", "XDG_STATE_HOME",
                                        "TMPDIR=" + temp.string()};
  const std::vector<std::string> args = {"--headless",   "--program", "testcard", "--show-dir",
                                         show_.string(), "--until",   "0.1"};
  // The name carries the effective user id, so for user 1000 it is kalvero-1000.
  const fs::path mine = temp / ("kalvero-" + std::to_string(geteuid()));

  RunResult made = Kalvero(args, env);
  ASSERT_EQ(made.status, 0) << made.err;
  for (const fs::path& dir : {mine, mine / "drive-c"}) {
    struct stat info {};
    // lstat does not follow links, so a link to a directory would fail the next check. Both levels
    // must have exactly mode 0700.
    ASSERT_EQ(lstat(dir.c_str(), &info), 0) << dir;
    EXPECT_TRUE(S_ISDIR(info.st_mode)) << dir;
    EXPECT_EQ(info.st_mode & 0777, 0700u) << dir;
  }

  fs::permissions(mine, fs::perms::all);
  RunResult open = Kalvero(args, env);
  EXPECT_EQ(open.status, 1);
  EXPECT_NE(open.err.find(mine.string()), std::string::npos) << open.err;
  EXPECT_NE(open.err.find("others may use it"), std::string::npos) << open.err;

  // The real directory has to go first, because a link cannot be made under a name in use. The
  // target staying empty shows that nothing was written through the link.
  fs::remove_all(mine);
  fs::create_directories(root_ / "elsewhere");
  fs::create_directory_symlink(root_ / "elsewhere", mine);
  RunResult link = Kalvero(args, env);
  EXPECT_EQ(link.status, 1);
  EXPECT_NE(link.err.find("it is a link"), std::string::npos) << link.err;
  EXPECT_TRUE(fs::is_empty(root_ / "elsewhere"));
}

TEST_F(CliTest, ARelativeXdgStateHomeIsIgnored) {
  // The home directory does not exist yet, so the program has to create the whole chain down to
  // drive-c. Had it used the relative path, "relative" would appear in work_, its working
  // directory.
  const fs::path home = root_ / "home";
  RunResult r = Kalvero(
      {"--headless", "--program", "testcard", "--show-dir", show_.string(), "--until", "0.1"},
      {"XDG_STATE_HOME=relative/state", "HOME=" + home.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_directory(home / ".local" / "state" / "kalvero" / "drive-c"));
  EXPECT_FALSE(fs::exists(work_ / "relative"));
}

// A program with no show beside it, in a working directory that was deleted.
TEST_F(CliTest, ADeletedWorkingDirectoryIsAMessage) {
  // The binary is copied away from the build tree, so no show lies beside it, and no --show-dir is
  // given.
  fs::create_directories(root_ / "installed" / "bin");
  fs::copy_file(KalveroBinary(), root_ / "installed" / "bin" / "kalvero");
  fs::create_directories(root_ / "gone");
  RunResult r = RunCommand(
      {"sh", "-c", "rmdir \"$PWD\" && exec \"$0\" --headless --until 0.1 --drive-c \"$1\"",
       (root_ / "installed" / "bin" / "kalvero").string(), (root_ / "c").string()},
      root_ / "gone", scratch_);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("working directory"), std::string::npos) << r.err;
  // The C++ runtime prints this word when an exception is not caught, so its absence shows that
  // the failure was handled.
  EXPECT_EQ(r.err.find("terminate"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace kalvero::host
