#include "platform/machine.h"

#include <cstdio>
#include <exception>

#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/ports.h"
#include "support/report.h"

namespace kalvero {

namespace {
// The status registers a wait loop polls: what they answer changes only with
// an event or with the VGA's own timing, so repeated reads may be skipped.
bool IsStatusPort(uint16_t port) {
  return port == ports::kInputStatus || port == ports::kKeyboardData ||
         port == ports::kKeyboardStatus;
}

// Puts the interrupt flag back as IRET does, also when a program ends inside
// the handler.
class InterruptFlagGuard {
 public:
  InterruptFlagGuard(bool& flag, bool restoreTo) : flag_(flag), restoreTo_(restoreTo) {}
  ~InterruptFlagGuard() { flag_ = restoreTo_; }
  InterruptFlagGuard(const InterruptFlagGuard&) = delete;
  InterruptFlagGuard& operator=(const InterruptFlagGuard&) = delete;

 private:
  bool& flag_;
  bool restoreTo_;
};

// The default handler of every vector nobody claims: a bare IRET.
constexpr uint16_t kIretOffset = 0x0FFF;
// Keyboards send the bytes of one key about half a millisecond apart.
constexpr VirtualTime kKeyboardByteGap = 500 * kMicrosecond;
}  // namespace

Machine::Machine(Config config) : config_(config), vga_(std::make_unique<Vga>(memory_)) {
  memory_.AttachVga(vga_.get());
  auto report = [this](const std::string& message) { Diagnostic(message); };
  vga_->SetDiagnosticSink(report);
  pit_.SetDiagnosticSink(report);
  callbacks_[kIretOffset] = {"IRET", [](Registers&, std::span<const uint16_t>) {}};
  for (int n = 0; n < 256; ++n) SetVector(static_cast<uint8_t>(n), {0xF000, kIretOffset});
  bios_ = std::make_unique<Bios>(*this);
  dos_ = std::make_unique<Dos>(*this);
  bios_->Install();
  SetVector(0x21, RegisterCallback("DOS INT 21h", [this](Registers& r, std::span<const uint16_t>) {
              dos_->Int21(r);
            }));

  events_.Schedule(Vga::FrameStart(0), [this](VirtualTime) {
    vga_->TakePictureChanged();
    vga_->ScanOut(lastFrame_);
  });
  ScheduleFrameEvents(0);
  SchedulePitEdge();
}

Machine::~Machine() = default;

void Machine::NoteMilestone(std::string_view kind, std::string text) const {
  if (milestoneListeners_.empty()) return;
  const Milestone milestone{now_, kind, std::move(text)};
  for (const auto& listener : milestoneListeners_) listener(milestone);
}

void Machine::Diagnostic(const std::string& message) const {
  if (diagnostics_) {
    diagnostics_(message);
  } else {
    Report(message);
  }
}

// --- Time ------------------------------------------------------------------------

void Machine::ThrowIfPoweredOff() {
  if (stopRequest_ && *stopRequest_ != 0) poweredOff_ = true;
  // Never from inside an unwinding: the programs' guards still put things back.
  if (poweredOff_ && std::uncaught_exceptions() == 0) throw PowerOff{};
}

void Machine::Tick(Access kind, uint16_t port) {
  uint32_t access = static_cast<uint32_t>(kind) | port;
  // Only waits idle: Spin() and reads whose answer nothing but an event (or the
  // status register's own timing) can change.  Writes and the PIT's or DAC's
  // moving registers always cost their cycle.
  bool waitable = kind == Access::kSpin || (kind == Access::kIn && IsStatusPort(port));
  // A read is skipped only once the same answer has come twice in a row, so the
  // loop that reads it has already gone round on that answer at least once.
  bool repeated = idleSkipping_ && waitable && access == lastAccess_ &&
                  (kind == Access::kSpin || sameAnswerTwice_);
  NoteAccess(access);
  VirtualTime target = now_ + kIoCycle;
  if (repeated) {
    // Nothing but an event (or the status register's own timing) can change
    // what a repeated wait sees: jump to the first 1 us step at or after it.
    VirtualTime change = events_.NextDue();
    if (kind == Access::kIn && port == ports::kInputStatus) {
      change = std::min(change, Vga::NextInputStatusChange(now_));
    }
    target = NextStep(change);
  }
  AdvanceTo(target);
}

// The first 1 us step from now that is at or after `change` (at least one step).
VirtualTime Machine::NextStep(VirtualTime change) const {
  if (change == kNever || change <= now_ + kIoCycle) return now_ + kIoCycle;
  return now_ + (change - now_ + kIoCycle - 1) / kIoCycle * kIoCycle;
}

void Machine::AdvanceThroughEvents(VirtualTime t) {
  if (poweredOff_) return;
  for (;;) {
    VirtualTime due = events_.NextDue();
    if (due > t) break;
    if (due > now_) now_ = due;
    events_.RunOneDue(now_);
    if (poweredOff_) return;
    DeliverInterrupts();
  }
  if (t > now_) now_ = t;
  DeliverInterrupts();
}

void Machine::DeliverInterrupts() {
  while (interruptsEnabled_ && !poweredOff_) {
    std::optional<int> line = pic_.Pending();
    if (!line) return;
    uint8_t vector = pic_.Acknowledge(*line);
    Registers regs;
    InterruptFlagGuard iret(interruptsEnabled_, true);
    interruptsEnabled_ = false;
    CallAddress(GetVector(vector), regs, {}, "IRQ", vector);
  }
}

void Machine::IdleUntil(VirtualTime t) {
  ThrowIfPoweredOff();
  lastAccess_ = 0;
  InterruptFlagGuard restore(interruptsEnabled_, interruptsEnabled_);
  interruptsEnabled_ = true;
  AdvanceTo(t);
  ThrowIfPoweredOff();
}

void Machine::DiskWait(VirtualTime duration, bool mayStop) {
  if (mayStop) ThrowIfPoweredOff();
  if (poweredOff_) return;
  lastAccess_ = 0;  // not a repeated status read
  {
    // As inside INT 21h: an interrupt that falls due waits for the service
    // to return, so a program's handlers never run in the middle of a call.
    InterruptFlagGuard restore(interruptsEnabled_, interruptsEnabled_);
    interruptsEnabled_ = false;
    AdvanceTo(now_ + std::max<VirtualTime>(duration, 0));
  }
  if (mayStop) ThrowIfPoweredOff();
}

void Machine::PowerOffAt(VirtualTime t) {
  events_.Schedule(t, [this](VirtualTime) { poweredOff_ = true; });
}

void Machine::PowerOffNow() {
  poweredOff_ = true;
}

// --- Devices ---------------------------------------------------------------------

Frame Machine::PictureNow() {
  Frame frame = lastFrame_;
  if (frame.pixels.empty()) {
    vga_->ScanOut(frame);
    frame.time = now_;
  }
  return frame;
}

void Machine::ScheduleFrameEvents(int64_t frame) {
  events_.Schedule(Vga::RetraceStart(frame), [this](VirtualTime) { vga_->LatchAtRetrace(); });
  events_.Schedule(Vga::FrameStart(frame + 1), [this, frame](VirtualTime due) {
    // A declined frame leaves the VGA's change pending for the next one wanted.
    const bool wanted = !pictureDemand_ || pictureDemand_(static_cast<uint64_t>(frame + 1), due);
    if (wanted && vga_->TakePictureChanged()) vga_->ScanOut(lastFrame_);
    lastFrame_.number = static_cast<uint64_t>(frame + 1);
    lastFrame_.time = due;
    ScheduleFrameEvents(frame + 1);
    for (auto& listener : frameListeners_) listener(lastFrame_);
  });
}

void Machine::SchedulePitEdge() {
  if (pitEvent_) events_.Cancel(pitEvent_);
  pitEdge_ = 0;
  ScheduleNextPitEdge();
}

void Machine::ScheduleNextPitEdge() {
  ++pitEdge_;
  pitEvent_ =
      events_.Schedule(Pit::EdgeTime(pit_.loadedAt(), pit_.count(), pitEdge_), [this](VirtualTime) {
        pitEvent_ = 0;
        RaiseIrq(0);
        ScheduleNextPitEdge();
      });
}

void Machine::RaiseIrq(int line) {
  pic_.Raise(line);
}

void Machine::ScheduleKeyBytes(VirtualTime t, std::vector<uint8_t> bytes) {
  events_.Schedule(std::max(t, now_), [this, bytes = std::move(bytes)](VirtualTime) {
    for (uint8_t b : bytes) keyboard_.Enqueue(b);
    if (keyboard_.Deliver()) RaiseIrq(1);
  });
}

void Machine::ScheduleKeyboardDelivery(VirtualTime t) {
  if (keyboardDeliveryScheduled_) return;
  keyboardDeliveryScheduled_ = true;
  events_.Schedule(t, [this](VirtualTime) {
    keyboardDeliveryScheduled_ = false;
    if (keyboard_.Deliver()) RaiseIrq(1);
  });
}

// --- Ports -----------------------------------------------------------------------

uint8_t Machine::In(uint16_t port) {
  ThrowIfPoweredOff();
  if (poweredOff_) return 0xFF;
  Tick(Access::kIn, port);
  ThrowIfPoweredOff();
  uint8_t value = Read(port);
  sameAnswerTwice_ = value == lastAnswer_;
  lastAnswer_ = value;
  return value;
}

uint8_t Machine::InWhile(uint16_t port, uint8_t mask, uint8_t match) {
  uint8_t value = In(port);
  while ((value & mask) == match) {
    ThrowIfPoweredOff();
    if (poweredOff_) return 0xFF;
    VirtualTime target = now_ + kIoCycle;
    if (idleSkipping_ && IsStatusPort(port)) {
      VirtualTime change = events_.NextDue();
      if (port == ports::kInputStatus)
        change = std::min(change, Vga::NextInputStatusChange(now_, mask));
      target = NextStep(change);
    }
    lastAccess_ = static_cast<uint32_t>(Access::kIn) | port;
    AdvanceTo(target);
    ThrowIfPoweredOff();
    value = Read(port);
    lastAnswer_ = value;
    sameAnswerTwice_ = false;
  }
  return value;
}

uint8_t Machine::Read(uint16_t port) {
  if (Pic::Handles(port)) return pic_.In(port);
  if (Pit::Handles(port)) return pit_.In(port, now_);
  if (Vga::Handles(port)) return vga_->In(port, now_);
  switch (port) {
    case ports::kKeyboardData: {
      uint8_t v = keyboard_.ReadData();
      if (keyboard_.HasQueued()) ScheduleKeyboardDelivery(now_ + kKeyboardByteGap);
      return v;
    }
    case ports::kKeyboardControl:
      return keyboard_.ReadControl();
    case ports::kKeyboardStatus:
      return keyboard_.ReadStatus();
    default:
      return 0xFF;
  }
}

void Machine::OutToOtherDevice(uint16_t port, uint8_t value) {
  if (Pic::Handles(port)) {
    pic_.Out(port, value);
  } else if (Pit::Handles(port)) {
    pit_.Out(port, value, now_);
    if (pit_.TakeReloaded()) SchedulePitEdge();
  } else if (port == ports::kKeyboardControl) {
    keyboard_.WriteControl(value);
    if ((value & ports::kSpeakerBits) && !speakerReported_) {
      speakerReported_ = true;
      char text[64];
      std::snprintf(text, sizeof text, "PC speaker: port 61h = %02Xh is not modelled", value);
      Diagnostic(text);
    }
  }
}

void Machine::Out16(uint16_t port, uint16_t value) {
  Out(port, static_cast<uint8_t>(value));
  Out(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

void Machine::Spin() {
  ThrowIfPoweredOff();
  if (poweredOff_) return;
  Tick(Access::kSpin, 0);
  ThrowIfPoweredOff();
}

// --- Calls -----------------------------------------------------------------------

FarPtr Machine::RegisterCallback(std::string name, Handler handler) {
  while (callbacks_.count(nextCallback_)) ++nextCallback_;
  uint16_t off = nextCallback_++;
  callbacks_[off] = {std::move(name), std::move(handler), dos_ ? dos_->currentOwner() : 0};
  return {0xF000, off};
}

void Machine::UnregisterCallbacksOf(int owner) {
  if (owner == 0) return;
  std::erase_if(callbacks_, [owner](const auto& entry) { return entry.second.owner == owner; });
}

void Machine::UnregisterCallback(FarPtr address) {
  if (address.seg == 0xF000 && address.off != kIretOffset) callbacks_.erase(address.off);
}

bool Machine::IsCallback(FarPtr address) const {
  return address.seg == 0xF000 && callbacks_.count(address.off);
}

void Machine::CallAddress(FarPtr target, Registers& regs, std::span<const uint16_t> args,
                          const char* how, int vector) {
  auto it = target.seg == 0xF000 ? callbacks_.find(target.off) : callbacks_.end();
  if (it == callbacks_.end()) {
    char text[96];
    if (vector >= 0) {
      std::snprintf(text, sizeof text, "%s %02Xh jumped to %04X:%04X, where there is no code", how,
                    vector, target.seg, target.off);
    } else {
      std::snprintf(text, sizeof text, "%s to %04X:%04X, where there is no code", how, target.seg,
                    target.off);
    }
    throw MachineFault(text);
  }
  // Copy: the handler may unregister itself.
  Handler handler = it->second.handler;
  handler(regs, args);
}

void Machine::Int(uint8_t n, Registers& regs) {
  InterruptFlagGuard iret(interruptsEnabled_, interruptsEnabled_);
  interruptsEnabled_ = false;
  CallAddress(GetVector(n), regs, {}, "INT", n);
}

void Machine::FarCall(FarPtr target, Registers& regs, std::span<const uint16_t> stackArgs) {
  CallAddress(target, regs, stackArgs, "far call", -1);
}

}  // namespace kalvero
