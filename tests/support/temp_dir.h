#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace kalvero::testing {

// A fresh directory of its own (a unique name under the system's temporary
// directory), removed with all it holds when it goes, read-only folders a test
// made inside included.
class TempDir {
 public:
  explicit TempDir(std::string_view prefix = "kalvero");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  operator const std::filesystem::path&() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// A show directory and a drive C of their own, removed afterwards.
class TempDirs {
 public:
  explicit TempDirs(std::string_view prefix = "kalvero");
  const std::filesystem::path& show() const { return show_; }
  const std::filesystem::path& driveC() const { return driveC_; }
  void WriteShowFile(const std::string& name, const std::string& bytes) const;

 private:
  TempDir root_;
  std::filesystem::path show_, driveC_;
};

}  // namespace kalvero::testing
