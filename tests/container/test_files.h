#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace kalvero::container::testing {

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The show directory the build wrote.
inline std::filesystem::path BuiltShow() {
  return KALVERO_SHOW_DIR;
}

// A fresh directory for one test, removed afterwards.
using ScratchDir = kalvero::testing::TempDir;

}  // namespace kalvero::container::testing
