#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kalvero::container {

// A program file of the show directory and the built-in program it names.
struct ProgramFileEntry {
  std::string fileName;  // "KALVERO.004"
  std::string id;        // "plasma"
};

// What the build hands the show writer: the blobs the generators made and the
// programs registered so far.
struct ShowInputs {
  std::map<std::string, std::filesystem::path> blobFiles;  // by blob name
  std::vector<ProgramFileEntry> programs;
};

// Reads the inputs list CMake writes: lines "blob <name> <path>" and
// "program <file> <id>".  Throws std::runtime_error naming a bad line.
ShowInputs ReadShowInputs(const std::filesystem::path& listFile);

// The program files of the show directory: the registered programs, checked.
// Throws std::runtime_error for a file registered twice, no loader at
// KALVERO.EXE, or a part of the show's order that no program is registered as.
std::vector<ProgramFileEntry> ShowProgramFiles(const std::vector<ProgramFileEntry>& registered);

// What a program file prints when someone starts it on a real DOS.
std::string ProgramMessage(const ProgramFileEntry& program);

// KALVERO.EXE: the loader image, then every blob at its offset; blobs not in
// `blobs` get stand-ins.  Throws std::runtime_error naming any blob of the
// wrong size or format.
std::vector<uint8_t> BuildContainer(const std::map<std::string, std::vector<uint8_t>>& blobs,
                                    const std::string& loaderId);

// Writes KALVERO.EXE and the program files into `dir`, creating it if needed.
void WriteShowDirectory(const std::filesystem::path& dir, const ShowInputs& inputs);

}  // namespace kalvero::container
