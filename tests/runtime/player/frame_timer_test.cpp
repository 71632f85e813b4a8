/*
 * Runs FrameTimer on an emulated PC and checks the timer chip's count, the INT 08h vector and the
 * virtual time at which waits return. The fixture notes the boot-time INT 08h vector before a
 * timer exists and counts INT 1Ch calls, so tests can tell both that a hook was removed and that
 * ticks were passed on. Expected wait times are computed from the moment the count was loaded,
 * with a little slack for port reads. The last tests end a program with a run-time error and check
 * that nothing stays hooked.
 */
#include "runtime/player/frame_timer.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "tests/support/test_program.h"

namespace kalvero::runtime {
namespace {

// A little slack for the port accesses that end a wait.
constexpr VirtualTime kSlack = 10 * kMicrosecond;

class FrameTimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    biosTimer_ = pc_.GetVector(0x08);
    pc_.SetVector(0x1C, pc_.RegisterCallback("user tick counter",
                                             [this](Registers&, auto) { ++userTicks_; }));
  }
  // Runs body as a DOS program and reports how it ended and which vectors it left hooked. The
  // unqualified testing:: is the project's own support namespace; GoogleTest's is written
  // ::testing.
  testing::ProgramOutcome RunAsPart(std::function<void(Machine&)> body) {
    pc_.dos().SetRoots(dirs_.show(), dirs_.driveC());
    return testing::RunAsProgram(pc_, std::move(body));
  }
  // Time of the k-th IRQ0 edge since the count was last loaded.
  VirtualTime Edge(int64_t k) { return Pit::EdgeTime(pc_.pit().loadedAt(), pc_.pit().count(), k); }

  // Declared before pc_ so that the directories outlive the machine whose DOS roots are set from
  // them.
  testing::TempDirs dirs_;
  Machine pc_;
  FarPtr biosTimer_;
  int userTicks_ = 0;
};

// The count is the input clock of about 1,193,180 Hz divided by the frequency, fraction dropped;
// dividing the clock by that count gives the obtained rate. 7000 Hz gives 170, and 170 gives back
// 7018. At 18 Hz the count would be 66287, too large for 16 bits, so 19 is the lowest whole rate
// that fits.
struct RateCase {
  uint16_t frequency;
  uint32_t count;
  uint16_t obtained;
};

class TimerRateTest : public FrameTimerTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(TimerRateTest, ProgramsTheCountAndHooksInt08h) {
  const RateCase c = GetParam();
  FrameTimer timer(pc_);
  // Must be set before TimerInstall, which reads it for the count and then overwrites it with the
  // rate obtained.
  timer.TimerFrequency = c.frequency;
  timer.TimerInstall(false);
  EXPECT_EQ(pc_.pit().count(), c.count);
  EXPECT_EQ(timer.TimerFrequency, c.obtained);
  EXPECT_EQ(pc_.GetVector(0x08), timer.TimerHandlerAddress());
  EXPECT_TRUE(timer.TimerInstalled());

  const VirtualTime start = pc_.pit().loadedAt();
  pc_.IdleUntil(start + kSecond);
  // INT 1Ch is called once per tick at the new rate.
  const auto expected = static_cast<int>(FrameTimer::kInputClockHz / c.count);
  EXPECT_EQ(userTicks_, expected);
}

INSTANTIATE_TEST_SUITE_P(Table, TimerRateTest,
                         ::testing::Values(RateCase{19, 62798, 19}, RateCase{20, 59659, 20},
                                           RateCase{24, 49715, 24}, RateCase{25, 47727, 25},
                                           RateCase{1000, 1193, 1000}, RateCase{7000, 170, 7018}));

TEST_F(FrameTimerTest, BiosRateStillCountsTicksAndCallsTheUserTick) {
  FrameTimer timer(pc_);
  // A known value to compare with later: the BIOS handler would advance it on each tick.
  pc_.memory().Write32(Bios::kTickCount, 1234);
  timer.TimerInstall(true);
  // The chip's slowest rate: a count of 65536, which is loaded as 0 in its 16-bit register.
  EXPECT_EQ(pc_.pit().count(), 65536u);
  EXPECT_EQ(timer.TimerFrequency, 20) << "the BIOS rate leaves TimerFrequency alone";
  pc_.IdleUntil(pc_.pit().loadedAt() + 10 * kSecond);
  EXPECT_EQ(userTicks_, 182);  // 18.2065 Hz
  EXPECT_EQ(timer.FrameTicks(), 182);
  // The BIOS handler is never called: its time of day stands still.
  EXPECT_EQ(pc_.memory().Read32(Bios::kTickCount), 1234u);
}

struct RemoveCase {
  const char* name;
  uint32_t countBefore;  // 0: leave the power-on count
  bool useBiosRate;
};

