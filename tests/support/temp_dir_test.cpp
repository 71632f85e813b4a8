/*
 * Checks that temporary directories are distinct, start empty and vanish at the end of their
 * scope.
 */
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace kalvero::testing {
namespace {

namespace fs = std::filesystem;

TEST(TempDir, EachIsNewAndGoesWithWhatItHolds) {
  fs::path kept;
  {
    // The same prefix twice: only the generated ending can tell them apart.
    TempDir one("kalvero-temp"), two("kalvero-temp");
    EXPECT_NE(one.path(), two.path());
    EXPECT_TRUE(fs::is_directory(one.path()));
    EXPECT_TRUE(fs::is_empty(one.path()));
    // A read-only folder with a file inside, as the DOS tests leave behind.
    fs::create_directories(one / "show" / "sub");
    std::ofstream(one / "show" / "sub" / "FILE.TXT") << "x";
    // Without write permission on a folder its entries cannot be deleted, so the destructor has to
    // restore it first.
    fs::permissions(one / "show" / "sub", fs::perms::owner_read | fs::perms::owner_exec);
    fs::permissions(one / "show", fs::perms::owner_read | fs::perms::owner_exec);
    // A copy, since `one` is gone when the path is checked.
    kept = one.path();
  }
  EXPECT_FALSE(fs::exists(kept));
}

TEST(TempDirs, AShowDirectoryAndADriveC) {
  TempDirs dirs;
  EXPECT_TRUE(fs::is_directory(dirs.show()));
  EXPECT_TRUE(fs::is_directory(dirs.driveC()));
  EXPECT_NE(dirs.show(), dirs.driveC());
  // The length is given because a plain literal would end at its leading zero byte.
  dirs.WriteShowFile("A.BIN", std::string("\0\1", 2));
  EXPECT_EQ(fs::file_size(dirs.show() / "A.BIN"), 2u);
}

}  // namespace
}  // namespace kalvero::testing
