#include "platform/player/resident_player.h"

#include <gtest/gtest.h>

#include "platform/player/option_file.h"
#include "tests/platform/player/part_probe.h"
#include "tests/support/module_builder.h"
#include "tests/support/option_lines.h"

namespace kalvero::player {
namespace {

using testing::Cell;
using testing::Control;
using testing::Detect;
using testing::Found;
using testing::Joined;
using testing::ModuleBuilder;
using testing::ShowSequence;
using testing::SoundSection;
using testing::Text;
using testing::Ticks;

constexpr uint8_t kSync = 0x8;

constexpr uint8_t kPatternBreak = 0xD;
// 10 rows of 6 ticks, as the break on row 9 ends the pattern early.
constexpr int kSongTicks = 60;

// Module n sets sync byte 10 + n on its row 8 (tick 48) and loops after row 9.
std::vector<uint8_t> NumberedModule(int n, int channels) {
  ModuleBuilder b(channels);
  b.AddPattern();
  b.Set(0, 0, 0, {12 + n, 1});
  // The high digit is the index of the sync byte, the low one its value: n = 1 gives 0xB1, which
  // sets byte 11 to 1. The index has to fit one hex digit, so n may not go above 5.
  b.Set(0, 8, 1, {-1, 0, kSync, static_cast<uint8_t>((10 + n) << 4 | 1)});
  b.Set(0, 9, 0, {-1, 0, kPatternBreak, 0});
  return b.Build();
}

// The container: the three modules at the loader's offsets.
std::vector<uint8_t> Container() {
  // Filler up to the first module. It holds no module signature, which the case with offset 100
  // relies on.
  std::vector<uint8_t> file(5040, 0x90);
  auto put = [&](size_t at, const std::vector<uint8_t>& module) {
    // Fills the gap up to the offset with zeros. resize can also shorten, so the offsets must rise
    // and each module must end before the next one begins, or its tail is cut off.
    file.resize(at, 0);
    file.insert(file.end(), module.begin(), module.end());
  };
  // Module 1 has 6 channels and the other two have 4, so one show covers both kinds.
  put(5040, NumberedModule(1, 6));
  put(123050, NumberedModule(2, 4));
  put(227566, NumberedModule(3, 4));
  return file;
}

struct Visit {
  std::string part;
  bool found = false;
  int32_t ticksAtStart = 0;
  std::vector<int> syncsSeen;  // indexes 10..14 found set
  SoundCard::Format sound;
};
// Global because MakePart is a plain function with no way to the fixture. SetUp empties it, and a
// test that expects visits from several runs empties it before each of them.
std::vector<Visit> visits;

// A part: detects the player, restarts the music when it begins a module and
// waits one turn of the song for whatever sync bytes come.
template <int kPart>
class Part : public Program {
 public:
  void Main(Machine& pc, std::string_view) override {
    Visit visit;
    visit.part = "KALVERO.00" + std::to_string(kPart);
    Found found = Detect(pc);
    visit.found = found.present;
    visit.sound = pc.sound().format();
    if (!found.present) {
      // Stored before the halt, so the test also sees a part that ran without finding the player.
      visits.push_back(visit);
      pc.dos().Halt(1);
    }
    Memory& m = pc.memory();
    visit.ticksAtStart = Ticks(pc, found.block);
    // These parts are listed with a module of their own and ask for its first row; the others
    // listen to music that is already running.
    if (kPart == 1 || kPart == 2 || kPart == 8) {
      m.Write8(found.block + block::kPositionArg1, 1);
      m.Write8(found.block + block::kPositionArg2, 1);
      // Written after its arguments, so that a tick falling between the writes cannot act on old
      // ones.
      m.Write8(found.block + block::kPositionRequest, 1);
      Control(pc, found.entry, control::kModuleStart);
    }
    // Sync bytes stay set until someone clears them. Without this, the mark of the module before
    // would count as this one's.
    for (int i = 10; i < 15; ++i) m.Write8(found.block + i, 0);
    // A full turn contains row 8 wherever in the song the part begins; the extra tick is a margin.
    int32_t until = Ticks(pc, found.block) + kSongTicks + 1;
    Control(pc, found.entry, control::kPoll);
    while (Ticks(pc, found.block) < until) pc.Spin();
    for (int i = 10; i < 15; ++i) {
      if (m.Read8(found.block + i)) visit.syncsSeen.push_back(i);
    }
    visits.push_back(visit);
  }
};

template <int kPart>
std::unique_ptr<Program> MakePart() {
  return std::make_unique<Part<kPart>>();
}

// Provides the player, the module container and 8 parts, so that a test has only its option file
// to add.
class ResidentPlayerTest : public testing::ShowDirectory {
 protected:
  void SetUp() override {
    ShowDirectory::SetUp();
    visits.clear();
    registry_.Add({"player", "KALVERO.DVT", &MakeProgram});
    WriteFile(dir_ / "show" / "KALVERO.DVT", MakeProgramFile("player", "player"));
    WriteFile(dir_ / "show" / "KALVERO.EXE", Container());
    AddProgram("p1", "KALVERO.001", &MakePart<1>);
    AddProgram("p2", "KALVERO.002", &MakePart<2>);
    AddProgram("p3", "KALVERO.003", &MakePart<3>);
    AddProgram("p4", "KALVERO.004", &MakePart<4>);
    AddProgram("p5", "KALVERO.005", &MakePart<5>);
    AddProgram("p6", "KALVERO.006", &MakePart<6>);
    AddProgram("p7", "KALVERO.007", &MakePart<7>);
    AddProgram("p8", "KALVERO.008", &MakePart<8>);
  }

