// Interrupt delivery: IF, the PIC's in-service lines and EOI, vectors and callbacks.
#include <gtest/gtest.h>

#include <vector>

#include "platform/machine.h"

namespace kalvero {
namespace {

struct Recorder {
  std::vector<int> lines;
  // The callback keeps this and the machine by reference, so both must live as long as interrupts
  // can arrive. With sendEoi false the line stays in service after the handler returns.
  void Hook(Machine& pc, int line, bool sendEoi) {
    pc.SetVector(Pic::VectorOf(line),
                 pc.RegisterCallback(
                     "irq", [this, &pc, line, sendEoi](Registers&, std::span<const uint16_t>) {
                       lines.push_back(line);
                       if (sendEoi) pc.Out(0x20, 0x20);
                     }));
  }
};

TEST(Interrupts, MaskedWhileInterruptsAreOffAndDeliveredAtTheNextAccessAfterSti) {
  Machine pc;
  Recorder rec;
  rec.Hook(pc, 5, true);
  pc.Cli();
  pc.RaiseIrq(5);
  // The port's value does not matter: the access is there to advance time, which is when pending
  // interrupts are delivered.
  pc.In(0x61);
  EXPECT_TRUE(rec.lines.empty());
  pc.Sti();
  EXPECT_TRUE(rec.lines.empty()) << "delivery waits for a time-advance point";
  pc.In(0x61);
  EXPECT_EQ(rec.lines, std::vector<int>{5});
}

TEST(Interrupts, AHandlerWithoutEoiStopsItsLineAndTheLowerOnes) {
  Machine pc;
  Recorder rec;
  rec.Hook(pc, 3, false);
  rec.Hook(pc, 5, true);
  rec.Hook(pc, 1, true);
  pc.RaiseIrq(3);
  pc.In(0x61);
  pc.RaiseIrq(3);
  pc.RaiseIrq(5);
  pc.RaiseIrq(1);  // higher priority than 3: still gets through
  pc.In(0x61);
  EXPECT_EQ(rec.lines, (std::vector<int>{3, 1}));
  pc.Out(0x20, 0x20);  // the missing EOI: line 3 comes again and blocks 5 again
  pc.In(0x61);
  EXPECT_EQ(rec.lines, (std::vector<int>{3, 1, 3}));
  pc.Out(0x20, 0x20);
  pc.In(0x61);
  EXPECT_EQ(rec.lines, (std::vector<int>{3, 1, 3, 5}));
}

TEST(Interrupts, SimultaneousRequestsGoInPriorityOrder) {
  Machine pc;
  Recorder rec;
  for (int line : {0, 1, 5, 7, 10}) rec.Hook(pc, line, true);
  // With interrupts off, all five requests are pending together before the first can be delivered;
  // otherwise the order of raising could decide.
  pc.Cli();
  for (int line : {7, 5, 10, 1, 0}) pc.RaiseIrq(line);
  pc.Sti();
  // Slave lines (8-15) sit at the cascade's place, between 1 and 3.
  pc.IdleUntil(pc.Now() + kMicrosecond);
  EXPECT_EQ(rec.lines, (std::vector<int>{0, 1, 10, 5, 7}));
}

TEST(Interrupts, SoftwareInterruptsMaskAndRestoreTheFlag) {
  Machine pc;
  bool enabledInside = true;
  // The handler sees the flag cleared by the INT, and the caller has it set again afterwards. What
  // the handler writes to the registers reaches the caller.
  pc.SetVector(0x60, pc.RegisterCallback("probe", [&](Registers& r, std::span<const uint16_t>) {
    enabledInside = pc.InterruptsEnabled();
    r.ax = 0x1234;
  }));
  Registers r;
  pc.Int(0x60, r);
  EXPECT_FALSE(enabledInside);
  EXPECT_TRUE(pc.InterruptsEnabled());
  EXPECT_EQ(r.ax, 0x1234);
}

TEST(Interrupts, FarCallPassesStackWords) {
  Machine pc;
  std::vector<uint16_t> seen;
  FarPtr entry = pc.RegisterCallback("entry", [&](Registers&, std::span<const uint16_t> args) {
    seen.assign(args.begin(), args.end());
  });
  // Registered callbacks get addresses in segment F000h, so they can be stored in vectors and
  // called like code in memory.
  EXPECT_EQ(entry.seg, 0xF000);
  Registers r;
  const uint16_t args[] = {3};
  pc.FarCall(entry, r, args);
  EXPECT_EQ(seen, std::vector<uint16_t>{3});
}

TEST(Interrupts, AJumpToWhereThereIsNoCodeIsAFault) {
  Machine pc;
  // No callback was registered at this address.
  pc.SetVector(0x66, {0x1234, 0x5678});
  Registers r;
  EXPECT_THROW(pc.Int(0x66, r), MachineFault);
  // Every vector nobody claims returns at once.
  EXPECT_NO_THROW(pc.Int(0x67, r));
}

TEST(PowerOff, UnwindsTheProgramFromItsNextWait) {
  Machine pc;
  pc.PowerOffAt(2 * kSecond);
  // The loop has no exit of its own; only the exception ends it. Once the power is off, port
  // writes must not throw, because a destructor that throws during unwinding would end the whole
  // process.
  EXPECT_THROW(for (;;) pc.Spin(), PowerOff);
  EXPECT_GE(pc.Now(), 2 * kSecond);
  EXPECT_TRUE(pc.poweredOff());
  EXPECT_NO_THROW(pc.Out(0x20, 0x20)) << "a guard that restores state on the way out still runs";
}

}  // namespace
}  // namespace kalvero
