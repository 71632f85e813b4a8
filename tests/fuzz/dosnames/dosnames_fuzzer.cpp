// Maps arbitrary DOS names into the two roots: whatever the name, the host
// path it lands on is a plain entry directly inside the show directory or
// drive C, and nothing outside them is touched.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/dos_files.h"

namespace fs = std::filesystem;

namespace {
struct Roots {
  fs::path base, show, c;
  Roots() {
    base = fs::temp_directory_path() / ("kalvero-fuzz-names-" + std::to_string(::getpid()));
    show = base / "show";
    c = base / "c";
    fs::create_directories(show);
    fs::create_directories(c);
    // What a show directory holds, and a directory and a link to tempt it.
    for (const char* name : {"KALVERO.EXE", "KALVERO.000", "kalvero.cfg"}) {
      FILE* f = std::fopen((show / name).c_str(), "w");
      if (f) std::fclose(f);
    }
    fs::create_directories(show / "SUB");
    std::error_code ec;
    fs::create_symlink("/etc/passwd", show / "LINK.TXT", ec);
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Roots roots;
  static kalvero::DosFileSystem files(roots.show, roots.c);
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  const auto resolved = files.Resolve(name);
  if (!resolved.ok()) return 0;
  const fs::path& path = resolved.value;
  if (path.parent_path() != roots.show && path.parent_path() != roots.c) __builtin_trap();
  const std::string file = path.filename().string();
  if (file.empty() || file == "." || file == ".." || file.find('/') != std::string::npos) {
    __builtin_trap();
  }
  std::error_code ec;
  const auto status = fs::symlink_status(path, ec);
  if (fs::exists(status) && !fs::is_regular_file(status)) __builtin_trap();
  return 0;
}
