#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"
#include "platform/program.h"
#include "tests/support/temp_dir.h"

namespace kalvero::test {

// A key of the PC keyboard by its set 1 make code.
struct Key {
  uint8_t scanCode = 0;
  bool extended = false;
};
inline constexpr Key kDown{0x50, true};
inline constexpr Key kUp{0x48, true};
inline constexpr Key kEnter{0x1C, false};
inline constexpr Key kEscape{0x01, false};
inline constexpr Key kSpace{0x39, false};

// A stand-in for KALVERO.DVT that records how it was started and runs what a
// test gives it on each start (the start count from 1).
class RecordingPlayer : public Program {
 public:
  static inline std::vector<std::string> tails;
  static inline std::function<void(Machine&, int start)> onStart;
  void Main(Machine& pc, std::string_view tail) override {
    tails.emplace_back(tail);
    if (onStart) onStart(pc, static_cast<int>(tails.size()));
  }
};

// A stand-in for KALVERO.000 that ends as a test says.
class FixedSetup : public Program {
 public:
  static inline std::function<void(Machine&)> body;
  void Main(Machine& pc, std::string_view) override {
    if (body) body(pc);
  }
};

// A virtual PC with a show directory and a drive C of its own (removed
// afterwards), standard output captured, and a program registry the test fills.
class TestShow {
 public:
  TestShow();
  ~TestShow();
  TestShow(const TestShow&) = delete;
  TestShow& operator=(const TestShow&) = delete;

  // Registers a program and writes its file into the show directory.
  void AddProgram(std::string id, std::string fileName, ProgramFactory make);
  // The loader, the real setup and the recording player.
  void AddShowPrograms();

  void WriteShowFile(const std::string& name, std::string_view bytes) const;
  void WriteDriveCFile(const std::string& name, std::string_view bytes) const;
  std::optional<std::string> ReadShowFile(const std::string& name) const;
  std::optional<std::string> ReadDriveCFile(const std::string& name) const;
  void MakeShowDirReadOnly() const;
  void MakeDriveCReadOnly() const;

  // Taps the keys one after another from `first` on.
  void PressKeys(std::initializer_list<Key> keys, VirtualTime first = 100 * kMillisecond,
                 VirtualTime spacing = 300 * kMillisecond);

  // Runs a program file of the show directory; its completion value (type in
  // the high byte) or, when it could not start, the DOS error with bit 16 set.
  uint32_t Run(std::string_view fileName, std::string_view tail = {});

  // The mode byte of the BIOS data area.
  uint8_t VideoMode();
  // Mode 3 with the loader's image at the top and the cursor at row 6, column 0.
  bool EndScreenShown();

  Machine pc;
  ProgramRegistry registry;
  std::string output;
  std::filesystem::path showDir;
  std::filesystem::path driveC;

 private:
  testing::TempDir root_{"kalvero-show"};
};

// The option file as the setup writes it and the loader completes it.
std::string OptionFileText(const std::vector<std::string>& soundSection, bool withSequence);

}  // namespace kalvero::test
