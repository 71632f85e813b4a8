#pragma once
#include <cstdint>
#include <string_view>

#include "loader/option_file.h"

namespace kalvero {
class Dos;
}

namespace kalvero::setup {

enum class SectionRead : uint8_t {
  kRead,         // the section's lines were all there
  kNotRead,      // no such file, or a line could not be read
  kWrongHeader,  // the first line is not the file's signature
};

// The device of a section whose device line has no ";" or a number that is
// no device.
inline constexpr uint16_t kNoDeviceNamed = 0;

// Reads the sound section of one option file into `section`, which keeps
// its values for what the file does not give.
SectionRead ReadSoundSection(Dos& dos, std::string_view fileName, loader::SoundSection& section);

// The option file of the current directory can be written (opened for
// writing, which changes nothing).
bool CanWriteOptionFile(Dos& dos);

enum class SectionWritten : uint8_t { kCurrentDirectory, kDriveC, kNowhere };

// Writes the option file from scratch in the current directory, or on drive C
// when any step of that fails.
SectionWritten WriteOptionFile(Dos& dos, const loader::SoundSection& section);

}  // namespace kalvero::setup
