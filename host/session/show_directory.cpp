#include "host/session/show_directory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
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

namespace {

// Who holds the lock on a file, from /proc/locks: "pid N: command", or
// nothing when the system does not say.
std::string LockHolder(const struct stat& locked) {
  std::ifstream locks("/proc/locks");
  char device[32];
  std::snprintf(device, sizeof device, "%02x:%02x:", major(locked.st_dev), minor(locked.st_dev));
  const std::string inode = std::string(device) + std::to_string(locked.st_ino);
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, kind, advisory, access, pid, file;
    fields >> number >> kind;
    if (kind == "->") continue;  // one waiting for the lock, not holding it
    fields >> advisory >> access >> pid >> file;
    if (kind != "FLOCK" || file != inode || pid.empty() || pid == "0") continue;
    std::ifstream cmdline("/proc/" + pid + "/cmdline", std::ios::binary);
    std::string command((std::istreambuf_iterator<char>(cmdline)),
                        std::istreambuf_iterator<char>());
    while (!command.empty() && command.back() == '\0') command.pop_back();
    std::replace(command.begin(), command.end(), '\0', ' ');
    return "pid " + pid + (command.empty() ? std::string() : ": " + command);
  }
  return {};
}

}  // namespace

RunLock::~RunLock() {
  for (int fd : fds_) ::close(fd);
}

bool RunLock::Take(const std::vector<Place>& places) {
  std::vector<std::pair<dev_t, ino_t>> taken;
  for (const Place& place : places) {
    const int fd = ::open(place.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0) continue;
    // One directory under two names is locked once: a second lock of ours
    // would wait on the first.
    if (::fstat(fd, &info) != 0 ||
        std::find(taken.begin(), taken.end(), std::make_pair(info.st_dev, info.st_ino)) !=
            taken.end()) {
      ::close(fd);
      continue;
    }
    fds_.push_back(fd);
    taken.emplace_back(info.st_dev, info.st_ino);
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) continue;
    const std::string holder = LockHolder(info);
    Report("another run" + (holder.empty() ? std::string() : " (" + holder + ")") + " is using " +
           place.what + " " + place.dir.string() + "; one run at a time");
    return false;
  }
  return true;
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
