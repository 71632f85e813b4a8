/*
 * Checks that a clock driving one interrupt line leaves the interrupt controllers as it should
 * when it stops. Its callback returns the time to the next tick, and the tests compare mask
 * registers, tick counts and calls to the previous handler around Start and Stop.
 */
#include "platform/player/tick_clock.h"

#include <gtest/gtest.h>

#include "platform/machine.h"
#include "platform/pic.h"

namespace kalvero::player {
namespace {

constexpr VirtualTime kTick = 20 * kMillisecond;

struct Masks {
  uint8_t master;
  uint8_t slave;
  friend bool operator==(const Masks&, const Masks&) = default;
};

Masks Read(Machine& pc) {
  return {pc.In(0x21), pc.In(0xA1)};
}

void Write(Machine& pc, Masks masks) {
  pc.Out(0x21, masks.master);
  pc.Out(0xA1, masks.slave);
}

// GoogleTest finds this by name to print failures; the casts keep the bytes from printing as
// characters.
void PrintTo(const Masks& m, std::ostream* os) {
  *os << std::hex << "{" << int(m.master) << ", " << int(m.slave) << "}";
}

TEST(TickClock, StopPutsBackTheMasksStartFound) {
  struct Case {
    int line;
    Masks before;
    Masks running;  // the line unmasked, and the cascade for lines 8..15
  };
  for (const Case& c : {
           Case{7, {0x00, 0x00}, {0x00, 0x00}}, Case{7, {0xFF, 0xFF}, {0x7F, 0xFF}},
           Case{5, {0xA5, 0x5A}, {0x85, 0x5A}}, Case{10, {0xFF, 0xFF}, {0xFB, 0xFB}},
           Case{10, {0x00, 0x00}, {0x00, 0x00}},
           Case{2, {0xFF, 0xFF}, {0xFB, 0xFD}},  // IRQ 2 arrives on IRQ 9
       }) {
    SCOPED_TRACE(c.line);
    Machine pc;
    Write(pc, c.before);
    uint64_t ticks = 0;
    TickClock clock(pc, c.line, [&] {
      ++ticks;
      return kTick;
    });
    clock.Start(pc.Now() + kTick);
    EXPECT_EQ(Read(pc), c.running);
    pc.IdleUntil(pc.Now() + 3 * kTick);
    EXPECT_EQ(ticks, 3u);
    // Someone else's line changes meanwhile, and keeps its change.
    pc.Out(0x21, static_cast<uint8_t>(pc.In(0x21) ^ 0x08));
    clock.Stop();
    EXPECT_EQ(Read(pc), (Masks{static_cast<uint8_t>(c.before.master ^ 0x08), c.before.slave}));
  }
}

TEST(TickClock, ARequestLatchedAtStopReachesNobodyElse) {
  for (int line : {7, 10}) {
    SCOPED_TRACE(line);
    Machine pc;
    int previousCalls = 0;
    const uint8_t vector = Pic::VectorOf(line);
    pc.SetVector(vector,
                 pc.RegisterCallback("previous", [&](Registers&, std::span<const uint16_t>) {
                   ++previousCalls;
                   if (line >= 8) pc.Out(0xA0, 0x20);
                   pc.Out(0x20, 0x20);
                 }));
    TickClock clock(pc, line, [] { return kTick; });
    clock.Start(pc.Now() + kTick);
    // With interrupts off the tick is requested but not delivered, so it is still pending when
    // Stop runs.
    pc.Cli();
    const VirtualTime until = pc.Now() + 2 * kTick;
    while (pc.Now() < until) pc.Spin();
    ASSERT_TRUE((pc.pic().requested() >> line) & 1) << "the tick is latched";
    clock.Stop();
    pc.Sti();
    pc.IdleUntil(pc.Now() + kTick);
    EXPECT_EQ(previousCalls, 0);
    EXPECT_EQ(clock.ticks(), 0u);
  }
}

}  // namespace
}  // namespace kalvero::player
