#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace kalvero::player {

// What the player does with its output.
enum class SoundDevice : uint8_t { kStereo, kMono, kGus, kSilence };

struct SoundDeviceName {
  uint16_t number;        // the setup's device number, after the ";" of the "/d:" line
  std::string_view name;  // what follows "/d:"
  SoundDevice device;
};

// The "/d:" names the setup and the loader write and the player reads, by the
// setup's device number 1 to 8; several cards share a name, since the player
// drives them alike.
inline constexpr std::array<SoundDeviceName, 8> kSoundDevices = {{
    {1, "DMA-SB-Stereo", SoundDevice::kStereo},
    {2, "DMA-SB-Mono", SoundDevice::kMono},
    {3, "DMA-SB-Stereo", SoundDevice::kStereo},
    {4, "DMA-SB-Mono", SoundDevice::kMono},
    {5, "DMA-SB-Mono", SoundDevice::kMono},
    {6, "GUS", SoundDevice::kGus},
    {7, "DMA-SB-Mono", SoundDevice::kMono},
    {8, "Silence", SoundDevice::kSilence},
}};

}  // namespace kalvero::player
