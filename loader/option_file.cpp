#include "loader/option_file.h"

#include <algorithm>

#include "platform/dos.h"
#include "platform/player/sound_devices.h"
#include "support/ascii.h"

namespace kalvero::loader {

namespace {
constexpr size_t kDeviceSearchStart = 3;  // the fourth character
// The sequence's first line, then its steps: a module at the third column,
// the program at the 27th.
constexpr std::string_view kLoopLine = "/loop                         ";
constexpr size_t kProgramColumn = 26;
}  // namespace

std::vector<std::string> ShowSequenceLines() {
  std::vector<std::string> lines;
  lines.emplace_back(kLoopLine);
  for (const ShowStep& step : kShowOrder) {
    std::string line = lines.size() == 1 ? "  " : "/ ";
    if (step.moduleOffset != 0) {
      line += std::string(kModuleFileName) + " /off:" + std::to_string(step.moduleOffset) + " ";
    }
    line.resize(std::max(line.size(), kProgramColumn), ' ');
    line += "/sh:" + ascii::Lower(step.fileName);
    lines.push_back(std::move(line));
  }
  lines.emplace_back("/ ");
  return lines;
}

bool IsDevice(uint16_t device) {
  return device >= kFirstDevice && device <= kLastDevice;
}

bool DeviceHasDmaAndFrequency(uint16_t device) {
  return IsDevice(device) && device != kGravisUltrasound && device != kNoSound;
}

std::string_view DeviceName(uint16_t device) {
  // Device 1 is entry 0; device 0 would become a huge index, on which at() throws.
  return player::kSoundDevices.at(device - kFirstDevice).name;
}

std::vector<std::string> SoundSectionLines(const SoundSection& section) {
  std::vector<std::string> lines;
  lines.emplace_back(kHeaderLine);
  // The number after the semicolon is what DeviceNumber reads back; the name is not parsed.
  lines.push_back(std::string(kDevicePrefix) + std::string(DeviceName(section.device)) + "  ;" +
                  std::to_string(section.device));
  lines.push_back(std::string(kIrqPrefix) + std::to_string(section.irq));
  lines.push_back(std::string(kPortPrefix) + std::to_string(section.port));
  if (DeviceHasDmaAndFrequency(section.device)) {
    lines.push_back(std::string(kDmaPrefix) + std::to_string(section.dma));
    lines.push_back(std::string(kFrequencyPrefix) + std::to_string(section.frequency));
  }
  lines.emplace_back(kVolumeLine);
  lines.emplace_back();
  return lines;
}

bool WriteOptionLine(Dos& dos, uint16_t handle, std::string_view line) {
  std::string text(line);
  text += kLineEnd;
  const auto written =
      dos.WriteHost(handle, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  // A short count is a full disk.
  return written.ok() && written.value == text.size();
}

uint16_t ReadNumber(std::string_view field) {
  // Five digits at most keep the sum within 32 bits: 65535 is returned as it is, 65536 gives 0. A
  // caller cannot tell a bad field from a real 0.
  if (field.empty() || field.size() > 5) return 0;
  if (!std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return 0;
  }
  uint32_t value = 0;
  for (char c : field) value = value * 10 + static_cast<uint32_t>(c - '0');
  return value > 0xFFFF ? 0 : static_cast<uint16_t>(value);
}

uint16_t NumberAfter(std::string_view line, std::string_view prefix) {
  if (!line.starts_with(prefix)) return 0;
  return ReadNumber(line.substr(prefix.size()));
}

std::optional<uint16_t> DeviceNumber(std::string_view line) {
  if (line.size() <= kDeviceSearchStart) return std::nullopt;
  // Starting at index 3 skips the header line's leading semicolon, so that line yields nothing.
  const size_t semicolon = line.find(';', kDeviceSearchStart);
  if (semicolon == std::string_view::npos) return std::nullopt;
  // The whole rest of the line must be digits: ";6" gives 6, but "; 6" gives 0, not nullopt.
  return ReadNumber(line.substr(semicolon + 1));
}

}  // namespace kalvero::loader
