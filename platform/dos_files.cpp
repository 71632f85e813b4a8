#include "platform/dos_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "support/ascii.h"

namespace kalvero {
namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxTransfer = 0xFFFF;  // CX is 16 bits
constexpr uint8_t kAccessRead = 0;
constexpr uint8_t kAccessWrite = 1;
constexpr uint8_t kAccessReadWrite = 2;

struct Location {
  fs::path dir;
  fs::path file;
  uint16_t error = dos_error::kNone;
};

uint16_t DosErrorFromErrno(int error) {
  switch (error) {
    case ENOENT:
      return dos_error::kFileNotFound;
    case ENOTDIR:
      return dos_error::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return dos_error::kTooManyOpenFiles;
    default:
      return dos_error::kAccessDenied;  // EACCES, EPERM, EROFS, ELOOP (a link), EISDIR, ...
  }
}

// Disk full: DOS reports it as a short write, not as an error.
bool IsDiskFull(int error) {
  return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

bool IsNameCharacter(char c) {
  const auto byte = static_cast<unsigned char>(c);
  // Blanks, control codes and anything outside printable ASCII are refused; so
  // are the characters DOS reserves for paths, devices and wildcards.
  if (byte <= 0x20 || byte >= 0x7F) return false;
  constexpr std::string_view kReserved = "\"*+,./:;<=>?[\\]|";
  return kReserved.find(c) == std::string_view::npos;
}

// The upper-case 8.3 form of one name, or nothing when DOS could not hold it.
// "NAME." is the same file as "NAME", as on DOS.
std::optional<std::string> CanonicalFileName(std::string_view name) {
  const size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || extension.size() > 3) return std::nullopt;
  if (!std::all_of(base.begin(), base.end(), IsNameCharacter) ||
      !std::all_of(extension.begin(), extension.end(), IsNameCharacter)) {
    return std::nullopt;
  }
  std::string canonical = ascii::Upper(base);
  if (!extension.empty()) canonical += "." + ascii::Upper(extension);
  return canonical;
}

bool HasWriteBits(mode_t mode) {
  return (mode & 0222) != 0;
}

// Write permission as the file's and directory's bits say. access(2) is no use:
// as root it answers yes even for a file nobody may write.
bool DirectoryWritable(const fs::path& dir) {
  struct stat info {};
  return ::stat(dir.c_str(), &info) == 0 && HasWriteBits(info.st_mode);
}

// Maps a DOS name into one of the two roots. Only a plain name directly in a
// root is accepted; the root's existing entries are matched case-insensitively.
Location Locate(const fs::path& showDir, const fs::path& driveC, std::string_view dosName,
                uint16_t badNameError) {
  std::string text(dosName);
  std::replace(text.begin(), text.end(), '/', '\\');
  std::string_view rest = text;

  const fs::path* root = &showDir;  // D:, the current drive
  if (rest.size() >= 2 && rest[1] == ':') {
    const char drive = ascii::Upper(rest[0]);
    if (drive == 'C') {
      root = &driveC;
    } else if (drive != 'D') {
      return {{}, {}, dos_error::kInvalidDrive};
    }
    rest.remove_prefix(2);
  }
  // Each drive's current directory is its root, so "\NAME" and "NAME" agree.
  if (!rest.empty() && rest.front() == '\\') rest.remove_prefix(1);
  if (rest.find('\\') != std::string_view::npos) return {{}, {}, dos_error::kPathNotFound};

  const std::optional<std::string> name = CanonicalFileName(rest);
  if (!name) return {{}, {}, badNameError};

  std::error_code ec;
  fs::directory_iterator entries(*root, ec);
  if (ec) return {{}, {}, dos_error::kPathNotFound};
  // Of several spellings the smallest host name wins (the upper-case one, when
  // present), so the choice does not depend on the directory's order.
  std::optional<std::string> match;
  for (const fs::directory_entry& entry : entries) {
    std::string hostName = entry.path().filename().string();
    if (ascii::Upper(hostName) == *name && (!match || hostName < *match))
      match = std::move(hostName);
  }
  if (!match) return {*root, *root / *name};

  fs::path file = *root / *match;
  const fs::file_status status = fs::symlink_status(file, ec);
  // The entry comes back with the refusal, for the messages that name it.
  if (ec || !fs::is_regular_file(status)) return {*root, std::move(file), dos_error::kAccessDenied};
  return {*root, std::move(file)};
}

// "." + name + ".kalvero-<pid>-<n>": a name no DOS name can match, and the
// pid of the run that made it, so that what a killed run left can be swept.
constexpr std::string_view kTemporaryTag = ".kalvero-";

fs::path TemporaryPath(const fs::path& target) {
  static std::atomic<uint64_t> counter{0};
  return target.parent_path() / ("." + target.filename().string() + std::string(kTemporaryTag) +
                                 std::to_string(::getpid()) + "-" + std::to_string(counter++));
}

// The pid in a temporary file's name, if it is one.
std::optional<pid_t> TemporaryOwner(std::string_view name) {
  if (name.size() < 2 || name.front() != '.') return std::nullopt;
  const size_t tag = name.rfind(kTemporaryTag);
  if (tag == std::string_view::npos || tag < 2) return std::nullopt;
  const std::string_view rest = name.substr(tag + kTemporaryTag.size());
  const size_t dash = rest.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash + 1 == rest.size()) return std::nullopt;
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + dash, pid);
  if (error != std::errc() || end != rest.data() + dash || pid <= 0) return std::nullopt;
  const std::string_view count = rest.substr(dash + 1);
  if (!std::all_of(count.begin(), count.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return pid;
}

// A run killed while writing leaves its temporary files behind; they hold
// nothing anyone will read.
void SweepAbandoned(const fs::path& dir) {
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec)) {
    const std::optional<pid_t> owner = TemporaryOwner(entry.path().filename().string());
    if (!owner || !entry.is_regular_file(ec) || entry.is_symlink(ec)) continue;
    if (::kill(*owner, 0) == 0 || errno != ESRCH) continue;
    ::unlink(entry.path().c_str());
  }
}

