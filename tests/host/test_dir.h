#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace kalvero::host::testing_support {

// A fresh directory for the running test, named after it and the process.
inline std::filesystem::path FreshTestDir(const std::string& prefix) {
  auto path = std::filesystem::temp_directory_path() /
              (prefix + "-" + std::to_string(getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::remove_all(path);
  std::filesystem::create_directories(path);
  return path;
}

}  // namespace kalvero::host::testing_support
