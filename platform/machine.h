#pragma once
#include <csignal>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/clock.h"
#include "platform/farptr.h"
#include "platform/frame.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/pic.h"
#include "platform/pit.h"
#include "platform/registers.h"
#include "platform/sound_card.h"
#include "platform/vga.h"

namespace kalvero {

class Bios;
class Dos;

// Thrown out of the running programs when the machine is switched off.
struct PowerOff {};

// A fault no DOS program survives (a jump to an address that holds no code).
class MachineFault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The virtual PC.  Programs run on it as on DOS: ports, memory, interrupt
// vectors, software interrupts and far calls.  Virtual time advances only in
// port accesses and Spin() (1 us each), with idle skipping of repeated waits,
// and in the DOS services that wait on the disk.
class Machine {
 public:
  struct Config {
    // DOS time of day at power-on, in ns since midnight.
    VirtualTime timeOfDay = 0;
  };

  Machine() : Machine(Config{}) {}
  explicit Machine(Config config);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Memory& memory() { return memory_; }
  Vga& vga() { return *vga_; }
  Pic& pic() { return pic_; }
  Pit& pit() { return pit_; }
  KeyboardController& keyboard() { return keyboard_; }
  SoundCard& sound() { return sound_; }
  Dos& dos() { return *dos_; }
  Bios& bios() { return *bios_; }
  EventQueue& events() { return events_; }
  const Config& config() const { return config_; }

  VirtualTime Now() const { return now_; }

  // --- What a program does -------------------------------------------------
  uint8_t In(uint16_t port);
  // The busy wait `do v = In(port); while ((v & mask) == match);`, returning the
  // last value: the same reads at the same virtual times, but the host skips
  // straight to where the masked answer can change.
  uint8_t InWhile(uint16_t port, uint8_t mask, uint8_t match);
  [[gnu::always_inline]] void Out(uint16_t port, uint8_t value) {
    // A write is never a repeated wait: it costs its cycle.  Inlined always,
    // so that a drawing loop's writes to a VGA port are decoded where the port
    // is known; the slow parts stay out of line.
    if (poweredOff_) return;
    NoteAccess(static_cast<uint32_t>(Access::kOut) | port);
    AdvanceTo(now_ + kIoCycle);
    if (poweredOff_) return;
    if (Vga::Handles(port)) {
      vga_->Out(port, value, now_);
    } else {
      OutToOtherDevice(port, value);
    }
  }
  // A 16-bit OUT: low byte to the port, high byte to port + 1.
  void Out16(uint16_t port, uint16_t value);
  // One pass of a busy-wait loop on memory that an interrupt writes.
  void Spin();
  void Cli() { interruptsEnabled_ = false; }
  void Sti() { interruptsEnabled_ = true; }
  bool InterruptsEnabled() const { return interruptsEnabled_; }

  // Software interrupt through the vector table.
  void Int(uint8_t n, Registers& regs);
  void Int(uint8_t n) {
    Registers r;
    Int(n, r);
  }
  // Far call of a procedure; stackArgs are pushed in order (the callee pops them).
  void FarCall(FarPtr target, Registers& regs, std::span<const uint16_t> stackArgs = {});

  FarPtr GetVector(uint8_t n) const {
    return memory_.ReadFarPtr({0, static_cast<uint16_t>(n * 4)});
  }
  void SetVector(uint8_t n, FarPtr p) { memory_.WriteFarPtr({0, static_cast<uint16_t>(n * 4)}, p); }

  // --- Host code that acts as an interrupt handler or far procedure -----------
  // Gets the registers of the call and the words pushed by a far call.
  using Handler = std::function<void(Registers&, std::span<const uint16_t> stackArgs)>;
  // A unique far address in segment F000h that runs `handler` when called.
  FarPtr RegisterCallback(std::string name, Handler handler);
  void UnregisterCallback(FarPtr address);
  // Drops every callback a program registered: its code is gone when it ends.
  void UnregisterCallbacksOf(int owner);
  bool IsCallback(FarPtr address) const;

  // --- Devices -----------------------------------------------------------------
  void RaiseIrq(int line);
  // Queues the scan-code bytes of one key event at virtual time t (>= now).
  void ScheduleKeyBytes(VirtualTime t, std::vector<uint8_t> bytes);
  void PressKeyBytesNow(std::vector<uint8_t> bytes) { ScheduleKeyBytes(now_, std::move(bytes)); }

  // --- Running and watching ------------------------------------------------
  // Lets time pass with the CPU idle (HLT with interrupts on) until t.
  void IdleUntil(VirtualTime t);
  // Time a DOS service spends waiting on the disk: the clock moves on, and
  // the interrupts that fall due are taken once the service has returned.
  // On a switched-off machine the running program unwinds with PowerOff here
  // too, unless `mayStop` is false (a close, which programs also do on their
  // way out).
  void DiskWait(VirtualTime duration, bool mayStop = true);
  // Switches the machine off at t: the running programs unwind with PowerOff
  // from their next wait.
  void PowerOffAt(VirtualTime t);
  void PowerOffNow();
  bool poweredOff() const { return poweredOff_; }
  // A flag set from outside (a signal handler): once it is nonzero the
  // machine switches off at the next port access, wait or DOS call.
  void WatchStopRequest(const volatile std::sig_atomic_t* flag) { stopRequest_ = flag; }

