#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_errors.h"

namespace kalvero {

// The DOS file services, confined to two host directories: the show directory
// (the current directory, drive D:, also reached as "\NAME") and drive C's root.
// Names are case-insensitive 8.3 names directly in those roots; anything that
// would leave them (other drives, subdirectories, "..", links) is refused and
// never touches the host.
//
// A file a program writes reaches the host whole: its writes go to a hidden
// temporary file beside it, which replaces the file when the last handle on
// it closes (at the program's end and at power-off too). A run killed before
// then, or a write a full disk cut short, leaves the old file as it was.
// The programs see DOS all the same: reads after writes, seeks and sizes,
// through any handle on the file.
class DosFileSystem {
 public:
  static constexpr uint16_t kFirstFileHandle = 5;  // 0-4 are the standard devices
  static constexpr int kMaxOpenFiles = 32;

  DosFileSystem(std::filesystem::path showDir, std::filesystem::path driveC);
  ~DosFileSystem();  // closes the host files still open
  DosFileSystem(const DosFileSystem&) = delete;
  DosFileSystem& operator=(const DosFileSystem&) = delete;

  // Where a DOS name lands on the host, or the DOS error that refuses it.
  // An existing file is found case-insensitively; a new one gets the upper-case name.
  DosResult<std::filesystem::path> Resolve(std::string_view dosName) const;
  // The name is that of a directory in a root (refused as access denied).
  bool NamesDirectory(std::string_view dosName) const;

  // Access modes 0 read, 1 write, 2 read/write (low 3 bits of AL).
  DosResult<uint16_t> Open(std::string_view dosName, uint8_t accessMode, int owner);
  // Creates or truncates, opened for read/write.
  DosResult<uint16_t> Create(std::string_view dosName, int owner);
  DosResult<uint16_t> Read(uint16_t handle, std::span<uint8_t> out);
  DosResult<uint16_t> Write(uint16_t handle, std::span<const uint8_t> data);
  // whence 0 start, 1 current, 2 end; returns the new position.
  DosResult<uint32_t> Seek(uint16_t handle, int32_t offset, uint8_t whence);
  uint16_t Close(uint16_t handle);
  // Closes every file a program left open.
  void CloseAllOf(int owner);
  int openCount() const;

  // Called before each write of a program's data reaches the host, so that a
  // test can stop the process or fail a write at a known point: a non-zero
  // result fails that write as the errno it names would.
  using WriteFault = std::function<int()>;
  void SetWriteFault(WriteFault fault) { writeFault_ = std::move(fault); }

  // Whether a host file name is one of the temporary files.
  static bool IsTemporaryName(std::string_view hostName);

  const std::filesystem::path& showDir() const { return showDir_; }
  const std::filesystem::path& driveC() const { return driveC_; }

 private:
  // A file being written, shared by every handle open on it.
  struct Pending {
    std::filesystem::path target;
    std::filesystem::path temporary;
    bool lost = false;  // a write failed or fell short: the old file stays
  };
  struct OpenFile {
    int fd = -1;
    int owner = 0;
    uint8_t accessMode = 0;
    bool refuseWrites = false;  // opened for writing where nothing may be written
    std::filesystem::path hostPath;
    std::shared_ptr<Pending> pending;  // set from the first write on
  };
  OpenFile* Find(uint16_t handle);
  std::optional<size_t> FreeSlot() const;
  DosResult<uint16_t> Adopt(OpenFile file);
  std::shared_ptr<Pending> PendingFor(const std::filesystem::path& target) const;
  // Moves every handle on the file to a temporary copy of it; 0 or an errno.
  int BeginWriting(OpenFile& file);
  // Closes the handle; the last one on a written file commits it.
  uint16_t Release(std::optional<OpenFile>& slot);

  std::filesystem::path showDir_;
  std::filesystem::path driveC_;
  std::vector<std::optional<OpenFile>> files_;  // index = handle - kFirstFileHandle
  WriteFault writeFault_;
};

}  // namespace kalvero
