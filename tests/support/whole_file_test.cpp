// Files written whole: the old file or the new, never a part of the new.
#include "support/whole_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>

#include "support/png_file.h"
#include "tests/support/temp_dir.h"

namespace kalvero::files {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

TEST(WholeFileTest, ReplacesTheFileAndKeepsItsPermissions) {
  testing::TempDir dir("whole-file");
  const fs::path path = dir / "out.txt";
  std::string error;
  ASSERT_TRUE(WriteWholeFile(path, "first", &error)) << error;
  EXPECT_EQ(ReadFile(path), "first");
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(WriteWholeFile(path, "second, longer", &error)) << error;
  EXPECT_EQ(ReadFile(path), "second, longer");
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Names(dir), std::set<std::string>{"out.txt"});
}

// Each way a write fails leaves what was there before, and nothing beside it.
struct FailureCase {
  std::string name;
  std::optional<std::string> earlier;  // the file before, if any
  bool fullDisk;                       // the file size limit stands in for it
  bool pathIsDirectory;
};

class WholeFileFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(WholeFileFailureTest, LeavesTheEarlierFileUntouched) {
  const FailureCase& c = GetParam();
  testing::TempDir dir("whole-file");
  const fs::path path = dir / "out.bin";
  if (c.earlier) std::ofstream(path, std::ios::binary) << *c.earlier;
  if (c.pathIsDirectory) fs::create_directory(path);
  const std::string big(64 * 1024, 'x');
  const auto write = [&] {
    if (c.fullDisk) {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{1024, 1024};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::string error;
    const bool text = WriteWholeFile(path, big, &error);
    // Noise, so that the picture does not compress into the room left.
    std::vector<uint8_t> noise(128 * 128);
    uint32_t state = 1;
    for (uint8_t& byte : noise)
      byte = static_cast<uint8_t>((state = state * 1664525u + 1013904223u) >> 24);
    const bool picture = png::WritePngFile(path, 128, 128, png::Colour::kGrey, noise, &error);
    const bool named = error.find(path.string()) != std::string::npos;
    std::_Exit(!text && !picture && named ? 0 : 1);
  };
  EXPECT_EXIT(write(), ::testing::ExitedWithCode(0), "");
  const bool there = c.earlier || c.pathIsDirectory;
  EXPECT_EQ(Names(dir), there ? std::set<std::string>{"out.bin"} : std::set<std::string>{});
  if (c.earlier) {
    EXPECT_EQ(ReadFile(path), *c.earlier);
  }
  EXPECT_EQ(fs::is_directory(path), c.pathIsDirectory);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WholeFileFailureTest,
    ::testing::Values(FailureCase{"FullDiskOverAnEarlierFile", "earlier content", true, false},
                      FailureCase{"FullDiskOverNothing", std::nullopt, true, false},
                      FailureCase{"PathIsADirectory", std::nullopt, false, true}),
    [](const auto& param) { return param.param.name; });

// A link is followed and stays a link; a pipe cannot be replaced and takes
// the bytes as they come.
TEST(WholeFileTest, WritesThroughLinksAndIntoPipes) {
  testing::TempDir dir("whole-file");
  std::ofstream(dir / "target.txt") << "old";
  fs::create_symlink("target.txt", dir / "link.txt");
  std::string error;
  ASSERT_TRUE(WriteWholeFile(dir / "link.txt", "through the link", &error)) << error;
  EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
  EXPECT_EQ(ReadFile(dir / "target.txt"), "through the link");

  const fs::path pipe = dir / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // Open at both ends here, so that the write does not wait for a reader.
  const int reader = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(WriteWholeFile(pipe, "into the pipe", &error)) << error;
  char got[32] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 13);
  EXPECT_STREQ(got, "into the pipe");
  ::close(reader);
  struct stat info {};
  ASSERT_EQ(::lstat(pipe.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_EQ(Names(dir), (std::set<std::string>{"link.txt", "pipe", "target.txt"}));
}

TEST(WholeFileTest, AMissingDirectoryIsAnError) {
  testing::TempDir dir("whole-file");
  std::string error;
  EXPECT_FALSE(WriteWholeFile(dir / "gone" / "out.txt", "x", &error));
  EXPECT_NE(error.find("gone/out.txt"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
}  // namespace kalvero::files
