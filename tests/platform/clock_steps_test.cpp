// The clock's step through a port access: events that fall due within the
// access's cycle run inside it, before a write lands, and interrupts the PIC
// holds are taken there; nothing else may run or be skipped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/machine.h"

namespace kalvero {
namespace {

constexpr int kLine = 5;

// What ran during the accesses, with the virtual time and the map mask it saw.
struct Seen {
  std::string what;
  VirtualTime at;
  uint8_t mapMask;
  bool operator==(const Seen&) const = default;
};

class ClockStepsTest : public testing::Test {
 protected:
  ClockStepsTest() {
    pc.SetVector(Pic::VectorOf(kLine),
                 pc.RegisterCallback("irq", [this](Registers&, std::span<const uint16_t>) {
                   Note("irq");
                   pc.Out(0x20, 0x20);
                 }));
    // Past power-on's own frame event, with the map mask selected.
    pc.Out(0x3C4, 0x02);
    pc.Out(0x3C5, 0x01);
  }
  void Note(std::string what) { seen.push_back({std::move(what), pc.Now(), MapMask()}); }
  uint8_t MapMask() { return pc.vga().sequencer(0x02); }
  // An event at `due` that notes itself as `name` and raises the line.
  void EventAt(VirtualTime due, const std::string& name) {
    pc.events().Schedule(due, [this, name](VirtualTime) {
      Note(name);
      pc.RaiseIrq(kLine);
    });
  }

  Machine pc;
  std::vector<Seen> seen;
};

TEST_F(ClockStepsTest, AnEventDueWithinAWritesCycleRunsInsideItBeforeTheWriteLands) {
  // Due times from the write's start: within its cycle, at its very end, and
  // just past it (then it belongs to the next access).
  for (VirtualTime offset : {VirtualTime{1}, kIoCycle - 1, kIoCycle, kIoCycle + 1}) {
    SCOPED_TRACE(offset);
    seen.clear();
    pc.Out(0x3C5, 0x01);
    const VirtualTime start = pc.Now();
    EventAt(start + offset, "event");
    pc.Out(0x3C5, 0x0C);
    EXPECT_EQ(MapMask(), 0x0C);
    if (offset <= kIoCycle) {
      // The handler's EOI is an access of its own: its cycle follows the event.
      EXPECT_EQ(pc.Now(), start + offset + kIoCycle);
      EXPECT_EQ(seen, (std::vector<Seen>{{"event", start + offset, 0x01},
                                         {"irq", start + offset, 0x01}}));
    } else {
      EXPECT_EQ(pc.Now(), start + kIoCycle) << "a write costs one cycle";
      EXPECT_TRUE(seen.empty());
      pc.Out(0x3C5, 0x03);
      EXPECT_EQ(seen, (std::vector<Seen>{{"event", start + offset, 0x0C},
                                         {"irq", start + offset, 0x0C}}));
    }
  }
}

TEST_F(ClockStepsTest, EventsDueAtTheSameEndRunInOrderAndOneScheduledThereRunsToo) {
  const VirtualTime end = pc.Now() + kIoCycle;
  pc.events().Schedule(end, [this, end](VirtualTime) {
    Note("first");
    pc.events().Schedule(end, [this](VirtualTime) { Note("scheduled by the first"); });
  });
  pc.events().Schedule(end, [this](VirtualTime) { Note("second"); });
  pc.Out(0x3C5, 0x0F);
  EXPECT_EQ(seen, (std::vector<Seen>{{"first", end, 0x01},
                                     {"second", end, 0x01},
                                     {"scheduled by the first", end, 0x01}}));
}

TEST_F(ClockStepsTest, ACancelledEventNeverRunsAndTheClockStillMovesACycleAWrite) {
  const VirtualTime start = pc.Now();
  const EventQueue::Id cancelled =
      pc.events().Schedule(start + kIoCycle, [this](VirtualTime) { Note("cancelled"); });
  pc.events().Schedule(start + kIoCycle, [this](VirtualTime) { Note("kept"); });
  const EventQueue::Id alone =
      pc.events().Schedule(start + 3 * kIoCycle, [this](VirtualTime) { Note("alone"); });
  pc.events().Cancel(cancelled);
  pc.events().Cancel(alone);
  for (int i = 0; i < 5; ++i) pc.Out(0x3C5, static_cast<uint8_t>(i));
  EXPECT_EQ(pc.Now(), start + 5 * kIoCycle);
  EXPECT_EQ(seen, (std::vector<Seen>{{"kept", start + kIoCycle, 0x01}}));
}

// A request raised while interrupts were off waits for the next access after
// STI, whatever the access; with no event due that is a step of the clock alone.
TEST_F(ClockStepsTest, AHeldRequestIsTakenAtTheNextAccessOfEveryKind) {
  struct Access {
    const char* name;
    void (*run)(Machine&);
  };
  const Access accesses[] = {
      {"write to the map mask", [](Machine& m) { m.Out(0x3C5, 0x0A); }},
      {"write to the sequencer index", [](Machine& m) { m.Out(0x3C4, 0x02); }},
      {"write to a port nothing decodes", [](Machine& m) { m.Out(0x0300, 0x00); }},
      {"read", [](Machine& m) { m.In(0x61); }},
      {"spin", [](Machine& m) { m.Spin(); }},
  };
  for (const Access& access : accesses) {
    SCOPED_TRACE(access.name);
    seen.clear();
    pc.Cli();
    pc.RaiseIrq(kLine);
    access.run(pc);
    pc.Out(0x3C4, 0x02);
    pc.Out(0x3C5, 0x05);
    EXPECT_TRUE(seen.empty()) << "interrupts are off";
    pc.Sti();
    EXPECT_TRUE(seen.empty()) << "STI alone moves no time";
    const VirtualTime start = pc.Now();
    access.run(pc);
    EXPECT_EQ(seen, (std::vector<Seen>{{"irq", start + kIoCycle, 0x05}}));
  }
}

}  // namespace
}  // namespace kalvero