class TimerRemoveTest : public FrameTimerTest, public ::testing::WithParamInterface<RemoveCase> {};

TEST_P(TimerRemoveTest, PutsTheVectorAndTheBiosRateBack) {
  const RemoveCase c = GetParam();
  // Control word 0x36 selects channel 0, low byte then high byte, mode 3. The count 1193 is
  // 0x04A9, so 0xA9 goes out first.
  if (c.countBefore) {
    pc_.Out(0x43, 0x36);
    pc_.Out(0x40, static_cast<uint8_t>(c.countBefore));
    pc_.Out(0x40, static_cast<uint8_t>(c.countBefore >> 8));
  }
  FrameTimer timer(pc_);
  timer.TimerFrequency = 25;
  timer.TimerInstall(c.useBiosRate);
  timer.TimerRemove();
  EXPECT_FALSE(timer.TimerInstalled());
  EXPECT_EQ(pc_.GetVector(0x08), biosTimer_);
  // The BIOS rate returns even where another count was loaded before the install: the third case
  // ends at 65536, not at 1193.
  EXPECT_EQ(pc_.pit().count(), 65536u);
  // The BIOS handler runs again.
  uint32_t before = pc_.memory().Read32(Bios::kTickCount);
  pc_.IdleUntil(pc_.Now() + kSecond);
  EXPECT_EQ(pc_.memory().Read32(Bios::kTickCount) - before, 18u);
}

