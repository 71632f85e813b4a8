#pragma once
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace kalvero::files {

// A file that appears whole or not at all: written under a temporary name
// beside it and renamed over it once complete, so that a failed write (a full
// disk, a kill) leaves the earlier file, if any, as it was.  A link is
// followed, and a path that is a device or a pipe (/dev/stdout, a fifo) is
// written as it is: it cannot be replaced.
class WholeFile {
 public:
  explicit WholeFile(std::filesystem::path path);
  ~WholeFile();  // a file not committed is removed
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;

  // The stream to write to; nullptr, with the reason in `error`, when the
  // temporary file cannot be made.
  FILE* Open(std::string* error);
  // Puts the written file in place. False, with the reason in `error`, when
  // any of it could not be written.
  bool Commit(std::string* error);

 private:
  std::filesystem::path path_;
  std::filesystem::path temporary_;
  FILE* file_ = nullptr;
  bool direct_ = false;  // a device or a pipe
};

// The whole of `bytes` as the file at `path`, or, false with the reason in
// `error`, nothing changed.
bool WriteWholeFile(const std::filesystem::path& path, std::string_view bytes, std::string* error);

}  // namespace kalvero::files
