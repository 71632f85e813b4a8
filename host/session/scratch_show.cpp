#include "host/session/scratch_show.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "loader/option_file.h"
#include "support/ascii.h"

namespace kalvero::host {

ScratchShow::~ScratchShow() {
  if (root_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

bool ScratchShow::MakeRoot(std::string* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::string pattern = (fs::temp_directory_path(ec) / "kalvero-XXXXXX").string();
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