INSTANTIATE_TEST_SUITE_P(Table, TimerRemoveTest,
                         ::testing::Values(RemoveCase{"OwnRate", 0, false},
                                           RemoveCase{"BiosRate", 0, true},
                                           RemoveCase{"BiosRateOverAnotherCount", 1193, true}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(FrameTimerTest, SecondInstallAndRemoveWhenNotInstalledDoNothing) {
  FrameTimer timer(pc_);
  timer.TimerRemove();
  EXPECT_EQ(pc_.GetVector(0x08), biosTimer_);

  timer.TimerFrequency = 25;
  timer.TimerInstall(false);
  // 24 Hz would need a count of 49715, so the 47727 checked below can only come from the first
  // install.
  timer.TimerFrequency = 24;
  timer.TimerInstall(false);
  EXPECT_EQ(pc_.pit().count(), 47727u) << "the second install must not reprogram";
  timer.TimerRemove();
  EXPECT_EQ(pc_.GetVector(0x08), biosTimer_) << "the second install must not keep its own handler";

  // Someone else's count stays when there is nothing to remove.
  pc_.Out(0x43, 0x36);
  pc_.Out(0x40, 0xA9);
  pc_.Out(0x40, 0x04);
  timer.TimerRemove();
  EXPECT_EQ(pc_.pit().count(), 0x04A9u);
}

TEST_F(FrameTimerTest, WaitTickDropsSurplusTicks) {
  FrameTimer timer(pc_);
  timer.TimerFrequency = 25;
  timer.TimerInstall(false);
  // At 25 Hz a tick lasts 40 ms, so three are pending here. WaitTick clears all of them instead of
  // taking one off; otherwise the second wait would also return at once and not at edge 4.
  pc_.IdleUntil(Edge(3) + kMillisecond);
  EXPECT_EQ(timer.FrameTicks(), 3);
  const VirtualTime late = pc_.Now();
  timer.WaitTick();
  EXPECT_EQ(pc_.Now(), late) << "ticks were waiting: returns at once";
  EXPECT_EQ(timer.FrameTicks(), 0);
  timer.WaitTick();
  EXPECT_GE(pc_.Now(), Edge(4));
  EXPECT_LE(pc_.Now(), Edge(4) + kSlack);
}

TEST_F(FrameTimerTest, WaitTicksZeroReturnsAtOnceAndClears) {
  FrameTimer timer(pc_);
  timer.TimerInstall(false);
  pc_.IdleUntil(Edge(2) + kMillisecond);
  ASSERT_EQ(timer.FrameTicks(), 2);
  const VirtualTime now = pc_.Now();
  // Zero ticks are already satisfied, so no time passes, yet the pending count is still cleared.
  timer.WaitTicks(0);
  EXPECT_EQ(pc_.Now(), now);
  EXPECT_EQ(timer.FrameTicks(), 0);
}

TEST_F(FrameTimerTest, WaitTicksTwoAt24HzGives12FramesASecond) {
  FrameTimer timer(pc_);
  timer.TimerFrequency = 24;
  timer.TimerInstall(false);
  for (int frame = 1; frame <= 12; ++frame) {
    timer.WaitTicks(2);
    // Compared with edges counted from the install, not from the previous frame, so small delays
    // cannot add up: frame 12 must end at edge 24, one second in.
    ASSERT_GE(pc_.Now(), Edge(2 * frame)) << frame;
    ASSERT_LE(pc_.Now(), Edge(2 * frame) + kSlack) << frame;
  }
}

TEST_F(FrameTimerTest, WaitFrameReturnsAtTheRetraceAfterTheTick) {
  FrameTimer timer(pc_);
  timer.TimerFrequency = 25;
  timer.TimerInstall(false);
  timer.WaitFrame();
  const VirtualTime tick = Edge(1);
  // Whole frames before the tick give the frame it falls in. If that frame's retrace began before
  // the tick, the next frame's is the one expected.
  const int64_t frame = Vga::DotAt(tick) / Vga::kDotsPerFrame;
  VirtualTime retrace = Vga::RetraceStart(frame);
  if (retrace < tick) retrace = Vga::RetraceStart(frame + 1);
  EXPECT_GE(pc_.Now(), retrace);
  EXPECT_LE(pc_.Now(), retrace + kSlack);
}

TEST_F(FrameTimerTest, WaitFrameDuringARetraceWaitsForTheNextOne) {
  FrameTimer timer(pc_);
  timer.TimerInstall(true);
  // A BIOS-rate tick comes about every 55 ms and a frame about every 14.3 ms, so one tick has
  // arrived by this retrace. WaitFrame takes it at once, but must then let the current retrace end
  // and wait for a new one to begin.
  pc_.IdleUntil(Vga::RetraceStart(3) + 20 * kMicrosecond);
  ASSERT_GT(timer.FrameTicks(), 0) << "a tick is already waiting";
  ASSERT_TRUE(Vga::InputStatus(pc_.Now()) & 0x08);
  timer.WaitFrame();
  EXPECT_GE(pc_.Now(), Vga::RetraceStart(4));
  EXPECT_LE(pc_.Now(), Vga::RetraceStart(4) + kSlack);
}

// Times at which a 24 Hz part's loop of WaitTicks(2) and WaitFrame returns.
std::vector<VirtualTime> WaitReturnTimes(bool idleSkipping) {
  Machine pc;
  pc.SetIdleSkipping(idleSkipping);
  FrameTimer timer(pc);
  timer.TimerFrequency = 24;
  timer.TimerInstall(false);
  std::vector<VirtualTime> times;
  // Alternating the two waits starts each one where the other ended, so a deviation in either
  // shows in the later times too.
  for (int i = 0; i < 4; ++i) {
    timer.WaitTicks(2);
    times.push_back(pc.Now());
    timer.WaitFrame();
    times.push_back(pc.Now());
  }
  return times;
}

TEST(FrameTimerSkippingTest, WaitsEndAtTheSameTimesAsPlainSpinning) {
  EXPECT_EQ(WaitReturnTimes(true), WaitReturnTimes(false));
}

TEST_F(FrameTimerTest, RunErrorInsideThePartStillRemovesTheTimer) {
  auto outcome = RunAsPart([](Machine& pc) {
    FrameTimer timer(pc);
    timer.TimerFrequency = 25;
    timer.TimerInstall(false);
    timer.WaitTick();
    // The body never calls TimerRemove; the hook has to go when the local timer is destroyed as
    // the error leaves the body.
    pc.dos().RunError(100);
  });
  EXPECT_EQ(outcome.runError, 100);
  EXPECT_TRUE(outcome.vectorsLeftHooked.empty());
  EXPECT_EQ(pc_.GetVector(0x08), biosTimer_);
  EXPECT_EQ(pc_.pit().count(), 65536u);
}

TEST_F(FrameTimerTest, TimerGuardRemovesATimerThatOutlivesMain) {
  FrameTimer timer(pc_);  // as a member of the program object would
  auto outcome = RunAsPart([&timer](Machine& pc) {
    // The timer belongs to the caller and survives the body, so its destructor cannot help here;
    // the guard's does, on the way out of the error.
    TimerGuard guard(timer);
    timer.TimerInstall(true);
    pc.dos().RunError(2);
  });
  EXPECT_EQ(outcome.runError, 2);
  EXPECT_TRUE(outcome.vectorsLeftHooked.empty());
  EXPECT_FALSE(timer.TimerInstalled());
}

TEST_F(FrameTimerTest, ZeroFrequencyIsRunTimeError200NotACrash) {
  auto outcome = RunAsPart([](Machine& pc) {
    FrameTimer timer(pc);
    // The count comes from a division by this value. The outcome must be run-time error 200,
    // Pascal's division by zero, with the chip still at its power-on count.
    timer.TimerFrequency = 0;
    timer.TimerInstall(false);
  });
  EXPECT_EQ(outcome.runError, 200);
  EXPECT_EQ(outcome.exitCode, 200);
  EXPECT_TRUE(outcome.vectorsLeftHooked.empty());
  EXPECT_EQ(pc_.pit().count(), 65536u);
}

}  // namespace
}  // namespace kalvero::runtime