  using FrameListener = std::function<void(const Frame&)>;
  // Called at every frame start with the picture the monitor shows.
  void AddFrameListener(FrameListener listener) { frameListeners_.push_back(std::move(listener)); }
  // Whether anyone will look at the picture of frame `number` (starting at
  // `start`).  Without one every frame is scanned out; with one, a frame it
  // declines is not built and the listeners get the last one built, which they
  // must not look at.  Frame 0 is always built.
  using PictureDemand = std::function<bool(uint64_t number, VirtualTime start)>;
  void SetPictureDemand(PictureDemand demand) { pictureDemand_ = std::move(demand); }
  const Frame& lastFrame() const { return lastFrame_; }
  // The picture the monitor shows now.  Before the first scan-out (nothing
  // has moved the clock yet) the VGA is scanned out here.
  Frame PictureNow();
  uint64_t frameCount() const { return lastFrame_.number; }

  // Messages of the platform itself (a vector left hooked, a run-time error),
  // for standard error.
  using DiagnosticSink = std::function<void(const std::string&)>;
  void SetDiagnosticSink(DiagnosticSink sink) { diagnostics_ = std::move(sink); }
  void Diagnostic(const std::string& message) const;

  // A moment worth a line on the show's timeline: a program starts or ends,
  // a module starts, a sync byte is set, a part changes scene.  Costs no
  // virtual time and changes nothing; the host may listen.
  struct Milestone {
    VirtualTime time = 0;
    std::string_view kind;  // "start", "end", "module", "jump", "sync", "scene"
    std::string text;
  };
  using MilestoneListener = std::function<void(const Milestone&)>;
  void AddMilestoneListener(MilestoneListener listener) {
    milestoneListeners_.push_back(std::move(listener));
  }
  void NoteMilestone(std::string_view kind, std::string text) const;

  // Idle skipping can be turned off to check that it changes nothing.
  void SetIdleSkipping(bool on) { idleSkipping_ = on; }

 private:
  enum class Access : uint32_t { kNone = 0, kSpin = 0x10000, kIn = 0x20000, kOut = 0x30000 };
  void Tick(Access kind, uint16_t port);
  // Remembers the access for idle skipping: a different one ends a run of
  // equal answers.
  void NoteAccess(uint32_t access) {
    if (access != lastAccess_) {
      sameAnswerTwice_ = false;
      lastAnswer_ = -1;
    }
    lastAccess_ = access;
  }
  uint8_t Read(uint16_t port);
  void OutToOtherDevice(uint16_t port, uint8_t value);
  // Runs every event due up to t and moves the clock to t, delivering the
  // interrupts that become pending.
  void AdvanceTo(VirtualTime t) {
    // Most steps have no event at or before t: then only the clock moves, and
    // the PIC is asked only when it holds a request.
    if (events_.EarliestEntry() > t && !poweredOff_) {
      if (t > now_) now_ = t;
      if (interruptsEnabled_ && pic_.HasRequest()) DeliverInterrupts();
      return;
    }
    AdvanceThroughEvents(t);
  }
  void AdvanceThroughEvents(VirtualTime t);
  void DeliverInterrupts();
  void ThrowIfPoweredOff();
  void ScheduleFrameEvents(int64_t frame);
  void SchedulePitEdge();
  void ScheduleNextPitEdge();
  void ScheduleKeyboardDelivery(VirtualTime t);
  VirtualTime NextStep(VirtualTime change) const;
  void CallAddress(FarPtr target, Registers& regs, std::span<const uint16_t> args, const char* how,
                   int vector);

  Config config_;
  VirtualTime now_ = 0;
  Memory memory_;
  std::unique_ptr<Vga> vga_;
  Pic pic_;
  Pit pit_;
  KeyboardController keyboard_;
  SoundCard sound_;
  EventQueue events_;
  std::unique_ptr<Bios> bios_;
  std::unique_ptr<Dos> dos_;

  bool interruptsEnabled_ = true;
  uint32_t lastAccess_ = 0;
  int lastAnswer_ = -1;
  bool sameAnswerTwice_ = false;
  bool idleSkipping_ = true;
  bool poweredOff_ = false;
  const volatile std::sig_atomic_t* stopRequest_ = nullptr;

  EventQueue::Id pitEvent_ = 0;
  int64_t pitEdge_ = 0;
  bool keyboardDeliveryScheduled_ = false;
  bool speakerReported_ = false;

  struct Callback {
    std::string name;
    Handler handler;
    int owner = 0;  // the DOS program that registered it (0: the platform)
  };
  std::unordered_map<uint16_t, Callback> callbacks_;  // by offset in F000h
  uint16_t nextCallback_ = 0x1000;

  std::vector<FrameListener> frameListeners_;
  PictureDemand pictureDemand_;
  std::vector<MilestoneListener> milestoneListeners_;
  Frame lastFrame_;
  DiagnosticSink diagnostics_;
};

}  // namespace kalvero
