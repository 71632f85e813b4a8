// The DOS kernel: exec and return codes, run-time errors, memory, environment, time.
#include "platform/dos.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/bios.h"
#include "platform/machine.h"
#include "tests/support/temp_dir.h"

namespace kalvero {
namespace {

namespace fs = std::filesystem;

// A program whose body is a test's lambda.
class Scripted : public Program {
 public:
  // Static because the factory takes no arguments, so a test has no other way to hand its lambda
  // to the program that Exec creates. A nested Exec runs this same lambda, so a body that starts a
  // child must tell the two runs apart, by the tail or by a depth count. The lambda stays set when
  // its test ends, though the locals it captured are gone, so a test must assign its own before it
  // runs CHILD.EXE.
  static inline std::function<void(Machine&, std::string_view)> body;
  void Main(Machine& pc, std::string_view tail) override { body(pc, tail); }
};
std::unique_ptr<Program> MakeScripted() {
  return std::make_unique<Scripted>();
}

class DosTest : public ::testing::Test {
 protected:
  // A program needs both halves: a file in the first root, and a registry entry under the name
  // written inside that file. Exec finds CHILD.EXE on disk, reads "child" from it and has
  // MakeScripted build the object. A test that makes its own Machine must repeat SetRoots and
  // SetPrograms, as nothing set here reaches it.
  void SetUp() override {
    fs::create_directories(root_ / "show");
    fs::create_directories(root_ / "c");
    pc_.dos().SetRoots(root_ / "show", root_ / "c");
    registry_.Add({"child", "CHILD.EXE", &MakeScripted});
    pc_.dos().SetPrograms(&registry_);
    pc_.dos().SetStdout([this](std::string_view s) { stdout_ += s; });
    WriteFile("CHILD.EXE", MakeProgramFile("child", "needs kalvero"));
  }

  void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(root_ / "show" / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }

  // Members are destroyed in reverse order, so the directory outlives the machine that has it as
  // its roots.
  kalvero::testing::TempDir root_{"kalvero-dos"};
  Machine pc_;
  ProgramRegistry registry_;
  std::string stdout_;
};

TEST_F(DosTest, ExecRunsTheProgramItsFileNamesAndReportsTheExitCode) {
  std::string seenTail;
  Scripted::body = [&](Machine& pc, std::string_view tail) {
    seenTail = tail;
    pc.dos().Halt(7);
  };
  // Exec returns only the error of the start, 0 once the program has run; how the program ended is
  // read apart from it through ReturnCode. The lower-case name must still find CHILD.EXE.
  ASSERT_EQ(pc_.dos().Exec("child.exe", "@KALVERO.CFG"), 0);
  EXPECT_EQ(seenTail, "@KALVERO.CFG");
  EXPECT_EQ(pc_.dos().ReturnCode(), 0x0007) << "normal termination, exit code 7";
}

TEST_F(DosTest, RunTimeErrorPrintsItsNumberAndBecomesTheExitCode) {
  Scripted::body = [](Machine& pc, std::string_view) { pc.dos().RunError(100); };
  std::vector<std::string> diagnostics;
  pc_.SetDiagnosticSink([&](const std::string& m) { diagnostics.push_back(m); });
  // The start succeeded, so Exec gives 0 even though the program died; the error number 100 shows
  // up as the exit code, on standard output and in the report.
  ASSERT_EQ(pc_.dos().Exec("CHILD.EXE", ""), 0);
  EXPECT_EQ(pc_.dos().ReturnCode(), 100);
  EXPECT_EQ(stdout_, "Runtime error 100\r\n");
  ASSERT_EQ(pc_.dos().lastReport().runError, std::optional<uint16_t>(100));
  ASSERT_EQ(diagnostics.size(), 1u);
  EXPECT_NE(diagnostics[0].find("CHILD.EXE"), std::string::npos);
}

TEST_F(DosTest, StartErrors) {
  WriteFile("PLAIN.EXE", {'M', 'Z', 0, 0});
  // DOS's own numbers: a program sees these in AX.
  struct Case {
    std::string_view file;
    uint16_t error;
  };
  for (const Case& c : {Case{"MISSING.EXE", 2},       // file not found
                        Case{"PLAIN.EXE", 11},        // invalid format
                        Case{"..\\CHILD.EXE", 3}}) {  // path not found
    EXPECT_EQ(pc_.dos().Exec(c.file, ""), c.error) << c.file;
  }
}

TEST_F(DosTest, MemoryAndFilesOfAProgramAreFreedWhenItEnds) {
  uint16_t freeBefore = pc_.dos().FreeParagraphs();
  Scripted::body = [](Machine& pc, std::string_view) {
    // An ASSERT inside the lambda returns from the lambda only. A failure here ends the program
    // early, while Exec and the checks after it go on.
    ASSERT_TRUE(pc.dos().Allocate(4000).ok());
    ASSERT_TRUE(pc.dos().Allocate(4000).ok());
    ASSERT_TRUE(pc.dos().Create("LEFT.TXT").ok());
  };
  ASSERT_EQ(pc_.dos().Exec("CHILD.EXE", ""), 0);
  // The body freed no block and closed no handle, so an equal count proves that the end of the
  // program gave everything back. The unit is a paragraph of 16 bytes: the two buffers alone are
  // 8000 paragraphs.
  EXPECT_EQ(pc_.dos().FreeParagraphs(), freeBefore);
  EXPECT_EQ(pc_.dos().files().openCount(), 0);
  EXPECT_GE(pc_.dos().lastReport().blocksFreed, 4);  // environment, image, two buffers
}

TEST_F(DosTest, AVectorLeftHookedIsReportedAndPutBack) {
  int calls = 0;
  Scripted::body = [&calls](Machine& pc, std::string_view) {
    pc.SetVector(0x1C,
                 pc.RegisterCallback("forgotten",
                                     [&calls](Registers&, std::span<const uint16_t>) { ++calls; }));
  };
  // Read before Exec, as the value that must be back in the table when the program has ended.
  FarPtr before = pc_.GetVector(0x1C);
  std::string diagnostic;
  pc_.SetDiagnosticSink([&](const std::string& m) { diagnostic = m; });
  ASSERT_EQ(pc_.dos().Exec("CHILD.EXE", ""), 0);
  EXPECT_EQ(pc_.dos().lastReport().vectorsLeftHooked, std::vector<uint8_t>{0x1C});
  EXPECT_NE(diagnostic.find("1Ch"), std::string::npos);
  EXPECT_EQ(pc_.GetVector(0x1C), before);
  // The BIOS tick goes on without calling into the ended program.
  pc_.IdleUntil(pc_.Now() + 300 * kMillisecond);
  // 300 ms hold at least five ticks of about 54.9 ms, and the BIOS timer handler calls INT 1Ch on
  // each of them. Had the hook stayed, the count would be 5 or more.
  EXPECT_EQ(calls, 0);
}

TEST_F(DosTest, ProgramsStartWithInterruptsOnAndParentsKeepTheirFlag) {
  std::vector<bool> seen;
  // The lambda runs twice. The parent, with the tail "nested", notes its flag, starts the child
  // and notes the flag again; the child, with an empty tail, skips the branch and so does not
  // start another. That gives three entries, in the order parent, child, parent.
  Scripted::body = [&seen](Machine& pc, std::string_view tail) {
    seen.push_back(pc.InterruptsEnabled());
    if (tail == "nested") {
      // Start the child through INT 21h 4B00h, then end by 4Ch from inside INT 21h.
      const char name[] = "CHILD.EXE";
      // sizeof counts the closing zero, which DOS needs to find the end of the name.
      pc.memory().WriteBlock({0x7000, 0}, name, sizeof name);
      pc.memory().Write8({0x7000, 0x40}, 0);  // empty command tail
      pc.memory().Write8({0x7000, 0x41}, 0x0D);
      // ES:BX will point to the parameter block at 7000:0020, whose far pointer to the command
      // tail lies at offset 2, hence 22h. The tail at 7000:0040 is a length byte followed by a
      // carriage return.
      pc.memory().WriteFarPtr({0x7000, 0x22}, {0x7000, 0x40});
      Registers r;
      r.ax = 0x4B00;
      r.ds = 0x7000;
      r.dx = 0;
      r.es = 0x7000;
      r.bx = 0x20;
      pc.Int(0x21, r);
      EXPECT_FALSE(r.carry());
      // An INT clears the interrupt flag on entry, and the child left from inside its own INT 21h
      // without returning through it. The parent's flag must come back as it was before the call,
      // not as the child's last interrupt had it.
      seen.push_back(pc.InterruptsEnabled());
    }
    Registers r;
    r.ax = 0x4C05;
    pc.Int(0x21, r);
  };
  ASSERT_EQ(pc_.dos().Exec("CHILD.EXE", "nested"), 0);
  EXPECT_EQ(seen, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(pc_.dos().ReturnCode(), 5);
  EXPECT_TRUE(pc_.InterruptsEnabled());
  // The reverse case: the caller has interrupts off, the program still starts with them on, and
  // the caller gets its own state back.
  pc_.Cli();
  ASSERT_EQ(pc_.dos().Exec("CHILD.EXE", ""), 0);
  EXPECT_FALSE(pc_.InterruptsEnabled()) << "the parent's own flag comes back";
  EXPECT_EQ(seen.back(), true);
}

TEST_F(DosTest, ChildrenInheritTheEnvironmentAndNest) {
  pc_.dos().SetEnvironment({"ULTRASND=240,3,3,5,5", "BLASTER=A220 I7 D1 H5 T6"});
  std::vector<std::string> seen;
  int depth = 0;
  Scripted::body = [&](Machine& pc, std::string_view) {
    seen.push_back(pc.dos().GetEnv("BLASTER").value_or("-"));
    // The first run starts the second, whose depth is 2 and which therefore goes straight to
    // Halt(3). Halt does not come back: if Halt(0) returned, the parent would run on into Halt(3)
    // and the last check would see 3.
    if (++depth == 1) {
      ASSERT_EQ(pc.dos().Exec("CHILD.EXE", ""), 0);
      EXPECT_EQ(pc.dos().ReturnCode(), 3);
      pc.dos().Halt(0);
    }
    pc.dos().Halt(3);
  };
  ASSERT_EQ(pc_.dos().Exec("CHILD.EXE", ""), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"A220 I7 D1 H5 T6", "A220 I7 D1 H5 T6"}));
  EXPECT_EQ(pc_.dos().ReturnCode(), 0);
  // SetEnvironment gives the whole environment; no COMSPEC is added to the two strings.
  EXPECT_FALSE(pc_.dos().GetEnv("COMSPEC").has_value());
}

TEST_F(DosTest, ArenaRunsOutWithError8AndTheLargestBlock) {
  // Sizes are in paragraphs, so 4000h is 256 KB.
  auto a = pc_.dos().Allocate(0x4000);
  auto b = pc_.dos().Allocate(0x4000);
  ASSERT_TRUE(a.ok() && b.ok());
  uint16_t largest = pc_.dos().LargestFreeBlock();
  // One paragraph more than the largest free block is the smallest request that must fail. The
  // result then carries the size that would have fitted in the field that otherwise holds the
  // segment.
  auto c = pc_.dos().Allocate(static_cast<uint16_t>(largest + 1));
  EXPECT_EQ(c.error, dos_error::kInsufficientMemory);
  EXPECT_EQ(c.value, largest);
  EXPECT_EQ(pc_.dos().Free(a.value), 0);
  EXPECT_EQ(pc_.dos().Free(a.value), dos_error::kInvalidBlock);
  // Block b is still held, so freeing a left a hole of just this size in front of it.
  auto d = pc_.dos().Allocate(0x4000);
  EXPECT_EQ(d.value, a.value) << "first fit reuses the freed block";
  auto empty1 = pc_.dos().Allocate(0);
  auto empty2 = pc_.dos().Allocate(0);
  ASSERT_TRUE(empty1.ok() && empty2.ok());
  EXPECT_NE(empty1.value, empty2.value) << "every block has a segment of its own";
}

TEST_F(DosTest, FileServicesThroughInt21) {
  Registers r;
  const char name[] = "NOTE.TXT";
  pc_.memory().WriteBlock({0x5000, 0}, name, sizeof name);
  pc_.memory().WriteBlock({0x5000, 0x100}, "hello", 5);
  // AH picks the service: 3Ch creates, 40h writes, 3Eh closes and 3Dh opens. The handle comes back
  // in AX, which the next call overwrites, so it is saved first. Registers are cleared between
  // calls so that no carry flag or argument is left over from the one before.
  r.ax = 0x3C00;
  r.ds = 0x5000;
  r.dx = 0;
  pc_.Int(0x21, r);
  ASSERT_FALSE(r.carry());
  uint16_t handle = r.ax;
  r = {};
  r.ax = 0x4000;
  r.bx = handle;
  r.cx = 5;
  r.ds = 0x5000;
  r.dx = 0x100;
  pc_.Int(0x21, r);
  EXPECT_EQ(r.ax, 5);
  r = {};
  r.ax = 0x3E00;
  r.bx = handle;
  pc_.Int(0x21, r);
  EXPECT_FALSE(r.carry());
  // Read back through the host's own path, past the emulated DOS, which shows that the bytes
  // reached a file in the first root.
  std::ifstream in(root_ / "show" / "NOTE.TXT");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, "hello");
  r = {};
  // AL = 2 asks for reading and writing; the call must fail because of the name, which it reports
  // by the carry flag.
  r.ax = 0x3D02;
  r.ds = 0x5000;
  r.dx = 0x200;  // empty name
  pc_.Int(0x21, r);
  EXPECT_TRUE(r.carry());
}

