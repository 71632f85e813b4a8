#pragma once
#include <cstdint>
#include <functional>

#include "platform/clock.h"
#include "platform/farptr.h"

namespace kalvero {
class Machine;
}

namespace kalvero::player {

// A player's tick on its own interrupt line: an event on the virtual clock
// raises the line, and the line's handler does the tick's work, sends the end
// of interrupt and schedules the next tick.  Because the next tick is only
// scheduled once the handler has run, a tick held back by masked interrupts
// is late, never lost, and the ticks stay on their grid.
// On the ISA bus the line called IRQ 2 arrives at the second controller's
// IRQ 9, since IRQ 2 itself carries the cascade.
constexpr int IsaIrqLine(int line) {
  return line == 2 ? 9 : line;
}

class TickClock {
 public:
  // Does one tick's work in the interrupt handler; returns the time from this
  // tick to the next.
  using TickWork = std::function<VirtualTime()>;

  // irqLine as the card is set up (2 is taken as 9).
  TickClock(Machine& pc, int irqLine, TickWork work);
  ~TickClock() { Stop(); }
  TickClock(const TickClock&) = delete;
  TickClock& operator=(const TickClock&) = delete;

  // Hooks the line's vector, unmasks the line and schedules the first tick.
  void Start(VirtualTime firstTick);
  // Cancels the next tick, puts the line's mask (and the cascade's) back as
  // Start found them and puts the vector back.  A tick request still latched
  // leaves the line masked, so it never reaches whoever owns the vector next.
  void Stop();
  bool running() const { return running_; }
  int irqLine() const { return line_; }
  uint64_t ticks() const { return ticks_; }

 private:
  struct Masks {
    uint8_t master = 0;
    uint8_t slave = 0;
  };
  // The line's own mask bit, and with the cascade's for the second controller.
  Masks LineBits(bool withCascade) const;
  Masks ReadMasks() const;
  void WriteMasks(Masks masks);
  void Schedule(VirtualTime due);
  void OnInterrupt();

  Machine& pc_;
  int line_;
  uint8_t vector_;
  TickWork work_;
  bool running_ = false;
  bool tickDue_ = false;
  VirtualTime due_ = 0;
  EventQueue::Id event_ = 0;
  FarPtr previousVector_;
  Masks previousMasks_;
  FarPtr handler_;
  uint64_t ticks_ = 0;
};

}  // namespace kalvero::player
