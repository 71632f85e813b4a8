/*
 * Checks the scripted player on an emulated PC: detection through INT 2Fh, its 50 Hz tick count,
 * the script points it writes into a block of guest memory, and the way it gives vectors and
 * memory back. The tests install the player on a Machine, let virtual time pass to an exact tick
 * and then read the block, either through guest memory as a part does or through
 * ResidentInterface. The last two tests run a small program through DOS exec, with and without the
 * player, and it reports back through a global.
 */
#include "platform/player/scripted_player.h"

#include <gtest/gtest.h>

#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/program.h"
#include "tests/platform/player/part_probe.h"

namespace kalvero::player {
namespace {

// 50 ticks a second, so a script time of 0.5 s falls on tick 25.
constexpr VirtualTime kTick = 20 * kMillisecond;

using testing::Control;
using testing::Detect;
using testing::Found;
using testing::Ticks;

// A parse error fails the test without stopping it, since ASSERT macros need a void function; the
// script then keeps its default events.
PlayerScript Script(std::string_view text) {
  PlayerScript script;
  auto parsed = ParsePlayerScript(text);
  EXPECT_TRUE(parsed.events) << parsed.error;
  if (parsed.events) script.events = *parsed.events;
  return script;
}

TEST(ScriptedPlayer, HandshakeFindsTheBlockAndTheControlEntry) {
  Machine pc;
  EXPECT_FALSE(Detect(pc).present);
  ScriptedPlayer player(pc, Script(""));
  ASSERT_EQ(player.Install(), 0);

  Found found = Detect(pc);
  ASSERT_TRUE(found.present);
  EXPECT_EQ(found.block, player.resident().block());
  EXPECT_NE(found.block, player.resident().handshakeAddress());
  EXPECT_TRUE(pc.IsCallback(found.entry));
  EXPECT_EQ(pc.memory().Read8(found.block + block::kMasterVolume), 255);
  EXPECT_EQ(Ticks(pc, found.block), 0);

  // Code 3 clears sync bytes and note flags, nothing else.
  pc.memory().Fill(found.block, 9, block::kSize);
  // The fill overwrote the control entry's far pointer too, so it is put back before the call.
  pc.memory().WriteFarPtr(found.block + block::kControlEntry, found.entry);
  Control(pc, found.entry, control::kModuleStart);
  for (uint16_t i = 0; i < block::kSyncByteCount; ++i)
    ASSERT_EQ(pc.memory().Read8(found.block + i), 0) << i;
  for (int c = 1; c <= 4; ++c) EXPECT_EQ(pc.memory().Read8(found.block + block::NoteFlag(c)), 0);
  // The 9s that survive here show that the clearing is limited to sync bytes and note flags.
  EXPECT_EQ(pc.memory().Read8(found.block + block::kMasterVolume), 9);
  EXPECT_EQ(pc.memory().Read8(found.block + block::kPositionRequest), 9);

  // Code 2 is one pass of a busy wait; 0 and 1 return at once and leave the
  // block as it is.
  VirtualTime before = pc.Now();
  Control(pc, found.entry, control::kPoll);
  // A poll has to cost time, or a loop that polls for a sync byte would never reach the tick that
  // sets it.
  EXPECT_EQ(pc.Now(), before + kIoCycle);
  auto blockBytes = [&] {
    std::vector<uint8_t> bytes(block::kSize);
    for (uint16_t i = 0; i < block::kSize; ++i) bytes[i] = pc.memory().Read8(found.block + i);
    return bytes;
  };
  const std::vector<uint8_t> blockBefore = blockBytes();
  before = pc.Now();
  Control(pc, found.entry, control::kPollingOn);
  Control(pc, found.entry, control::kPollingOff);
  EXPECT_EQ(pc.Now(), before);
  EXPECT_EQ(blockBytes(), blockBefore);
}

TEST(ScriptedPlayer, PassesOtherMultiplexCallsToTheHandlerBeforeIt) {
  Machine pc;
  int calls = 0;
  // Changes AX as well as counting, so the test sees that the result travels back through the
  // player's handler.
  FarPtr other = pc.RegisterCallback("other INT 2Fh", [&](Registers& r, std::span<const uint16_t>) {
    ++calls;
    r.ax = 0x00FF;
  });
  pc.SetVector(0x2F, other);
  int blocks = pc.dos().BlockCount();
  {
    // Remove is not called: the checks after this scope show that destroying the player also
    // restores the vector and frees its memory.
    ScriptedPlayer player(pc, Script(""));
    ASSERT_EQ(player.Install(), 0);
    Registers r;
    r.ax = 0x1600;
    pc.Int(0x2F, r);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(r.ax, 0x00FF);
    // Only the full request is answered.
    r = {};
    // AX and BX alone do not make a request, so this call goes on to the other handler and the
    // count rises from 1 to 2.
    r.ax = handshake::kRequestAx;
    r.bx = handshake::kRequestBx;
    pc.Int(0x2F, r);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(Detect(pc).present);
    // Still 2: the player answered the full request itself and did not pass it on.
    EXPECT_EQ(calls, 2);
  }
  EXPECT_EQ(pc.GetVector(0x2F), other);
  EXPECT_EQ(pc.dos().BlockCount(), blocks);
  EXPECT_FALSE(Detect(pc).present);
}

TEST(ScriptedPlayer, CountsFiftyTicksPerSecondOnEveryLine) {
  // Lines of both controllers; a wrong end of interrupt would stop the count
  // after the first tick.
  for (int line : {3, 5, 7, 2, 10, 15}) {
    Machine pc;
    PlayerScript script;
    script.irqLine = line;
    ScriptedPlayer player(pc, script);
    ASSERT_EQ(player.Install(), 0);
    VirtualTime start = pc.Now();
    FarPtr b = player.resident().block();
    // One time unit before the first tick is due, which pins the tick to exactly 20 ms after the
    // installation.
    pc.IdleUntil(start + kTick - 1);
    EXPECT_EQ(Ticks(pc, b), 0) << line;
    pc.IdleUntil(start + kTick);
    EXPECT_EQ(Ticks(pc, b), 1) << line;
    pc.IdleUntil(start + kSecond);
    EXPECT_EQ(Ticks(pc, b), 50) << line;
    EXPECT_EQ(pc.pic().inService(), 0) << line;
  }
}

TEST(ScriptedPlayer, KeepsCountingWhenAPartTakesOverTheTimer) {
  Machine pc;
  ScriptedPlayer player(pc, Script(""));
  ASSERT_EQ(player.Install(), 0);
  // A frame timer that never calls the previous INT 08h handler.
  FarPtr own = pc.RegisterCallback(
      "part INT 08h", [&](Registers&, std::span<const uint16_t>) { pc.Out(0x20, 0x20); });
  FarPtr saved = pc.GetVector(0x08);
  pc.SetVector(0x08, own);
  pc.IdleUntil(pc.Now() + 2 * kSecond);
  // 2 s at 20 ms a tick: the count does not depend on the INT 08h chain.
  EXPECT_EQ(player.resident().tickCounter(), 100);
  pc.SetVector(0x08, saved);
}

TEST(ScriptedPlayer, TicksHeldBackByMaskedInterruptsComeLateButAllCome) {
  Machine pc;
  ScriptedPlayer player(pc, Script(""));
  ASSERT_EQ(player.Install(), 0);
  VirtualTime start = pc.Now();
  // Interrupts stay off past the fifth tick, at 100 ms. The controller latches one request per
  // line, so it cannot hold all five by itself.
  pc.Cli();
  while (pc.Now() < start + 5 * kTick + kMillisecond) pc.Spin();
  EXPECT_EQ(player.resident().tickCounter(), 0);
  pc.Sti();
  pc.Spin();
  EXPECT_EQ(player.resident().tickCounter(), 5);
  // Back on the grid: the sixth tick comes at its own time.
  pc.IdleUntil(start + 6 * kTick - 1);
  EXPECT_EQ(player.resident().tickCounter(), 5);
  pc.IdleUntil(start + 6 * kTick);
  EXPECT_EQ(player.resident().tickCounter(), 6);
}

TEST(ScriptedPlayer, WritesTheBlockAtTheScriptsTicks) {
  Machine pc;
  // Points need not be in time order. Byte 3 becomes 1 at tick 25 and 2 at tick 50, channel 2's
  // note flag and channel 1's value are set at tick 5, and byte 7 is set at time 0.
  ScriptedPlayer player(pc, Script("3=1@0.5,3=2@1,n2@0.1,c1=1750@0.1,7=9@0"));
  ASSERT_EQ(player.Install(), 0);
  ResidentInterface& r = player.resident();
  VirtualTime start = pc.Now();
  // No time has passed since Install, so points at time 0 are written during it.
  EXPECT_EQ(r.Get(7), 9);

  pc.IdleUntil(start + 4 * kTick);
  EXPECT_EQ(r.Get(block::NoteFlag(2)), 0);
  pc.IdleUntil(start + 5 * kTick);
  EXPECT_EQ(r.Get(block::NoteFlag(2)), 1);
  EXPECT_EQ(r.Get16(block::ChannelValue(1)), 1750);
  // Setting a channel's value does not raise its note flag.
  EXPECT_EQ(r.Get(block::NoteFlag(1)), 0);

  pc.IdleUntil(start + 24 * kTick);
  EXPECT_EQ(r.Get(3), 0);
  pc.IdleUntil(start + 25 * kTick);
  EXPECT_EQ(r.Get(3), 1);
  // Set once: a part clearing it is not overridden until the next point.
  r.Set(3, 0);
  pc.IdleUntil(start + 49 * kTick);
  EXPECT_EQ(r.Get(3), 0);
  pc.IdleUntil(start + 50 * kTick);
  EXPECT_EQ(r.Get(3), 2);
}

TEST(ScriptedPlayer, PositionRequestRestartsTheScriptAtOnce) {
  Machine pc;
  ScriptedPlayer player(pc, Script("4=1@0.2,4=2@8t"));
  ASSERT_EQ(player.Install(), 0);
  ResidentInterface& r = player.resident();
  VirtualTime start = pc.Now();
  pc.IdleUntil(start + 30 * kTick);
  EXPECT_EQ(r.Get(4), 1);
  // Cleared so that the 1 read at tick 41 can only come from the script running again: restart at
  // tick 31 plus 0.2 s, or 10 ticks.
  r.Set(4, 0);

  // The arguments go in before the request byte, which is what the next tick acts on.
  r.Set(block::kPositionArg1, 1);
  r.Set(block::kPositionArg2, 1);
  r.Set(block::kPositionRequest, 1);
  pc.IdleUntil(start + 31 * kTick);
  EXPECT_EQ(r.Get(block::kPositionRequest), 0);
  EXPECT_EQ(player.position(), 0);
  // A restart moves the script position only; the tick counter runs on.
  EXPECT_EQ(r.tickCounter(), 31);
  pc.IdleUntil(start + 41 * kTick);
  EXPECT_EQ(r.Get(4), 1);

  // Order 2, row 3 of 64-row patterns at speed 6.
  r.Set(block::kPositionArg1, 2);
  r.Set(block::kPositionArg2, 3);
  r.Set(block::kPositionRequest, 1);
  pc.IdleUntil(start + 42 * kTick);
  // Order and row count from 1: order 2 skips one pattern of 64 rows, row 3 two more rows, and 66
  // rows of 6 ticks give 396.
  EXPECT_EQ(player.position(), (64 + 2) * 6);
}

TEST(ScriptedPlayer, RemoveStopsTheClockAndGivesEverythingBack) {
  Machine pc;
  FarPtr irq7 = pc.GetVector(0x0F);
  FarPtr multiplex = pc.GetVector(0x2F);
  int blocks = pc.dos().BlockCount();
  ScriptedPlayer player(pc, Script(""));
  ASSERT_EQ(player.Install(), 0);
  EXPECT_NE(pc.GetVector(0x0F), irq7);
  // 21 ms, so exactly one tick has been counted before the removal.
  pc.IdleUntil(pc.Now() + kTick + kMillisecond);
  player.Remove();
  EXPECT_EQ(pc.GetVector(0x0F), irq7);
  EXPECT_EQ(pc.GetVector(0x2F), multiplex);
  EXPECT_EQ(pc.dos().BlockCount(), blocks);
  EXPECT_EQ(player.ticks(), 1u);
  pc.IdleUntil(pc.Now() + kSecond);
  EXPECT_EQ(player.ticks(), 1u);
  EXPECT_EQ(pc.pic().inService(), 0);

  // And it can come back.
  ASSERT_EQ(player.Install(), 0);
  EXPECT_TRUE(Detect(pc).present);
  pc.IdleUntil(pc.Now() + kSecond);
  // 50 and not 51: a new installation starts its counter from zero.
  EXPECT_EQ(player.resident().tickCounter(), 50);
}

// --- A part run through DOS exec under the scripted player --------------------

namespace probe {
// The starting values cannot pass for a successful run: no wait on the sync byte ends at tick -1.
struct Seen {
  bool found = false;
  int32_t ticksAtSync = -1;
  VirtualTime timeAtSync = 0;
};
// Global because DOS creates the Probe through a plain function, which leaves the test no object
// to ask.
Seen seen;

// Detects the player, restarts the music as the first part of a module does,
// waits on its sync byte with polls and leaves.
class Probe : public Program {
 public:
  void Main(Machine& pc, std::string_view) override {
    Found found = Detect(pc);
    seen.found = found.present;
    if (!found.present) pc.dos().Halt(1);
    pc.memory().Write8(found.block + block::kPositionArg1, 1);
    pc.memory().Write8(found.block + block::kPositionArg2, 1);
    pc.memory().Write8(found.block + block::kPositionRequest, 1);
    // Clears the sync bytes but leaves the position request just written for the next tick.
    Control(pc, found.entry, control::kModuleStart);
    // The wait below would end at once on a value left from before.
    pc.memory().Write8(found.block + 4, 0);
    while (pc.memory().Read8(found.block + 4) == 0) Control(pc, found.entry, control::kPoll);
    // Keeps a tick from changing the counter while it is being read.
    pc.Cli();
    seen.ticksAtSync = Ticks(pc, found.block);
    pc.Sti();
    seen.timeAtSync = pc.Now();
  }
};
std::unique_ptr<Program> Make() {
  return std::make_unique<Probe>();
}
}  // namespace probe

class ScriptedPlayerRun : public testing::ShowDirectory {
 protected:
  void SetUp() override {
    ShowDirectory::SetUp();
    AddProgram("probe", "KALVERO.004", &probe::Make);
    // The global outlives each test, so results of an earlier run must not leak into this one.
    probe::seen = {};
  }
};

TEST_F(ScriptedPlayerRun, APartWaitsForItsSyncByteAndLeavesNothingBehind) {
  FarPtr multiplex = pc_.GetVector(0x2F);
  int blocks = pc_.dos().BlockCount();
  PlayerScript script = Script("4=1@3");
  VirtualTime start = pc_.Now();
  // The 0 means that the program could be run; its own exit code is checked separately. The
  // lower-case name still finds KALVERO.004.
  ASSERT_EQ(RunUnderScriptedPlayer(pc_, script, "kalvero.004"), 0);
  EXPECT_EQ(pc_.dos().ReturnCode(), 0);
  EXPECT_TRUE(probe::seen.found);
  // The restart lands on the first tick, so the point comes 150 ticks after it.
  EXPECT_EQ(probe::seen.ticksAtSync, 151);
  EXPECT_GE(probe::seen.timeAtSync, start + 151 * kTick);
  // The polling loop must notice the byte within 1 ms of tick 151, at 3020 ms.
  EXPECT_LT(probe::seen.timeAtSync, start + 151 * kTick + kMillisecond);
  EXPECT_TRUE(pc_.dos().lastReport().vectorsLeftHooked.empty());
  EXPECT_EQ(pc_.GetVector(0x2F), multiplex);
  EXPECT_EQ(pc_.dos().BlockCount(), blocks);
}

TEST_F(ScriptedPlayerRun, WithoutAPlayerThePartEndsWithCodeOne) {
  // Exec still returns 0 here, as the program did start; the failure shows in its return code.
  ASSERT_EQ(pc_.dos().Exec("KALVERO.004", ""), 0);
  EXPECT_FALSE(probe::seen.found);
  EXPECT_EQ(pc_.dos().ReturnCode(), 1);
}

}  // namespace
}  // namespace kalvero::player
