#pragma once
#include <cstdint>

// The PC's I/O ports, register indices and status bits the programs use.
namespace kalvero::ports {

// Interrupt controller.
inline constexpr uint16_t kPicCommand = 0x20;
inline constexpr uint8_t kEndOfInterrupt = 0x20;  // non-specific EOI

// Interval timer.
inline constexpr uint16_t kPitChannel0 = 0x40;
inline constexpr uint16_t kPitControl = 0x43;

// Keyboard controller.
inline constexpr uint16_t kKeyboardData = 0x60;
inline constexpr uint16_t kKeyboardControl = 0x61;

// VGA.
inline constexpr uint16_t kAttribute = 0x3C0;
inline constexpr uint16_t kMiscOutput = 0x3C2;
inline constexpr uint16_t kSequencer = 0x3C4;
inline constexpr uint16_t kSequencerData = 0x3C5;
inline constexpr uint16_t kDacReadIndex = 0x3C7;
inline constexpr uint16_t kDacWriteIndex = 0x3C8;
inline constexpr uint16_t kDacData = 0x3C9;
inline constexpr uint16_t kCrtc = 0x3D4;
inline constexpr uint16_t kCrtcData = 0x3D5;
inline constexpr uint16_t kInputStatus = 0x3DA;
inline constexpr uint8_t kDisplayDisabled = 0x01;  // 3DAh bit 0
inline constexpr uint8_t kVerticalRetrace = 0x08;  // 3DAh bit 3
inline constexpr uint8_t kMapMaskIndex = 0x02;     // sequencer
inline constexpr uint8_t kAllPlanes = 0x0F;

// Memory.
inline constexpr uint16_t kVgaSegment = 0xA000;
inline constexpr uint16_t kTextSegment = 0xB800;

}  // namespace kalvero::ports
