/*
 * Counts timer interrupts and lets a drawing loop wait on the count. TimerInstall sets the rate
 * and hooks the vector, TimerHandler adds one per tick, and the waits spin until the count is
 * reached and then clear it. TimerFrequency has to be set before TimerInstall to take effect
 * there.
 */
#include "runtime/player/frame_timer.h"

#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/ports.h"

namespace kalvero::runtime {

using namespace ports;

namespace {
constexpr uint8_t kTimerVector = 0x08;
constexpr uint8_t kUserTickVector = 0x1C;
// Turbo Pascal's run-time error for a division by zero.
}  // namespace

FrameTimer::FrameTimer(Machine& pc) : pc_(pc) {
  handler_ = pc_.RegisterCallback(
      "frame timer INT 08h", [this](Registers&, std::span<const uint16_t>) { TimerHandler(); });
}

FrameTimer::~FrameTimer() {
  // The vector must stop pointing at the callback before the callback is unregistered.
  TimerRemove();
  pc_.UnregisterCallback(handler_);
}

void FrameTimer::TimerHandler() {
  frameTicks_ = static_cast<uint16_t>(frameTicks_ + 1);
  // Whatever hangs on the user tick keeps running, at this module's rate.
  pc_.Int(kUserTickVector);
  // The interrupt controller holds back the next timer tick until this command, so it comes after
  // the user tick.
  pc_.Out(kPicCommand, kEndOfInterrupt);
}

void FrameTimer::TimerInstall(bool useBiosRate) {
  // A second install would save this module's own handler as the old vector, and TimerRemove would
  // then leave it hooked.
  if (timerInstalled_) return;
  if (useBiosRate) {
    TimerResetRate();
  } else {
    TimerSetRate();
  }
  savedVector_ = pc_.GetVector(kTimerVector);
  pc_.SetVector(kTimerVector, handler_);
  timerInstalled_ = true;
}

void FrameTimer::TimerRemove() {
  if (!timerInstalled_) return;
  pc_.SetVector(kTimerVector, savedVector_);
  timerInstalled_ = false;
  TimerResetRate();
}

void FrameTimer::TimerSetRate() {
  // Without this check the division would fault: run-time error 200.
  if (TimerFrequency == 0) pc_.dos().RunError(run_error::kDivisionByZero);
  // The count has to fit 16 bits: 19 Hz gives 62798, while 18 Hz would give 66287.
  const auto count = static_cast<uint16_t>(kInputClockHz / TimerFrequency);
  // A request of 50000 Hz gives count 23 and is stored as 51877.
  TimerFrequency = static_cast<uint16_t>(kInputClockHz / count);
  pc_.Cli();
  pc_.Out(kPitControl, kControlWord);
  pc_.Out(kPitChannel0, static_cast<uint8_t>(count));
  pc_.Out(kPitChannel0, static_cast<uint8_t>(count >> 8));
  pc_.Sti();
}

void FrameTimer::TimerResetRate() {
  pc_.Cli();
  pc_.Out(kPitControl, kControlWord);
  // The PIT takes a count of 0 as 65536, the BIOS rate of about 18.2 Hz.
  pc_.Out(kPitChannel0, 0);
  pc_.Out(kPitChannel0, 0);
  pc_.Sti();
}

void FrameTimer::WaitForTick(uint16_t n) {
  while (frameTicks_ < n) pc_.Spin();
  frameTicks_ = 0;
}

void FrameTimer::WaitTick() {
  WaitForTick(1);
}

void FrameTimer::WaitTicks(uint16_t n) {
  WaitForTick(n);
}

void FrameTimer::WaitFrame() {
  WaitTick();
  // Lets a retrace already under way end, so that the next wait catches the beginning of a new
  // one.
  pc_.InWhile(kInputStatus, kVerticalRetrace, kVerticalRetrace);
  pc_.InWhile(kInputStatus, kVerticalRetrace, 0);
}

}  // namespace kalvero::runtime
