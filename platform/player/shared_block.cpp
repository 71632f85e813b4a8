/*
 * Manages the block of DOS memory through which a player and the effect parts talk. A part finds
 * it by an INT 2Fh call, answered by OnMultiplex, and then reads and writes it directly or calls
 * the control entry, which ends up in OnControl. Install and Remove are mirror images, and a
 * process-wide table records which interface is installed on which machine. The accessors address
 * the block through segment_, so they are meaningful only between the two calls.
 */
#include "platform/player/shared_block.h"

#include <mutex>
#include <unordered_map>

#include "platform/dos.h"
#include "platform/machine.h"

namespace kalvero::player {

namespace {

std::mutex installedMutex;
std::unordered_map<const Machine*, const ResidentInterface*>& Installed() {
  static std::unordered_map<const Machine*, const ResidentInterface*> installed;
  return installed;
}

}  // namespace

const ResidentInterface* ResidentInterface::InstalledOn(const Machine& pc) {
  // The lock covers the lookup only; the pointer returned must not be used once that interface has
  // been removed or destroyed.
  std::lock_guard lock(installedMutex);
  auto it = Installed().find(&pc);
  return it == Installed().end() ? nullptr : it->second;
}

uint16_t ResidentInterface::Install(uint8_t volume) {
  // A second call changes nothing, and its volume is ignored.
  if (installed_) return dos_error::kNone;
  auto memory = pc_.dos().Allocate(kParagraphs);
  if (!memory.ok()) return memory.error;
  segment_ = memory.value;
  Memory& m = pc_.memory();
  // kParagraphs is (524 + 15) / 16 = 33, so 528 bytes are cleared. This must come before the
  // writes below, which it would otherwise wipe out.
  m.Fill({segment_, 0}, 0, kParagraphs * 16u);
  m.WriteFarPtr({segment_, kPointerOffset}, block());
  Set(block::kMasterVolume, volume);

  controlEntry_ = pc_.RegisterCallback("player control entry",
                                       [this](Registers&, std::span<const uint16_t> args) {
                                         // The callee removes its one stack word; a call without
                                         // one does nothing.
                                         if (!args.empty()) OnControl(args[0]);
                                       });
  m.WriteFarPtr(block() + block::kControlEntry, controlEntry_);

  // Kept both for passing on foreign INT 2Fh calls and for Remove to put back.
  previousMultiplex_ = pc_.GetVector(0x2F);
  multiplexHandler_ = pc_.RegisterCallback(
      "player INT 2Fh", [this](Registers& regs, std::span<const uint16_t>) { OnMultiplex(regs); });
  pc_.SetVector(0x2F, multiplexHandler_);
  polling_ = false;
  controlCalls_ = {};
  installed_ = true;
  // Entered in the table last, so InstalledOn finds only an interface that is fully set up.
  std::lock_guard lock(installedMutex);
  Installed()[&pc_] = this;
  return dos_error::kNone;
}

void ResidentInterface::Remove() {
  if (!installed_) return;
  installed_ = false;
  {
    // Taken off the table before the block is freed, so that a new lookup cannot lead to freed
    // memory.
    std::lock_guard lock(installedMutex);
    Installed().erase(&pc_);
  }
  // The vector is put back before its callback is unregistered; in the other order INT 2Fh would
  // briefly point at a handler that is gone.
  pc_.SetVector(0x2F, previousMultiplex_);
  pc_.UnregisterCallback(multiplexHandler_);
  pc_.UnregisterCallback(controlEntry_);
  pc_.dos().Free(segment_);
  segment_ = 0;
}

void ResidentInterface::OnMultiplex(Registers& regs) {
  // All three registers must match; any other multiplex call goes on to the previous handler with
  // its registers unchanged.
  if (regs.ax == handshake::kRequestAx && regs.bx == handshake::kRequestBx &&
      regs.cx == handshake::kRequestCx) {
    regs.ax = handshake::kAnswerAx;
    regs.bx = handshake::kAnswerBx;
    regs.cx = handshake::kAnswerCx;
    // ES:DI becomes offset 524 of the block's segment, so the caller finds the far pointer at DI -
    // 4, offset 520.
    regs.es = handshakeAddress().seg;
    regs.di = handshakeAddress().off;
    return;
  }
  pc_.FarCall(previousMultiplex_, regs);
}

void ResidentInterface::OnControl(uint16_t code) {
  // The bound keeps an unknown code from indexing past the four counters.
  if (code < controlCalls_.size()) ++controlCalls_[code];
  switch (code) {
    case control::kPollingOff:
      polling_ = false;
      break;
    case control::kPollingOn:
      polling_ = true;
      break;
    case control::kPoll:
      // One pass of the caller's busy wait: the ticks come from the clock.
      pc_.Spin();
      break;
    case control::kModuleStart:
      ClearSyncAndNotes();
      break;
    default:
      break;
  }
}

uint8_t ResidentInterface::Get(uint16_t offset) const {
  return pc_.memory().Read8(block() + offset);
}

void ResidentInterface::Set(uint16_t offset, uint8_t value) {
  pc_.memory().Write8(block() + offset, value);
}

uint16_t ResidentInterface::Get16(uint16_t offset) const {
  return pc_.memory().Read16(block() + offset);
}

void ResidentInterface::Set16(uint16_t offset, uint16_t value) {
  pc_.memory().Write16(block() + offset, value);
}

int32_t ResidentInterface::tickCounter() const {
  return static_cast<int32_t>(pc_.memory().Read32(block() + block::kTickCounter));
}

void ResidentInterface::CountTick() {
  uint32_t ticks = pc_.memory().Read32(block() + block::kTickCounter);
  // Unsigned arithmetic makes the wrap well defined: 0x7FFFFFFF becomes 0x80000000, which
  // tickCounter reads as -2147483648.
  pc_.memory().Write32(block() + block::kTickCounter, static_cast<uint32_t>(ticks + 1u));
}

void ResidentInterface::ClearSyncAndNotes() {
  pc_.memory().Fill(block() + block::kSyncBytes, 0, block::kSyncByteCount);
  // Channels count from 1, so the flags are bytes 256 to 259. Byte 255 belongs to neither range
  // and is left alone.
  for (int c = 1; c <= block::kChannels; ++c) Set(block::NoteFlag(c), 0);
}

}  // namespace kalvero::player
