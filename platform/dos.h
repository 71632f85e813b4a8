#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos_errors.h"
#include "platform/dos_files.h"
#include "platform/farptr.h"
#include "platform/ports.h"
#include "platform/program.h"
#include "platform/registers.h"

namespace kalvero {

class Machine;

// Unwinds a program to the exec that started it (Halt, RunError, INT 21h 4Ch).
struct ProgramExit {
  uint8_t code = 0;
  uint8_t type = 0;  // 0 normal, 1 Ctrl-C, 2 critical error, 3 resident
};

// What the last exec saw when its child ended.
struct ExecReport {
  std::string program;
  uint8_t exitCode = 0;
  std::optional<uint16_t> runError;
  std::vector<uint8_t> vectorsLeftHooked;
  uint16_t blocksFreed = 0;
};

// The DOS kernel of the virtual PC: files (DosFileSystem), memory arena with an
// owner per block, environment, time of day, program load and execute.
class Dos {
 public:
  // Conventional memory for allocations: from here up to the VGA window.
  static constexpr uint16_t kArenaStart = 0x0100;
  static constexpr uint16_t kArenaEnd = ports::kVgaSegment;

  explicit Dos(Machine& machine);
  ~Dos();

  // --- Set-up by the host -----------------------------------------------------
  void SetRoots(std::filesystem::path showDir, std::filesystem::path driveC);
  void SetPrograms(const ProgramRegistry* registry) { programs_ = registry; }
  // What DOS keeps of the variables at most: each string and its NUL, and the
  // NUL that ends the block.
  static constexpr size_t kMaxEnvironment = 32768;
  static size_t EnvironmentSize(const std::vector<std::string>& variables);
  // The master environment that every program gets a copy of ("NAME=VALUE").
  void SetEnvironment(std::vector<std::string> variables) { environment_ = std::move(variables); }
  const std::vector<std::string>& environment() const { return environment_; }
  // Where handle 1 and 2 writes go (standard output of the virtual PC).
  void SetStdout(std::function<void(std::string_view)> sink) { stdout_ = std::move(sink); }

  // --- Files -------------------------------------------------------------------
  DosFileSystem& files() { return *files_; }
  DosResult<uint16_t> Open(std::string_view name, uint8_t accessMode);
  DosResult<uint16_t> Create(std::string_view name);
  DosResult<uint16_t> Read(uint16_t handle, FarPtr buffer, uint16_t count);
  DosResult<uint16_t> Write(uint16_t handle, FarPtr buffer, uint16_t count);
  DosResult<uint16_t> ReadHost(uint16_t handle, std::span<uint8_t> out);
  DosResult<uint16_t> WriteHost(uint16_t handle, std::span<const uint8_t> data);
  DosResult<uint32_t> Seek(uint16_t handle, int32_t offset, uint8_t whence);
  uint16_t Close(uint16_t handle);
  // Text to standard output (handle 1).
  void WriteStdout(std::string_view text);

  // --- Memory ------------------------------------------------------------------
  // Segment of a new block owned by the running program; on error 8, value is
  // the largest block available.
  DosResult<uint16_t> Allocate(uint16_t paragraphs);
  uint16_t Free(uint16_t segment);
  DosResult<uint16_t> Resize(uint16_t segment, uint16_t paragraphs);
  uint16_t LargestFreeBlock() const;
  uint16_t FreeParagraphs() const;
  int BlockCount() const { return static_cast<int>(blocks_.size()); }

  // --- Environment and time ----------------------------------------------------
  // Reads the running program's environment block.
  std::optional<std::string> GetEnv(std::string_view name) const;
  struct Time {
    uint8_t hour, minute, second, hundredths;
  };
  // 2Ch: the start time plus the BIOS ticks counted since (at 65536 / 1193180 s
  // each), so the clock stands still while nothing runs the BIOS timer handler.
  // A midnight flag the BIOS set is taken (and cleared) as one more day of ticks.
  Time GetTime();

  // --- Programs ----------------------------------------------------------------
  // Load and execute (4Bh/00h): runs the program the file names and waits for
  // it.  Returns the DOS error of the start (0 when the program ran).
  uint16_t Exec(std::string_view name, std::string_view commandTail);
  // Runs a program from the registry directly, as if its file had been started.
  uint16_t ExecProgram(const ProgramInfo& info, std::string_view commandTail);
  // Why the last Exec could not start its program, after the DOS error's own
  // words: "invalid format (DOS error 11): the file is not a program".
  const std::string& lastExecFailure() const { return lastExecFailure_; }
  // The same for `error` when it is the last Exec's, else the error's words.
  std::string ExecFailureText(uint16_t error) const;
  // 4Dh: termination type in AH, exit code in AL.
  uint16_t ReturnCode() const { return returnCode_; }
  const ExecReport& lastReport() const { return lastReport_; }
  [[noreturn]] void Halt(uint8_t code);
  // Ends the program as its runtime does for run-time error `code`: the message
  // "Runtime error N" on standard output, exit code N & FFh.
  [[noreturn]] void RunError(uint16_t code);
  int currentOwner() const { return current_ ? current_->pid : 0; }
  std::string currentProgramName() const { return current_ ? current_->name : std::string(); }
  uint16_t currentPsp() const { return current_ ? current_->psp : 0; }

  // INT 21h.
  void Int21(Registers& regs);

 private:
  struct Block {
    uint16_t paragraphs;
    int owner;
  };
  struct Process {
    int pid;
    std::string name;
    uint16_t psp;
    uint16_t environment;
  };
  // The disk time of one file call or program load that moves `bytes`;
  // only a running program waits for the disk.
  void DiskTime(size_t bytes, bool mayStop = true);
  DosResult<uint16_t> AllocateFor(uint16_t paragraphs, int owner);
  uint16_t FreeAllOf(int owner);
  std::string ReadAsciiz(FarPtr p) const;
  uint16_t ExecFailed(uint16_t error, std::string_view why = {});

  Machine& machine_;
  std::unique_ptr<DosFileSystem> files_;
  const ProgramRegistry* programs_ = nullptr;
  std::vector<std::string> environment_;
  std::function<void(std::string_view)> stdout_;
  std::map<uint16_t, Block> blocks_;  // by segment
  std::deque<Process> running_;
  const Process* current_ = nullptr;
  int nextPid_ = 1;
  uint16_t returnCode_ = 0;
  uint32_t days_ = 0;  // midnight flags taken by GetTime
  ExecReport lastReport_;
  std::string lastExecFailure_;
  uint16_t lastExecError_ = 0;
  std::optional<uint16_t> pendingRunError_;
};

}  // namespace kalvero
