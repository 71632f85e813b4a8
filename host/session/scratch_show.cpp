#include "host/session/scratch_show.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <system_error>

#include "loader/option_file.h"
#include "support/ascii.h"

namespace kalvero::host {

ScratchShow::~ScratchShow() {
  if (root_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

namespace {

// "kalvero-scratch-<pid>-XXXXXX": the pid says whether the run still lives.
constexpr std::string_view kScratchPrefix = "kalvero-scratch-";

std::optional<pid_t> ScratchOwner(std::string_view name) {
  if (name.substr(0, kScratchPrefix.size()) != kScratchPrefix) return std::nullopt;
  name.remove_prefix(kScratchPrefix.size());
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
  if (error != std::errc() || pid <= 0 || end == name.data() + name.size() || *end != '-')
    return std::nullopt;
  return pid;
}

}  // namespace

void ScratchShow::SweepAbandoned() {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path temp = fs::temp_directory_path(ec);
  if (ec) return;
  for (const fs::directory_entry& entry : fs::directory_iterator(temp, ec)) {
    const std::optional<pid_t> owner = ScratchOwner(entry.path().filename().string());
    if (!owner) continue;
    // Only a directory of ours, no link, of a process that is gone.
    struct stat info {};
    if (::lstat(entry.path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::geteuid())
      continue;
    if (::kill(*owner, 0) == 0 || errno != ESRCH) continue;
    std::error_code removeError;
    fs::remove_all(entry.path(), removeError);
  }
}

bool ScratchShow::MakeRoot(std::string* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::string pattern = (fs::temp_directory_path(ec) /
                         (std::string(kScratchPrefix) + std::to_string(::getpid()) + "-XXXXXX"))
                            .string();
  if (ec || !mkdtemp(pattern.data())) {
    *error = "cannot make a scratch directory for the show: " +
             (ec ? ec.message() : std::string(std::strerror(errno)));
    return false;
  }
  root_ = pattern;
  showDir_ = root_ / "show";
  driveC_ = root_ / "c";
  if (!fs::create_directory(showDir_, ec) || !fs::create_directory(driveC_, ec)) {
    *error = "cannot make a scratch directory for the show: " + ec.message();
    return false;
  }
  return true;
}

bool ScratchShow::CreateCopy(const std::filesystem::path& showDir,
                             const std::filesystem::path& driveC, std::string* error) {
  namespace fs = std::filesystem;
  if (!MakeRoot(error)) return false;
  std::error_code ec;
  // The programs see only the directory's own files.
  for (const auto& entry : fs::directory_iterator(showDir, ec)) {
    if (!entry.is_regular_file(ec)) continue;
    if (!fs::copy_file(entry.path(), showDir_ / entry.path().filename(), ec)) break;
  }
  if (!ec && fs::is_directory(driveC, ec))
    fs::copy(driveC, driveC_, fs::copy_options::recursive, ec);
  if (ec) {
    *error = "cannot copy the show's files for the study view: " + ec.message();
    return false;
  }
  return true;
}

bool ScratchShow::Create(const std::filesystem::path& showDir, std::string* error) {
  namespace fs = std::filesystem;
  if (!MakeRoot(error)) return false;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(showDir, ec)) {
    if (!entry.is_regular_file(ec)) continue;
    const std::string name = entry.path().filename().string();
    if (ascii::EqualIgnoringCase(name, loader::kOptionFileName)) continue;
    if (!fs::copy_file(entry.path(), showDir_ / name, ec)) {
      *error = "cannot copy " + entry.path().string() + ": " + ec.message();
      return false;
    }
  }
  if (ec) {
    *error = "cannot read the show directory " + showDir.string() + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace kalvero::host
