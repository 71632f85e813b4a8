#include "platform/player/tick_clock.h"

#include "platform/machine.h"
#include "platform/pic.h"
#include "platform/ports.h"

namespace kalvero::player {

namespace {
using ports::kEndOfInterrupt;
constexpr int kCascadeLine = 2;
constexpr uint16_t kMasterMask = ports::kPicMask;
constexpr uint16_t kSlaveMask = ports::kSlavePicMask;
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
  previousMasks_ = ReadMasks();
  const Masks bits = LineBits(true);
  WriteMasks({static_cast<uint8_t>(previousMasks_.master & ~bits.master),
              static_cast<uint8_t>(previousMasks_.slave & ~bits.slave)});
  Schedule(firstTick);
}

void TickClock::Stop() {
  if (!running_) return;
  running_ = false;
  if (event_) pc_.events().Cancel(event_);
  event_ = 0;
  tickDue_ = false;
  // Only the bits this clock changed: others may have changed theirs since.
  // A tick request still latched stays masked: it is nobody else's to take.
  Masks found = previousMasks_;
  if ((pc_.pic().requested() >> line_) & 1u) {
    const Masks own = LineBits(false);
    found = {static_cast<uint8_t>(found.master | own.master),
             static_cast<uint8_t>(found.slave | own.slave)};
  }
  const Masks bits = LineBits(true);
  const Masks now = ReadMasks();
  auto restore = [](uint8_t current, uint8_t was, uint8_t bit) {
    return static_cast<uint8_t>((current & ~bit) | (was & bit));
  };
  WriteMasks({restore(now.master, found.master, bits.master),
              restore(now.slave, found.slave, bits.slave)});
  pc_.SetVector(vector_, previousVector_);
  pc_.UnregisterCallback(handler_);
}

TickClock::Masks TickClock::LineBits(bool withCascade) const {
  if (line_ < 8) return {static_cast<uint8_t>(1u << line_), 0};
  return {static_cast<uint8_t>(withCascade ? 1u << kCascadeLine : 0u),
          static_cast<uint8_t>(1u << (line_ - 8))};
}

// Straight on the controller, not through the ports: Stop also runs from
// destructors, after the machine may have been switched off.
TickClock::Masks TickClock::ReadMasks() const {
  Pic& pic = pc_.pic();
  return {pic.In(kMasterMask), pic.In(kSlaveMask)};
}

void TickClock::WriteMasks(Masks masks) {
  Pic& pic = pc_.pic();
  pic.Out(kMasterMask, masks.master);
  pic.Out(kSlaveMask, masks.slave);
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
  if (line_ >= 8) pc_.Out(ports::kSlavePicCommand, kEndOfInterrupt);
  pc_.Out(ports::kPicCommand, kEndOfInterrupt);
}

}  // namespace kalvero::player
