#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalvero {
class Dos;
}

namespace kalvero::loader {

// The player option file: the sound section the setup writes, the show
// sequence the loader appends, and the setup's reading of it.
inline constexpr std::string_view kOptionFileName = "KALVERO.CFG";
inline constexpr std::string_view kDriveCOptionFileName = "C:\\KALVERO.CFG";
inline constexpr std::string_view kLineEnd = "\r\n";
inline constexpr std::string_view kHeaderLine = ";Quintavarelle sound configuration file";
inline constexpr std::string_view kDevicePrefix = "/d:";
inline constexpr std::string_view kIrqPrefix = "/irq:";
inline constexpr std::string_view kPortPrefix = "/port:";
inline constexpr std::string_view kDmaPrefix = "/dma:";
inline constexpr std::string_view kFrequencyPrefix = "/f:";
inline constexpr std::string_view kVolumeLine = "/v:255";
inline constexpr size_t kMaxLineLength = 255;

inline constexpr uint16_t kFirstDevice = 1;
inline constexpr uint16_t kGravisUltrasound = 6;
inline constexpr uint16_t kNoSound = 8;
inline constexpr uint16_t kLastDevice = 8;

// The show's order: its effect parts as the loader hands them to the player,
// each with the module of KALVERO.EXE that starts with it (0: the music goes
// on).  Whatever lists the show's parts in order reads this table.
struct ShowStep {
  std::string_view fileName;  // "KALVERO.001"
  uint32_t moduleOffset = 0;
};
inline constexpr std::string_view kModuleFileName = "kalvero.exe";
inline constexpr auto kShowOrder = std::to_array<ShowStep>({
    {"KALVERO.001", 5040},
    {"KALVERO.002", 123050},
    {"KALVERO.003"},
    {"KALVERO.004"},
    {"KALVERO.005"},
    {"KALVERO.006"},
    {"KALVERO.007"},
    {"KALVERO.008", 227566},
});

// The sequence lines appended after the sound section's empty line, trailing
// blanks and all: "/loop", one line a step, "/ ".
std::vector<std::string> ShowSequenceLines();

struct SoundSection {
  uint16_t device = kNoSound;
  uint16_t irq = 0;
  uint16_t port = 0;
  uint16_t dma = 0;
  uint16_t frequency = 0;
};

bool IsDevice(uint16_t device);
// Only the devices the player drives by DMA take "/dma:" and "/f:" lines.
bool DeviceHasDmaAndFrequency(uint16_t device);
// The name after "/d:"; device must be 1 to 8.
std::string_view DeviceName(uint16_t device);

// The sound section's lines, without line ends, the empty last line included.
std::vector<std::string> SoundSectionLines(const SoundSection& section);

// One line and its CR LF; false when DOS refuses it or the disk is full.
bool WriteOptionLine(Dos& dos, uint16_t handle, std::string_view line);

// An unsigned decimal field: anything but 1 to 5 digits that fit 16 bits reads as 0.
uint16_t ReadNumber(std::string_view field);
// The number after `prefix`; 0 when the line does not start with it.
uint16_t NumberAfter(std::string_view line, std::string_view prefix);
// The number after the first ";" at or after the fourth character; nothing
// when the line has no such ";".
std::optional<uint16_t> DeviceNumber(std::string_view line);

}  // namespace kalvero::loader
