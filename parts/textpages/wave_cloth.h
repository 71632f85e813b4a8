#pragma once
#include <array>
#include <cstdint>

namespace kalvero {
class Machine;
}

namespace kalvero::runtime {
class ModeX;
class PlayerLink;
}  // namespace kalvero::runtime

namespace kalvero::parts::textpages {

inline constexpr int kClothColumns = 18;
inline constexpr int kClothRows = 6;
inline constexpr int kMusicChannels = 4;
inline constexpr uint8_t kTopClothColour = 157;

// The cloth under the band: 18 x 6 points that wave with two sines of the
// wave table and jump up where a note starts on one of the four channels.
class WaveCloth {
 public:
  // WaveAmplitude sin(4 pi i / 255), rounded to the nearest, halves away from zero.
  void BuildWaveTable();
  void BuildGrid();
  // A new note on channel c lifts the point in the channel's column of row c
  // by 8; without one it sinks back a pixel a frame down to 5 below its place.
  void ApplyNoteBumps(Machine& pc, runtime::PlayerLink& link);
  // 170 triangles, column after column, each column bottom row first; the
  // row of cells q in colour 157 - q.
  void DrawCloth(runtime::ModeX& modex, uint16_t drawPage) const;

  uint8_t WaveAmplitude = 10;
  std::array<int16_t, 256> WaveTable{};
  uint8_t GridPhase = 155;
  uint16_t WavePhase = 0;
  std::array<std::array<int16_t, kClothRows>, kClothColumns> GridX{};
  std::array<std::array<int16_t, kClothRows>, kClothColumns> GridY{};
  // Channels 1..4; entry 0 is not used.
  std::array<uint16_t, kMusicChannels + 1> BumpColumn{};
  std::array<int8_t, kMusicChannels + 1> BumpHeight{};
};

}  // namespace kalvero::parts::textpages
