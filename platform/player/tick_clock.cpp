#include "platform/player/tick_clock.h"

#include "platform/machine.h"
#include "platform/pic.h"

namespace kalvero::player {

namespace {
constexpr uint8_t kEndOfInterrupt = 0x20;
constexpr int kCascadeLine = 2;

struct MaskPort {
  uint16_t port;
  uint8_t bit;
};
MaskPort MaskOf(int line) {
  if (line >= 8) return {0xA1, static_cast<uint8_t>(1u << (line - 8))};
  return {0x21, static_cast<uint8_t>(1u << line)};
}
}  // namespace

TickClock::TickClock(Machine& pc, int irqLine, TickWork work)
    : pc_(pc), line_(IsaIrqLine(irqLine)), vector_(Pic::VectorOf(line_)), work_(std::move(work)) {}

void TickClock::Start(VirtualTime firstTick) {
  if (running_) return;
  running_ = true;
  tickDue_ = false;
  ticks_ = 0;
  previousVector_ = pc_.GetVector(vector_);
  handler_ = pc_.RegisterCallback("player tick IRQ",
                                  [this](Registers&, std::span<const uint16_t>) { OnInterrupt(); });
  pc_.SetVector(vector_, handler_);
  SetMasked(false);
  Schedule(firstTick);
}

void TickClock::Stop() {
  if (!running_) return;
  running_ = false;
  if (event_) pc_.events().Cancel(event_);
  event_ = 0;
  tickDue_ = false;
  SetMasked(true);
  pc_.SetVector(vector_, previousVector_);
  pc_.UnregisterCallback(handler_);
}

// Straight on the controller, not through the ports: Stop also runs from
// destructors, after the machine may have been switched off.
void TickClock::SetMasked(bool masked) {
  Pic& pic = pc_.pic();
  MaskPort mask = MaskOf(line_);
  uint8_t bits = pic.In(mask.port);
  pic.Out(mask.port, static_cast<uint8_t>(masked ? bits | mask.bit : bits & ~mask.bit));
  if (!masked && line_ >= 8)
    pic.Out(0x21, static_cast<uint8_t>(pic.In(0x21) & ~(1u << kCascadeLine)));
}

void TickClock::Schedule(VirtualTime due) {
  due_ = due;
  event_ = pc_.events().Schedule(due, [this](VirtualTime) {
    event_ = 0;
    tickDue_ = true;
    pc_.RaiseIrq(line_);
  });
}

void TickClock::OnInterrupt() {
  // A request without a due tick (a stray INT of this vector) only gets its EOI.
  if (tickDue_ && running_) {
    tickDue_ = false;
    ++ticks_;
    VirtualTime interval = work_();
    if (running_) Schedule(due_ + interval);
  }
  if (line_ >= 8) pc_.Out(0xA0, kEndOfInterrupt);
  pc_.Out(0x20, kEndOfInterrupt);
}

}  // namespace kalvero::player
