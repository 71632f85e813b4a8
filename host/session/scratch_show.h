#pragma once
#include <filesystem>
#include <string>

namespace kalvero::host {

// A private copy of the show directory, without any option file, and an
// empty drive C beside it: a run that starts the show the way a new user
// does, with the setup's defaults, and leaves the user's own files alone.
// Removed with the object.
class ScratchShow {
 public:
  ScratchShow() = default;
  ScratchShow(const ScratchShow&) = delete;
  ScratchShow& operator=(const ScratchShow&) = delete;
  ~ScratchShow();

  // False with `error` set when the copy cannot be made.
  bool Create(const std::filesystem::path& showDir, std::string* error);
  // A copy of both as they are, option file and all: the files a run found at
  // power-on, for the study view's seeks to find them again.
  bool CreateCopy(const std::filesystem::path& showDir, const std::filesystem::path& driveC,
                  std::string* error);
  // Removes the copies of runs that were killed (their process is gone):
  // nothing removed them when the run ended.
  static void SweepAbandoned();

  const std::filesystem::path& showDir() const { return showDir_; }
  const std::filesystem::path& driveC() const { return driveC_; }

 private:
  bool MakeRoot(std::string* error);
  std::filesystem::path root_;
  std::filesystem::path showDir_;
  std::filesystem::path driveC_;
};

}  // namespace kalvero::host