// Writes all of `size` bytes; 0 or the errno that stopped it.
int WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

int CopyContent(int from, int to) {
  std::vector<uint8_t> buffer(64 * 1024);
  off_t offset = 0;
  for (;;) {
    const ssize_t n = ::pread(from, buffer.data(), buffer.size(), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    if (const int error = WriteAll(to, buffer.data(), static_cast<size_t>(n))) return error;
    offset += n;
  }
}

void SyncDirectory(const fs::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

DosFileSystem::DosFileSystem(fs::path showDir, fs::path driveC)
    : showDir_(std::move(showDir)), driveC_(std::move(driveC)), files_(kMaxOpenFiles) {
  SweepAbandoned(showDir_);
  if (driveC_ != showDir_) SweepAbandoned(driveC_);
}

DosFileSystem::~DosFileSystem() {
  for (std::optional<OpenFile>& file : files_) Release(file);
}

bool DosFileSystem::IsTemporaryName(std::string_view hostName) {
  return TemporaryOwner(hostName).has_value();
}

DosResult<fs::path> DosFileSystem::Resolve(std::string_view dosName) const {
  Location location = Locate(showDir_, driveC_, dosName, dos_error::kFileNotFound);
  if (location.error != dos_error::kNone) return {{}, location.error};
  return {std::move(location.file)};
}

DosResult<uint16_t> DosFileSystem::Open(std::string_view dosName, uint8_t accessMode, int owner) {
  const auto mode = static_cast<uint8_t>(accessMode & 7);
  if (mode > kAccessReadWrite) return {0, dos_error::kInvalidAccessCode};
  if (!FreeSlot()) return {0, dos_error::kTooManyOpenFiles};
  const Location location = Locate(showDir_, driveC_, dosName, dos_error::kFileNotFound);
  if (location.error != dos_error::kNone) return {0, location.error};

  const int flags = mode == kAccessRead ? O_RDONLY : mode == kAccessWrite ? O_WRONLY : O_RDWR;
  // A file being written is opened on its written content.
  if (std::shared_ptr<Pending> pending = PendingFor(location.file)) {
    const int fd = ::open(pending->temporary.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return {0, DosErrorFromErrno(errno)};
    return Adopt({fd, owner, mode, false, location.file, std::move(pending)});
  }
  int fd = ::open(location.file.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
  // A file we may not write to (an installed show, a read-only mount) opens
  // all the same; a write to it is refused below.
  if (fd < 0 && mode != kAccessRead && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    fd = ::open(location.file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  }
  if (fd < 0) return {0, DosErrorFromErrno(errno)};
  // Checked on the opened file, so a swap after the lookup is caught too.
  struct stat info {};
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  // A read-only file refuses the open, as DOS does for its read-only
  // attribute; a read-only directory, like a CD, grants it and refuses only
  // the writes.
  const bool directoryWritable = DirectoryWritable(location.dir);
  if (!regular || (mode != kAccessRead && directoryWritable && !HasWriteBits(info.st_mode))) {
    ::close(fd);
    return {0, dos_error::kAccessDenied};
  }
  const bool fdWritable = (::fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDONLY;
  const bool refuseWrites = mode != kAccessRead && (!directoryWritable || !fdWritable);
  return Adopt({fd, owner, mode, refuseWrites, location.file, nullptr});
}

DosResult<uint16_t> DosFileSystem::Create(std::string_view dosName, int owner) {
  if (!FreeSlot()) return {0, dos_error::kTooManyOpenFiles};
  // A name DOS could not hold cannot be made: access denied, as for a read-only file.
  const Location location = Locate(showDir_, driveC_, dosName, dos_error::kAccessDenied);
  if (location.error != dos_error::kNone) return {0, location.error};
  if (!DirectoryWritable(location.dir)) return {0, dos_error::kAccessDenied};
  struct stat existing {};
  const bool existed = ::lstat(location.file.c_str(), &existing) == 0;
  if (existed && !HasWriteBits(existing.st_mode)) return {0, dos_error::kAccessDenied};

  // The file is made new beside the old one, which stays until it is closed.
  std::shared_ptr<Pending> pending = PendingFor(location.file);
  if (pending) {
    const int fd = ::open(pending->temporary.c_str(), O_RDWR | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return {0, DosErrorFromErrno(errno)};
    pending->lost = false;
    return Adopt({fd, owner, kAccessReadWrite, false, location.file, std::move(pending)});
  }
  pending = std::make_shared<Pending>(Pending{location.file, TemporaryPath(location.file)});
  const int fd =
      ::open(pending->temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return {0, DosErrorFromErrno(errno)};
  // A file made again keeps its permissions, as a truncated one would.
  if (existed) ::fchmod(fd, existing.st_mode & 07777);
  const DosResult<uint16_t> adopted =
      Adopt({fd, owner, kAccessReadWrite, false, location.file, pending});
  if (!adopted.ok()) ::unlink(pending->temporary.c_str());
  return adopted;
}

DosResult<uint16_t> DosFileSystem::Read(uint16_t handle, std::span<uint8_t> out) {
  const OpenFile* file = Find(handle);
  if (!file) return {0, dos_error::kInvalidHandle};
  if (file->accessMode == kAccessWrite) return {0, dos_error::kAccessDenied};
  const size_t count = std::min(out.size(), kMaxTransfer);
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(file->fd, out.data() + done, count - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n == 0) {
      break;  // end of file: a short read, not an error
    } else if (errno != EINTR) {
      if (done > 0) break;
      return {0, DosErrorFromErrno(errno)};
    }
  }
  return {static_cast<uint16_t>(done)};
}

DosResult<uint16_t> DosFileSystem::Write(uint16_t handle, std::span<const uint8_t> data) {
  OpenFile* file = Find(handle);
  if (!file) return {0, dos_error::kInvalidHandle};
  if (file->accessMode == kAccessRead || file->refuseWrites) return {0, dos_error::kAccessDenied};
  if (!file->pending) {
    if (const int error = BeginWriting(*file)) {
      if (IsDiskFull(error)) return {0};
      return {0, DosErrorFromErrno(error)};
    }
  }
  if (writeFault_) {
    if (const int error = writeFault_()) {
      file->pending->lost = true;
      if (IsDiskFull(error)) return {0};
      return {0, DosErrorFromErrno(error)};
    }
  }
  if (data.empty()) {
    // A write of 0 bytes sets the file's end at the current position.
    const off_t position = ::lseek(file->fd, 0, SEEK_CUR);
    if (position < 0 || ::ftruncate(file->fd, position) != 0) {
      file->pending->lost = true;
      return {0, DosErrorFromErrno(errno)};
    }
    return {0};
  }
  const size_t count = std::min(data.size(), kMaxTransfer);
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(file->fd, data.data() + done, count - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // What the program was told it wrote is not all it meant to write: the
    // file would be a part of itself, so the old one stays.
    file->pending->lost = true;
    if (n == 0 || IsDiskFull(errno) || done > 0) break;
    return {0, DosErrorFromErrno(errno)};
  }
  return {static_cast<uint16_t>(done)};
}

DosResult<uint32_t> DosFileSystem::Seek(uint16_t handle, int32_t offset, uint8_t whence) {
  const OpenFile* file = Find(handle);
  if (!file) return {0, dos_error::kInvalidHandle};
  if (whence > 2) return {0, dos_error::kInvalidFunction};
  int64_t base = 0;
  if (whence == 1) {
    base = ::lseek(file->fd, 0, SEEK_CUR);
  } else if (whence == 2) {
    base = ::lseek(file->fd, 0, SEEK_END);
  }
  if (base < 0) return {0, DosErrorFromErrno(errno)};
  // DOS file positions are 32-bit and wrap: moving before the start lands far
  // beyond the end, where reads return nothing.
  const auto position = static_cast<uint32_t>(base + offset);
  if (::lseek(file->fd, static_cast<off_t>(position), SEEK_SET) < 0)
    return {0, DosErrorFromErrno(errno)};
  return {position};
}

uint16_t DosFileSystem::Close(uint16_t handle) {
  if (!Find(handle)) return dos_error::kInvalidHandle;
  return Release(files_[handle - kFirstFileHandle]);
}

void DosFileSystem::CloseAllOf(int owner) {
  for (std::optional<OpenFile>& file : files_) {
    if (file && file->owner == owner) Release(file);
  }
}

uint16_t DosFileSystem::Release(std::optional<OpenFile>& slot) {
  if (!slot) return dos_error::kNone;
  const int fd = slot->fd;
  std::shared_ptr<Pending> pending = std::move(slot->pending);
  slot.reset();
  const bool last = pending && !std::any_of(files_.begin(), files_.end(),
                                            [&](const std::optional<OpenFile>& other) {
                                              return other && other->pending == pending;
                                            });
  int error = 0;
  // On the disk before it takes the old file's place.
  if (last && !pending->lost && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && !error) error = errno;
  if (!last) return error ? DosErrorFromErrno(error) : dos_error::kNone;
  if (!error && !pending->lost &&
      ::rename(pending->temporary.c_str(), pending->target.c_str()) != 0)
    error = errno;
  if (error || pending->lost) {
    ::unlink(pending->temporary.c_str());
  } else {
    SyncDirectory(pending->target.parent_path());
  }
  // A write that fell short was said to the program then; the close is not
  // another failure.
  return error ? DosErrorFromErrno(error) : dos_error::kNone;
}

std::shared_ptr<DosFileSystem::Pending> DosFileSystem::PendingFor(const fs::path& target) const {
  for (const std::optional<OpenFile>& file : files_) {
    if (file && file->pending && file->pending->target == target) return file->pending;
  }
  return nullptr;
}

int DosFileSystem::BeginWriting(OpenFile& file) {
  auto pending = std::make_shared<Pending>(Pending{file.hostPath, TemporaryPath(file.hostPath)});
  const int copy =
      ::open(pending->temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (copy < 0) return errno;
  // The handle may be write-only: the old content is read through one of our own.
  const int original = ::open(file.hostPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  struct stat info {};
  int error = original >= 0 && ::fstat(original, &info) == 0 ? 0 : errno;
  if (!error && ::fchmod(copy, info.st_mode & 07777) != 0) error = errno;
  if (!error) error = CopyContent(original, copy);
  if (original >= 0) ::close(original);
  ::close(copy);
  // Every handle on the file moves to the copy, at its own position, so all
  // of them see what is written.
  std::vector<std::pair<OpenFile*, int>> moves;
  for (std::optional<OpenFile>& other : files_) {
    if (error) break;
    if (!other || other->pending || other->hostPath != file.hostPath) continue;
    const int access = ::fcntl(other->fd, F_GETFL) & O_ACCMODE;
    const int fd = ::open(pending->temporary.c_str(), access | O_NOFOLLOW | O_CLOEXEC);
    const off_t position = ::lseek(other->fd, 0, SEEK_CUR);
    if (fd < 0 || position < 0 || ::lseek(fd, position, SEEK_SET) < 0) {
      error = fd < 0 || errno == 0 ? EIO : errno;
      if (fd >= 0) ::close(fd);
      break;
    }
    moves.emplace_back(&*other, fd);
  }
  if (error) {
    for (const auto& [other, fd] : moves) ::close(fd);
    ::unlink(pending->temporary.c_str());
    return error;
  }
  for (const auto& [other, fd] : moves) {
    ::close(other->fd);
    other->fd = fd;
    other->pending = pending;
  }
  return 0;
}

bool DosFileSystem::NamesDirectory(std::string_view dosName) const {
  const Location location = Locate(showDir_, driveC_, dosName, dos_error::kFileNotFound);
  std::error_code ec;
  return !location.file.empty() && fs::is_directory(fs::symlink_status(location.file, ec));
}

int DosFileSystem::openCount() const {
  return static_cast<int>(
      std::count_if(files_.begin(), files_.end(),
                    [](const std::optional<OpenFile>& file) { return file.has_value(); }));
}

DosFileSystem::OpenFile* DosFileSystem::Find(uint16_t handle) {
  if (handle < kFirstFileHandle || handle >= kFirstFileHandle + files_.size()) return nullptr;
  std::optional<OpenFile>& file = files_[handle - kFirstFileHandle];
  return file ? &*file : nullptr;
}

std::optional<size_t> DosFileSystem::FreeSlot() const {
  // DOS hands out the lowest free handle.
  for (size_t slot = 0; slot < files_.size(); ++slot) {
    if (!files_[slot]) return slot;
  }
  return std::nullopt;
}

DosResult<uint16_t> DosFileSystem::Adopt(OpenFile file) {
  const std::optional<size_t> slot = FreeSlot();
  if (!slot) {
    ::close(file.fd);
    return {0, dos_error::kTooManyOpenFiles};
  }
  files_[*slot] = std::move(file);
  return {static_cast<uint16_t>(kFirstFileHandle + *slot)};
}

}  // namespace kalvero