  // Runs the player as the loader does; returns its exit code.
  int RunPlayer(std::string_view tail) {
    // Noted anew for each run, after the programs are registered, so the comparison covers this
    // run alone.
    vectorsBefore_ = Vectors();
    blocksBefore_ = pc_.dos().BlockCount();
    // Exec tells whether the program could be started; the player's own exit code comes from
    // ReturnCode.
    EXPECT_EQ(pc_.dos().Exec("KALVERO.DVT", tail), 0);
    return pc_.dos().ReturnCode();
  }
  std::vector<FarPtr> Vectors() {
    std::vector<FarPtr> v;
    for (int n = 0; n < 256; ++n) v.push_back(pc_.GetVector(static_cast<uint8_t>(n)));
    return v;
  }
  // Needs a RunPlayer before it, which takes the values compared. All 256 interrupt vectors and
  // the number of memory blocks must be as they were, the card must be closed, and no player may
  // answer any more.
  void ExpectEverythingGivenBack() {
    EXPECT_EQ(Vectors(), vectorsBefore_);
    EXPECT_EQ(pc_.dos().BlockCount(), blocksBefore_);
    EXPECT_EQ(pc_.sound().format().rate, 0);
    EXPECT_FALSE(Detect(pc_).present);
  }

  std::vector<FarPtr> vectorsBefore_;
  int blocksBefore_ = 0;
};

TEST_F(ResidentPlayerTest, PlaysTheShowAsTheLoaderStartsIt) {
  WriteFile(dir_ / "show" / "KALVERO.CFG",
            Text(Joined(SoundSection(1, 5, 544, 1, 22000), ShowSequence())));
  EXPECT_EQ(RunPlayer("@KALVERO.CFG"), 0);
  EXPECT_EQ(stdout_, "");
  ASSERT_EQ(visits.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    const Visit& v = visits[i];
    EXPECT_EQ(v.part, "KALVERO.00" + std::to_string(i + 1));
    EXPECT_TRUE(v.found) << v.part;
    EXPECT_EQ(v.sound.rate, 22000) << v.part;
    EXPECT_EQ(v.sound.channels, 2) << v.part;
    // Module 1 for the first part, 2 across parts 2 to 7, 3 for the last.
    int module = i == 0 ? 1 : i == 7 ? 3 : 2;
    // Exactly one mark is allowed: byte 11 for part 1, 12 for parts 2 to 7 and 13 for part 8. A
    // module changed too early or too late would show here.
    EXPECT_EQ(v.syncsSeen, std::vector<int>{10 + module}) << v.part;
  }
  // The tick counter runs on from part to part.
  EXPECT_GT(visits[1].ticksAtStart, visits[0].ticksAtStart);
  ExpectEverythingGivenBack();
}

TEST_F(ResidentPlayerTest, EachDeviceGivesItsSoundOut) {
  struct Case {
    int device;
    int rate;
    SoundCard::Format heard;
  };
  // The rate 0 of devices 6 and 8 does not reach the file. Device 6 is then heard at 44000 in
  // stereo, and device 8 leaves the card closed.
  for (Case c : {Case{1, 44000, {44000, 2}}, Case{2, 8000, {8000, 1}}, Case{3, 22000, {22000, 2}},
                 Case{4, 10000, {10000, 1}}, Case{5, 12000, {12000, 1}}, Case{6, 0, {44000, 2}},
                 Case{7, 38000, {38000, 1}}, Case{8, 0, {0, 0}}}) {
    visits.clear();
    auto lines = SoundSection(c.device, 2, 544, 1, c.rate);
    // A play list of a single entry keeps the run for each device short.
    lines.push_back("/loop");
    lines.push_back("  kalvero.exe /off:5040   /sh:kalvero.001");
    lines.push_back("/ ");
    WriteFile(dir_ / "show" / "KALVERO.CFG", Text(lines));
    EXPECT_EQ(RunPlayer("@KALVERO.CFG"), 0) << c.device;
    ASSERT_EQ(visits.size(), 1u) << c.device;
    EXPECT_EQ(visits[0].sound.rate, c.heard.rate) << c.device;
    EXPECT_EQ(visits[0].sound.channels, c.heard.channels) << c.device;
    // Silence or not, the music's points come.
    EXPECT_EQ(visits[0].syncsSeen, std::vector<int>{11}) << c.device;
    ExpectEverythingGivenBack();
  }
}

// What the setup writes back from a BLASTER without I or D fields, or from an
// old file, still plays.
TEST_F(ResidentPlayerTest, PlaysWithTheValuesTheSetupTookOver) {
  struct Case {
    std::vector<std::string> section;
    int rate;
    std::string said;
  };
  for (const Case& c : {
           Case{SoundSection(1, 0, 544, 1, 22000), 22000,
                "KALVERO.DVT: KALVERO.CFG line 3: /irq:0 is not a line from 2 to 15; ticking "
                "on line 7\r\n"},
           Case{SoundSection(2, 5, 0, 9, 22000), 22000, ""},
           Case{SoundSection(1, 16, 544, 0, 0), 44000,
                "KALVERO.DVT: KALVERO.CFG line 3: /irq:16 is not a line from 2 to 15; ticking "
                "on line 7\r\n"
                "KALVERO.DVT: KALVERO.CFG line 6: /f:0 is not a rate from 4000 to 49170; mixing "
                "at 44000\r\n"},
       }) {
    visits.clear();
    stdout_.clear();
    WriteFile(dir_ / "show" / "KALVERO.CFG", Text(Joined(c.section, ShowSequence())));
    // section[2] is the irq line, which differs from case to case.
    EXPECT_EQ(RunPlayer("@KALVERO.CFG"), 0) << c.section[2];
    EXPECT_EQ(stdout_, c.said);
    ASSERT_EQ(visits.size(), 8u) << c.section[2];
    for (int i = 0; i < 8; ++i) {
      int module = i == 0 ? 1 : i == 7 ? 3 : 2;
      EXPECT_EQ(visits[i].syncsSeen, std::vector<int>{10 + module}) << c.section[2];
      EXPECT_EQ(visits[i].sound.rate, c.rate) << c.section[2];
    }
    ExpectEverythingGivenBack();
  }
}

TEST_F(ResidentPlayerTest, ReadsTheFileOnDriveC) {
  // Written to drive C alone, so the run succeeds only if the path after @ is followed to that
  // drive.
  WriteFile(dir_ / "c" / "KALVERO.CFG",
            Text(Joined(SoundSection(8, 7, 1016, 0, 0), ShowSequence())));
  EXPECT_EQ(RunPlayer("@C:\\KALVERO.CFG"), 0);
  EXPECT_EQ(visits.size(), 8u);
}

TEST_F(ResidentPlayerTest, ABadStartIsAMessageAndExitCodeOne) {
  auto good = Text(Joined(SoundSection(1, 5, 544, 1, 22000), ShowSequence()));
  struct Case {
    std::string tail;
    std::string file;  // empty: no option file
    std::string message;
  };
  for (const Case& c : {
           Case{"", "", "start me with @ and the option file"},
           Case{"KALVERO.CFG", good, "start me with @"},
           Case{"@", good, "start me with @"},
           Case{"@KALVERO.CFG", "", "cannot open KALVERO.CFG: "},
           Case{"@KALVERO.CFG", good.substr(0, 300),
                "KALVERO.CFG line 13: the file ends in the middle"},
           Case{"@KALVERO.CFG", "junk junk\r\n", "KALVERO.CFG line 1: more than one module file"},
           Case{"@KALVERO.CFG", std::string(70000, '\n'), "too large"},
       }) {
    // Otherwise the file of an earlier case would still be there for a case that needs it missing.
    std::filesystem::remove(dir_ / "show" / "KALVERO.CFG");
    if (!c.file.empty()) WriteFile(dir_ / "show" / "KALVERO.CFG", c.file);
    stdout_.clear();
    EXPECT_EQ(RunPlayer(c.tail), ResidentPlayer::kExitBadStart) << c.tail << " " << c.message;
    EXPECT_NE(stdout_.find(c.message), std::string::npos) << stdout_;
    EXPECT_TRUE(visits.empty());
    ExpectEverythingGivenBack();
  }
}

// A part waits for its module's sync points: without the module it would
// wait for ever, so the list ends at the module, with one message.
TEST_F(ResidentPlayerTest, AModuleThatCannotBePlayedEndsTheList) {
  struct Case {
    size_t line;  // of the entry that names the module
    std::string entry;
    size_t partsBefore;
    std::string message;
  };
  // Indexes 9, 10 and 16 are the entries of programs 1, 2 and 8, so 0, 1 and 7 parts run before
  // the list ends. Offset 100 points into the container's filler, 9999999 past its end.
  const std::vector<Case> cases = {
      {9, "  kalvero.exe /off:100      /sh:kalvero.001", 0,
       "module at kalvero.exe offset 100: not a 31-instrument module (no M.K. or 6CHN "
       "signature)"},
      {10, "/ kalvero.exe /off:9999999  /sh:kalvero.002", 1,
       "module at kalvero.exe offset 9999999: the file ends before a module header"},
      {16, "/ missing.exe /off:227566  /sh:kalvero.008", 7,
       "module at missing.exe offset 227566: file not found (DOS error 2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    auto lines = Joined(SoundSection(3, 7, 544, 1, 22000), ShowSequence());
    lines.at(c.line) = c.entry;
    WriteFile(dir_ / "show" / "KALVERO.CFG", Text(lines));
    stdout_.clear();
    visits.clear();
    // The exit code is 2 even when parts have already played.
    EXPECT_EQ(RunPlayer("@KALVERO.CFG"), 2);
    EXPECT_EQ(stdout_, "KALVERO.DVT: cannot play the " + c.message + "; the show ends here\r\n");
    EXPECT_EQ(visits.size(), c.partsBefore);
    ExpectEverythingGivenBack();
  }
}

TEST_F(ResidentPlayerTest, AMissingPartIsNamedAndTheListGoesOn) {
  auto lines = Joined(SoundSection(3, 7, 544, 1, 22000), ShowSequence());
  // Stands in front of the closing slash line and names a program that is neither registered nor
  // on disk. The 8 parts before it still run, and the exit code stays 0.
  lines.insert(lines.end() - 1, "/                         /sh:kalvero.009");
  WriteFile(dir_ / "show" / "KALVERO.CFG", Text(lines));
  EXPECT_EQ(RunPlayer("@KALVERO.CFG"), 0);
  EXPECT_EQ(stdout_, "KALVERO.DVT: cannot run kalvero.009: file not found (DOS error 2)\r\n");
  EXPECT_EQ(visits.size(), 8u);
  ExpectEverythingGivenBack();
}

// No program of the list could be run: not a show, whatever the exit code
// of a run that played would be.
TEST_F(ResidentPlayerTest, AListOfWhichNoProgramRunsEndsWithAnError) {
  auto lines = Joined(SoundSection(3, 7, 544, 1, 22000), ShowSequence());
  for (std::string& line : lines) {
    // Both strings have 14 characters and the last digit is kept, so kalvero.001 becomes
    // nothere.001. The module files keep their names, so only the programs are missing.
    const size_t at = line.find("/sh:kalvero.00");
    if (at != std::string::npos) line.replace(at, 14, "/sh:nothere.00");
  }
  WriteFile(dir_ / "show" / "KALVERO.CFG", Text(lines));
  EXPECT_NE(RunPlayer("@KALVERO.CFG"), 0);
  EXPECT_TRUE(visits.empty());
  EXPECT_NE(stdout_.find("cannot run nothere.001: file not found"), std::string::npos) << stdout_;
  ExpectEverythingGivenBack();
}

TEST_F(ResidentPlayerTest, WarnsAboutUnknownOptionsAndPlaysOn) {
  auto lines = Joined(SoundSection(6, 11, 544, 0, 0), ShowSequence());
  lines.insert(lines.begin() + 4, "/reverb:9");
  WriteFile(dir_ / "show" / "KALVERO.CFG", Text(lines));
  EXPECT_EQ(RunPlayer("@KALVERO.CFG"), 0);
  EXPECT_EQ(stdout_, "KALVERO.DVT: KALVERO.CFG line 5: unknown option /reverb:9 ignored\r\n");
  EXPECT_EQ(visits.size(), 8u);
}

}  // namespace
}  // namespace kalvero::player
