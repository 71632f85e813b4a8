#pragma once
#include <filesystem>

#include "platform/program.h"

namespace kalvero::host {

// KALVERO.EXE is the loader and the data container in one file: a file of
// any other size, or without the loader, is not the show's (said on
// standard error).
bool CheckShowContainer(const std::filesystem::path& file, const ProgramInfo& loader);

// One run per show directory: two at once would both append the show
// sequence to its option file.  The lock goes with the process.
class ShowDirectoryLock {
 public:
  ShowDirectoryLock() = default;
  ~ShowDirectoryLock();
  ShowDirectoryLock(const ShowDirectoryLock&) = delete;
  ShowDirectoryLock& operator=(const ShowDirectoryLock&) = delete;

  // False when another run holds it.  A directory that cannot be locked at
  // all (a file system without locks) is run on unlocked.
  bool Take(const std::filesystem::path& dir);

 private:
  int fd_ = -1;
};

// The fallback drive C lies in the temporary folder, which every user may
// write: a directory there is used only if it is ours, no link, and closed to
// everyone else (said on standard error when it is not).
bool MakePrivateDirectory(const std::filesystem::path& dir);

}  // namespace kalvero::host
