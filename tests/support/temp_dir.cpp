/*
 * Makes uniquely named directories and removes them in the destructor, whatever permissions a test
 * left on them.
 */
#include "tests/support/temp_dir.h"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>
#include <system_error>

namespace kalvero::testing {
namespace fs = std::filesystem;

TempDir::TempDir(std::string_view prefix) {
  std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  // mkdtemp replaces the X's in place, so `pattern` holds the real name only afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a directory " + pattern);
  path_ = pattern;
}

TempDir::~TempDir() {
  // Tests take permissions away to see refusals: give them back so every
  // folder can be emptied.
  std::error_code ignored;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  for (auto it = fs::recursive_directory_iterator(path_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    // The iterator enters a folder on its next increment, so access is restored just before that.
    // Links are passed over, as permissions would change their target.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  // Errors go to `ignored` because a destructor must not throw.
  fs::remove_all(path_, ignored);
}

TempDirs::TempDirs(std::string_view prefix)
    : root_(prefix), show_(root_ / "show"), driveC_(root_ / "c") {
  fs::create_directories(show_);
  fs::create_directories(driveC_);
}

void TempDirs::WriteShowFile(const std::string& name, const std::string& bytes) const {
  std::ofstream out(show_ / name, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace kalvero::testing
