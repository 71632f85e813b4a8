#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "platform/program.h"

namespace kalvero::host {

// KALVERO.EXE is the loader and the data container in one file: a file of
// any other size, or without the loader, is not the show's (said on
// standard error).
bool CheckShowContainer(const std::filesystem::path& file, const ProgramInfo& loader);

// One run at a time in each directory the programs write (the show
// directory and drive C): two at once would both append the show sequence to
// one option file.  The locks go with the process.
class RunLock {
 public:
  struct Place {
    std::filesystem::path dir;
    std::string what;  // "the show directory", "drive C"
  };

  RunLock() = default;
  ~RunLock();
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

  // False when another run holds one of them, said on standard error with
  // the other run's pid and command where the system tells them.  A
  // directory that cannot be locked at all (a file system without locks) is
  // run on unlocked.
  bool Take(const std::vector<Place>& places);

 private:
  std::vector<int> fds_;
};

// The fallback drive C lies in the temporary folder, which every user may
// write: a directory there is used only if it is ours, no link, and closed to
// everyone else (said on standard error when it is not).
bool MakePrivateDirectory(const std::filesystem::path& dir);

}  // namespace kalvero::host
