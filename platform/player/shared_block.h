#pragma once
#include <array>
#include <cstdint>

#include "platform/farptr.h"
#include "platform/registers.h"

namespace kalvero {
class Machine;
}

namespace kalvero::player {

// Byte offsets of the shared block the effect parts read and write.
namespace block {
constexpr uint16_t kSyncBytes = 0;  // 0..254
constexpr int kSyncByteCount = 255;
constexpr uint16_t kNoteFlags = 255;  // + channel 1..4
constexpr uint16_t kControlEntry = 289;
constexpr uint16_t kTickCounter = 293;
constexpr uint16_t kChannelValues = 297;  // + 4 * channel 1..4, first word of 4 bytes
constexpr uint16_t kPositionRequest = 515;
constexpr uint16_t kPositionArg1 = 516;
constexpr uint16_t kPositionArg2 = 517;
constexpr uint16_t kMasterVolume = 518;
constexpr uint16_t kSize = 519;
constexpr int kChannels = 4;

constexpr uint16_t NoteFlag(int channel) {
  return static_cast<uint16_t>(kNoteFlags + channel);
}
constexpr uint16_t ChannelValue(int channel) {
  return static_cast<uint16_t>(kChannelValues + 4 * channel);
}
}  // namespace block

// The INT 2Fh multiplex handshake.
namespace handshake {
constexpr uint16_t kRequestAx = 0x5654;
constexpr uint16_t kRequestBx = 0x5472;
constexpr uint16_t kRequestCx = 0x6163;
constexpr uint16_t kAnswerAx = 0x0000;
constexpr uint16_t kAnswerBx = 0x3F17;
constexpr uint16_t kAnswerCx = 0x1343;
}  // namespace handshake

namespace control {
constexpr uint16_t kPollingOff = 0;
constexpr uint16_t kPollingOn = 1;
constexpr uint16_t kPoll = 2;
constexpr uint16_t kModuleStart = 3;
}  // namespace control

// What a resident player shows the effect parts: the shared block in DOS
// memory, the INT 2Fh handshake that hands out its address and the control
// entry far procedure.  The players fill the block; this class owns it.
class ResidentInterface {
 public:
  explicit ResidentInterface(Machine& pc) : pc_(pc) {}
  ~ResidentInterface() { Remove(); }
  ResidentInterface(const ResidentInterface&) = delete;
  ResidentInterface& operator=(const ResidentInterface&) = delete;

  // Takes the block from DOS memory (zeroed, `MasterVolume` = volume), hooks
  // INT 2Fh and registers the control entry.  Returns the DOS error of the
  // allocation, 0 when installed.
  uint16_t Install(uint8_t volume);
  // Puts INT 2Fh back and frees the block.  Safe to call when not installed.
  void Remove();
  bool installed() const { return installed_; }
  // The block installed on `pc` (by the music player or a scripted one), if
  // any: lets tools look on while it runs.
  static const ResidentInterface* InstalledOn(const Machine& pc);

  FarPtr block() const { return {segment_, 0}; }
  // The address the handshake answers with; the far pointer to the block is
  // in the four bytes before it.
  FarPtr handshakeAddress() const { return {segment_, kHandshakeOffset}; }
  FarPtr controlEntry() const { return controlEntry_; }

  uint8_t Get(uint16_t offset) const;
  void Set(uint16_t offset, uint8_t value);
  uint16_t Get16(uint16_t offset) const;
  void Set16(uint16_t offset, uint16_t value);
  int32_t tickCounter() const;
  // TickCounter += 1, wrapping as the 32-bit signed value it is.
  void CountTick();
  // Clears every sync byte and note flag.
  void ClearSyncAndNotes();

  // Polling state as the parts last set it with codes 0 and 1.
  bool polling() const { return polling_; }
  // Calls of the control entry by code (0..3); other codes are ignored.
  const std::array<uint64_t, 4>& controlCalls() const { return controlCalls_; }

 private:
  // Block first, the pointer to it after, so P is never the block itself.
  static constexpr uint16_t kPointerOffset = 520;
  static constexpr uint16_t kHandshakeOffset = kPointerOffset + 4;
  static constexpr uint16_t kParagraphs = (kHandshakeOffset + 15) / 16;

  void OnMultiplex(Registers& regs);
  void OnControl(uint16_t code);

  Machine& pc_;
  bool installed_ = false;
  uint16_t segment_ = 0;
  FarPtr previousMultiplex_;
  FarPtr multiplexHandler_;
  FarPtr controlEntry_;
  bool polling_ = false;
  std::array<uint64_t, 4> controlCalls_{};
};

}  // namespace kalvero::player
