#pragma once
#include <cstdint>

// The VGA ports, indices and status bits that the unchained-mode operations use.
namespace kalvero::runtime::vga_ports {

inline constexpr uint16_t kVgaSegment = 0xA000;
inline constexpr uint16_t kAttribute = 0x3C0;
inline constexpr uint16_t kMiscOutput = 0x3C2;
inline constexpr uint16_t kSequencer = 0x3C4;
inline constexpr uint16_t kSequencerData = 0x3C5;
inline constexpr uint16_t kCrtc = 0x3D4;
inline constexpr uint16_t kCrtcData = 0x3D5;
inline constexpr uint16_t kInputStatus = 0x3DA;
inline constexpr uint8_t kDisplayDisabled = 0x01;  // 3DAh bit 0
inline constexpr uint8_t kVerticalRetrace = 0x08;  // 3DAh bit 3
inline constexpr uint8_t kMapMaskIndex = 0x02;
inline constexpr uint8_t kAllPlanes = 0x0F;

}  // namespace kalvero::runtime::vga_ports
