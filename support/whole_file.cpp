#include "support/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace kalvero::files {
namespace {

std::string Failure(const std::filesystem::path& path, int error) {
  return "cannot write " + path.string() + ": " + std::strerror(error);
}

// The permissions a plain create would give: the old file's, or 0666 less
// the umask.
mode_t ModeFor(const std::filesystem::path& path) {
  struct stat existing {};
  if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
    return existing.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

WholeFile::WholeFile(std::filesystem::path path) : path_(std::move(path)) {}

WholeFile::~WholeFile() {
  if (file_) std::fclose(file_);
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

FILE* WholeFile::Open(std::string* error) {
  struct stat info {};
  if (::lstat(path_.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    std::error_code ec;
    std::filesystem::path target = std::filesystem::weakly_canonical(path_, ec);
    if (!ec) path_ = std::move(target);
  }
  if (::stat(path_.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
    direct_ = true;
    file_ = std::fopen(path_.c_str(), "wbe");
    if (!file_) *error = Failure(path_, errno);
    return file_;
  }
  const std::filesystem::path dir = path_.has_parent_path() ? path_.parent_path() : ".";
  std::string pattern = (dir / ("." + path_.filename().string() + ".partial-XXXXXX")).string();
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    *error = Failure(path_, errno);
    return nullptr;
  }
  temporary_ = pattern;
  ::fchmod(fd, ModeFor(path_));
  file_ = ::fdopen(fd, "wb");
  if (!file_) {
    *error = Failure(path_, errno);
    ::close(fd);
  }
  return file_;
}

bool WholeFile::Commit(std::string* error) {
  if (!file_) {
    *error = "cannot write " + path_.string();
    return false;
  }
  errno = 0;
  bool ok =
      std::fflush(file_) == 0 && !std::ferror(file_) && (direct_ || ::fsync(::fileno(file_)) == 0);
  int failure = errno;
  if (std::fclose(file_) != 0 && ok) {
    ok = false;
    failure = errno;
  }
  file_ = nullptr;
  if (direct_) {
    if (!ok) *error = failure ? Failure(path_, failure) : "cannot write " + path_.string();
    return ok;
  }
  if (ok && ::rename(temporary_.c_str(), path_.c_str()) != 0) {
    ok = false;
    failure = errno;
  }
  if (!ok) {
    *error = failure ? Failure(path_, failure) : "cannot write " + path_.string();
    return false;
  }
  temporary_.clear();
  return true;
}

bool WriteWholeFile(const std::filesystem::path& path, std::string_view bytes, std::string* error) {
  WholeFile file(path);
  FILE* out = file.Open(error);
  if (!out) return false;
  if (std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
    *error = Failure(path, errno);
    return false;
  }
  return file.Commit(error);
}

}  // namespace kalvero::files
