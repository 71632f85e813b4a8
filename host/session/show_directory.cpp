#include "host/session/show_directory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "container/layout.h"
#include "support/report.h"

namespace kalvero::host {

bool CheckShowContainer(const std::filesystem::path& file, const ProgramInfo& loader) {
  const std::string expected = std::to_string(container::kContainerSize);
  struct stat info {};
  if (::lstat(file.c_str(), &info) != 0) {
    Report("cannot read " + file.string() + ": " + std::strerror(errno));
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    const char* what = S_ISLNK(info.st_mode)   ? "a link"
                       : S_ISDIR(info.st_mode) ? "a directory"
                                               : "not a plain file";
    Report(file.string() + " is " + what + "; the show's container is a plain file of " + expected +
           " bytes");
    return false;
  }
  if (info.st_size != static_cast<off_t>(container::kContainerSize)) {
    Report(file.string() + " is " + std::to_string(info.st_size) +
           " bytes; the show's container is " + expected);
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> head(kProgramTagWindow);
  in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
  if (!in && !in.eof()) {
    Report("cannot read " + file.string());
    return false;
  }
  head.resize(static_cast<size_t>(in.gcount()));
  if (FindProgramTag(head) != loader.id) {
    Report(file.string() + " is not the show's container: it does not hold the show loader");
    return false;
  }
  return true;
}

ShowDirectoryLock::~ShowDirectoryLock() {
  if (fd_ >= 0) ::close(fd_);
}

bool ShowDirectoryLock::Take(const std::filesystem::path& dir) {
  fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return true;
  return ::flock(fd_, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

bool MakePrivateDirectory(const std::filesystem::path& dir) {
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    Report("cannot create the drive C directory " + dir.string() + ": " + std::strerror(errno));
    return false;
  }
  struct stat info {};
  std::string why;
  if (::lstat(dir.c_str(), &info) != 0) {
    why = std::strerror(errno);
  } else if (S_ISLNK(info.st_mode)) {
    why = "it is a link";
  } else if (!S_ISDIR(info.st_mode)) {
    why = "it is not a directory";
  } else if (info.st_uid != ::geteuid()) {
    why = "it belongs to another user (uid " + std::to_string(info.st_uid) + ")";
  } else if ((info.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    why = std::string("others may use it (mode ") + mode + ")";
  }
  if (why.empty()) return true;
  Report("refusing " + dir.string() + " as drive C: " + why +
         "; set HOME or XDG_STATE_HOME, or give --drive-c");
  return false;
}

}  // namespace kalvero::host
