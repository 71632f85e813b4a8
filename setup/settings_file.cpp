/*
 * Reads and writes the sound section of the option file through DOS handles. Reading goes from
 * ReadSoundSection, which opens the file, through LineReader, which cuts the bytes into lines, to
 * ReadLines, which takes the lines in their fixed order: header, device, interrupt, port, then DMA
 * and frequency for the devices that have them. Writing tries the current directory and then drive
 * C, and the result tells the caller which of them holds the file.
 */
#include "setup/settings_file.h"

#include <array>
#include <optional>
#include <string>

#include "platform/dos.h"

namespace kalvero::setup {

namespace {

constexpr uint8_t kAccessRead = 0;

// Lines of a text file read through a small buffer, as a DOS runtime does.
// A line ends at LF, with the CR before it dropped; past 255 characters the
// rest of the line is skipped.
class LineReader {
 public:
  LineReader(Dos& dos, uint16_t handle) : dos_(dos), handle_(handle) {}

  // Nothing at the end of the file or on a read error.
  std::optional<std::string> ReadLine() {
    std::string line;
    bool any = false;
    for (;;) {
      if (next_ == filled_ && !Fill()) break;
      const char c = static_cast<char>(buffer_[next_++]);
      any = true;
      if (c == '\n') break;
      // One character more than the limit is kept, so that a CR right after a full line can still
      // be recognised: 255 characters and a CR store 256, and dropping the CR leaves 255. Without
      // a CR, the resize below cuts the extra character.
      if (line.size() < loader::kMaxLineLength + 1) line.push_back(c);
    }
    // `any` tells an empty line from the end of the file: a lone LF gives an empty string, no
    // bytes at all give nothing. A last line without LF still counts, but a read error discards
    // what was collected.
    if (failed_ || !any) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > loader::kMaxLineLength) line.resize(loader::kMaxLineLength);
    return line;
  }

 private:
  bool Fill() {
    const auto got = dos_.ReadHost(handle_, buffer_);
    // Never cleared again, so after one error every later ReadLine returns nothing too.
    if (!got.ok()) failed_ = true;
    next_ = 0;
    filled_ = got.ok() ? got.value : 0;
    return filled_ > 0;
  }

  Dos& dos_;
  uint16_t handle_;
  std::array<uint8_t, 128> buffer_{};
  size_t next_ = 0;
  size_t filled_ = 0;
  bool failed_ = false;
};

// Fills device, interrupt and port before it knows whether the DMA and frequency lines exist, so
// `section` may be half changed when the result is kNotRead.
SectionRead ReadLines(LineReader& reader, loader::SoundSection& section) {
  const auto header = reader.ReadLine();
  if (!header) return SectionRead::kNotRead;
  if (*header != loader::kHeaderLine) return SectionRead::kWrongHeader;
  const auto deviceLine = reader.ReadLine();
  const auto irqLine = reader.ReadLine();
  const auto portLine = reader.ReadLine();
  if (!deviceLine || !irqLine || !portLine) return SectionRead::kNotRead;
  const auto device = loader::DeviceNumber(*deviceLine);
  section.device = device && loader::IsDevice(*device) ? *device : kNoDeviceNamed;
  section.irq = loader::NumberAfter(*irqLine, loader::kIrqPrefix);
  section.port = loader::NumberAfter(*portLine, loader::kPortPrefix);
  // A line that names no device is read as a NO SOUND line: no DMA or
  // frequency line follows.
  if (section.device == loader::kGravisUltrasound || section.device == loader::kNoSound ||
      section.device == kNoDeviceNamed) {
    return SectionRead::kRead;
  }
  const auto dmaLine = reader.ReadLine();
  const auto frequencyLine = reader.ReadLine();
  if (!dmaLine || !frequencyLine) return SectionRead::kNotRead;
  section.dma = loader::NumberAfter(*dmaLine, loader::kDmaPrefix);
  section.frequency = loader::NumberAfter(*frequencyLine, loader::kFrequencyPrefix);
  return SectionRead::kRead;
}

bool WriteTo(Dos& dos, std::string_view fileName, const loader::SoundSection& section) {
  const auto created = dos.Create(fileName);
  if (!created.ok()) return false;
  bool written = true;
  for (const std::string& line : loader::SoundSectionLines(section)) {
    if (!loader::WriteOptionLine(dos, created.value, line)) {
      written = false;
      break;
    }
  }
  // The file is closed even after a failed line, to release the handle, and an error on closing
  // counts as a failed write.
  const uint16_t closeError = dos.Close(created.value);
  return written && closeError == dos_error::kNone;
}

}  // namespace

SectionRead ReadSoundSection(Dos& dos, std::string_view fileName, loader::SoundSection& section) {
  const auto opened = dos.Open(fileName, kAccessRead);
  if (!opened.ok()) return SectionRead::kNotRead;
  LineReader reader(dos, opened.value);
  // ReadLines works on a copy, so a file that breaks off leaves the caller's section as it was.
  // The copy starts from the caller's values because a Gravis or NO SOUND file gives no DMA or
  // frequency.
  loader::SoundSection read = section;
  const SectionRead result = ReadLines(reader, read);
  dos.Close(opened.value);
  if (result == SectionRead::kRead) section = read;
  return result;
}

bool CanWriteOptionFile(Dos& dos) {
  constexpr uint8_t kAccessWrite = 1;
  const auto opened = dos.Open(loader::kOptionFileName, kAccessWrite);
  if (!opened.ok()) return false;
  dos.Close(opened.value);
  return true;
}

SectionWritten WriteOptionFile(Dos& dos, const loader::SoundSection& section) {
  if (WriteTo(dos, loader::kOptionFileName, section)) return SectionWritten::kCurrentDirectory;
  if (WriteTo(dos, loader::kDriveCOptionFileName, section)) return SectionWritten::kDriveC;
  return SectionWritten::kNowhere;
}

}  // namespace kalvero::setup