// A program that ends at once.
class Quick : public Program {
 public:
  void Main(Machine&, std::string_view) override {}
};

// A loop of programs that end at once, or of file calls that fail at once,
// must still move the clock, or nothing that waits for a time ever comes.
TEST_F(DosTest, ProgramLoadsAndFileCallsTakeDiskTime) {
  registry_.Add({"quick", "QUICK.EXE", [] { return std::unique_ptr<Program>(new Quick); }});
  WriteFile("QUICK.EXE", MakeProgramFile("quick", "needs kalvero"));
  struct Case {
    const char* what;
    std::function<void(Machine&)> step;
  };
  const std::vector<Case> cases = {
      {"exec of a program that ends at once", [](Machine& pc) { pc.dos().Exec("QUICK.EXE", ""); }},
      {"exec of a missing program", [](Machine& pc) { pc.dos().Exec("NONE.EXE", ""); }},
      {"open of a missing file", [](Machine& pc) { pc.dos().Open("NONE.DAT", 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new machine for each case, so that its clock starts afresh and an earlier power-off does
    // not count. The files and the registry are shared.
    Machine pc;
    pc.dos().SetRoots(root_ / "show", root_ / "c");
    pc.dos().SetPrograms(&registry_);
    pc.PowerOffAt(2 * kSecond);
    // Kept outside the lambda because PowerOff unwinds the program, and the count is needed
    // afterwards to show that at least one step finished.
    long steps = 0;
    Scripted::body = [&](Machine& m, std::string_view) {
      // Far more than two seconds of any disk; a guard, not a figure.
      for (; steps < 1'000'000; ++steps) c.step(m);
      // Turns a clock that does not move into a failure instead of a hang: EXPECT_THROW wants
      // PowerOff and rejects this type.
      throw std::runtime_error("the clock stood still");
    };
    EXPECT_THROW(pc.dos().Exec("CHILD.EXE", ""), PowerOff);
    EXPECT_GT(steps, 0);
    EXPECT_GE(pc.Now(), 2 * kSecond);
  }
}

TEST_F(DosTest, ALongReadTakesLongerThanAShortOne) {
  WriteFile("BIG.DAT", std::vector<uint8_t>(60000, 7));
  VirtualTime shortRead = 0, longRead = 0;
  Scripted::body = [&](Machine& pc, std::string_view) {
    auto file = pc.dos().Open("BIG.DAT", 0);
    ASSERT_TRUE(file.ok());
    std::vector<uint8_t> buffer(50000);
    const VirtualTime t0 = pc.Now();
    // This stamp ends the short read and starts the long one. The two reads take 10 + 50000 bytes
    // of the 60000, so neither meets the end of the file.
    pc.dos().ReadHost(file.value, std::span(buffer).first(10));
    const VirtualTime t1 = pc.Now();
    pc.dos().ReadHost(file.value, buffer);
    longRead = pc.Now() - t1;
    shortRead = t1 - t0;
    pc.dos().Close(file.value);
  };
  ASSERT_EQ(pc_.dos().Exec("CHILD.EXE", ""), 0);
  EXPECT_GT(shortRead, 0);
  EXPECT_GT(longRead, shortRead);
}

// A stop request (what a signal handler sets) is seen at the next DOS call or
// wait, wherever the machine is, not only at a frame start.
TEST_F(DosTest, AStopRequestEndsTheRunningProgramAtItsNextCall) {
  for (bool spin : {false, true}) {
    SCOPED_TRACE(spin ? "Spin" : "DOS open");
    Machine pc;
    pc.dos().SetRoots(root_ / "show", root_ / "c");
    pc.dos().SetPrograms(&registry_);
    volatile std::sig_atomic_t stop = 0;
    pc.WatchStopRequest(&stop);
    int calls = 0;
    Scripted::body = [&](Machine& m, std::string_view) {
      for (; calls < 1'000'000; ++calls) {
        // Set before the call of the same round, so that very call must throw. The increment is
        // then never reached and the count stays at 50; a request noticed one call late would
        // leave 51.
        if (calls == 50) stop = 1;
        if (spin) {
          m.Spin();
        } else {
          m.dos().Open("NONE.DAT", 0);
        }
      }
    };
    EXPECT_THROW(pc.dos().Exec("CHILD.EXE", ""), PowerOff);
    EXPECT_EQ(calls, 50);
    EXPECT_TRUE(pc.poweredOff());
  }
}

// DOS holds 32 KB of variables: more is refused, not cut or wrapped.
TEST_F(DosTest, AnEnvironmentBeyondThirtyTwoKilobytesIsRefused) {
  std::optional<std::string> seen;
  Scripted::body = [&](Machine& pc, std::string_view) { seen = pc.dos().GetEnv("LAST"); };
  // Each filler takes 17005 bytes and a closing zero. Two make 34012 bytes, above the 32768
  // allowed, while one filler with "LAST=here" needs 17016 and fits.
  const std::string filler = "FILL=" + std::string(17000, 'x');
  pc_.dos().SetEnvironment({filler, filler, "LAST=here"});
  // SetEnvironment takes the oversized list without reporting anything; the refusal comes when a
  // program is to be started with it.
  EXPECT_EQ(pc_.dos().Exec("CHILD.EXE", ""), dos_error::kBadEnvironment);
  EXPECT_NE(pc_.dos().lastExecFailure().find("out of environment space"), std::string::npos);
  EXPECT_FALSE(seen.has_value()) << "the program did not run";
  pc_.dos().SetEnvironment({filler, "LAST=here"});
  ASSERT_EQ(pc_.dos().Exec("CHILD.EXE", ""), 0);
  EXPECT_EQ(seen, std::optional<std::string>("here"));
}

TEST(DosTime, FollowsTheBiosTicksFromTheConfiguredTimeOfDay) {
  // One second before midnight, so the reading must also wrap: 86399 s + 1.483 s is 86400.483 s,
  // which is 00:00:00.48. A clock finer than the ticks would show .50.
  Machine pc(Machine::Config{(23LL * 3600 + 59 * 60 + 59) * kSecond});
  pc.IdleUntil(1500 * kMillisecond);
  // 1.5 s hold 27 whole BIOS ticks of 65536 / 1193180 s: 1.48297 s.
  Dos::Time t = pc.dos().GetTime();
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.minute, 0);
  EXPECT_EQ(t.second, 0);
  EXPECT_EQ(t.hundredths, 48);
}

// Asks by interrupt, as a program would, instead of by GetTime. Service 2Ch returns the hour in
// CH, the minute in CL, the second in DH and the hundredths in DL.
Dos::Time TimeByInt21(Machine& pc) {
  Registers r;
  r.set_ah(0x2C);
  pc.Int(0x21, r);
  return {r.ch(), r.cl(), r.dh(), r.dl()};
}

TEST(DosTime, StandsStillWhileATimerHandlerDoesNotChainToTheBios) {
  Machine pc(Machine::Config{(10LL * 3600 + 30 * 60) * kSecond});
  pc.IdleUntil(2 * kSecond);
  const Dos::Time before = TimeByInt21(pc);
  EXPECT_EQ(before.second, 1);  // 36 ticks: 1.977 s
  EXPECT_EQ(before.hundredths, 97);
  const FarPtr bios = pc.GetVector(0x08);
  pc.SetVector(0x08, pc.RegisterCallback("own tick", [&pc](Registers&, std::span<const uint16_t>) {
    pc.Out(0x20, 0x20);
  }));
  pc.IdleUntil(7 * kSecond);
  const Dos::Time during = TimeByInt21(pc);
  EXPECT_EQ((std::array{during.hour, during.minute, during.second, during.hundredths}),
            (std::array{before.hour, before.minute, before.second, before.hundredths}));
  // Chained again, it goes on from where the tick count stood: 36 + 18 ticks.
  pc.SetVector(0x08, bios);
  // Ticks 128 to 145 since power-on fall between 7 s and 8 s, which makes the 18. The five seconds
  // under the other handler stay lost.
  pc.IdleUntil(8 * kSecond);
  const Dos::Time after = TimeByInt21(pc);
  EXPECT_EQ(after.minute, 30);
  EXPECT_EQ(after.second, 2);
  EXPECT_EQ(after.hundredths, 96);  // 54 ticks: 2.966 s
}

TEST(DosTime, TakesTheMidnightFlagAsADayOfTicksAndClearsIt) {
  Machine pc(Machine::Config{12LL * 3600 * kSecond});
  // Puts the count on the last tick of the day, so that a single tick crosses midnight. 60 ms hold
  // one tick of 54.9 ms but not two.
  pc.memory().Write32(Bios::kTickCount, Bios::kTicksPerDay - 1);
  pc.IdleUntil(60 * kMillisecond);  // one tick: the count wraps to 0 and the flag is set
  ASSERT_EQ(pc.memory().Read8(Bios::kMidnight), 1);
  // 1800B0h ticks are 86399.998 s: 11:59:59.99 on the next day.
  for (int call = 0; call < 2; ++call) {
    // The first call takes the flag and clears it, so the day must be remembered: the second call
    // finds no flag and must still give the same time. From noon, 86399.998 s lead to
    // 11:59:59.998, which is cut to .99 and not rounded up to noon.
    const Dos::Time t = TimeByInt21(pc);
    EXPECT_EQ((std::array{t.hour, t.minute, t.second, t.hundredths}),
              (std::array<uint8_t, 4>{11, 59, 59, 99}))
        << "call " << call;
    EXPECT_EQ(pc.memory().Read8(Bios::kMidnight), 0);
  }
}

}  // namespace
}  // namespace kalvero
