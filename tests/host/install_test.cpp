// cmake --install into a temporary prefix, and the installed program run as
// a user runs it.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/host/run_kalvero.h"
#include "tests/support/temp_dir.h"

namespace kalvero::host {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// Collects bare file names from one directory level, without their paths. A set has no trace of
// the order in which the iterator met the entries, which is unspecified, so two listings taken at
// different times compare equal when the same names are there.
std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

// Each test gets a fixture of its own, and so a fresh temporary directory and a full install of
// its own. One test can therefore take away permissions or copy files without the other seeing it.
class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prefix_ = root_ / "prefix";
    // The assignment inside the call sets work_ and creates the directory in one step, with root_
    // above it if need be. prefix_ is only named here; the install is what fills it.
    fs::create_directories(work_ = root_ / "work");
    RunResult installed = RunCommand(
        {KALVERO_CMAKE_COMMAND, "--install", KALVERO_BINARY_DIR, "--prefix", prefix_.string()},
        root_, root_);
    // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
    // half-made install.
    ASSERT_EQ(installed.status, 0) << installed.err << installed.out;
  }
  kalvero::testing::TempDir root_{"kalvero-install"};
  fs::path prefix_, work_;
};

TEST_F(InstallTest, InstalledShowRunsFromAReadOnlyDirectory) {
  const fs::path show = prefix_ / "share" / "kalvero" / "show";
  EXPECT_TRUE(fs::is_regular_file(prefix_ / "bin" / "kalvero"));
  EXPECT_TRUE(fs::is_regular_file(prefix_ / "bin" / "kalvero-extract"));
  ASSERT_TRUE(fs::is_regular_file(show / "KALVERO.EXE"));
  const std::set<std::string> files = Names(show);
  EXPECT_EQ(files.count("KALVERO.CFG"), 0u) << "no one's option file is installed";
  RunResult man =
      RunCommand({"gzip", "-dc", (prefix_ / "share" / "man" / "man1" / "kalvero.1.gz").string()},
                 root_, root_);
  EXPECT_EQ(man.status, 0) << man.err;
  EXPECT_NE(man.out.find("Alt+Pause"), std::string::npos) << "the man page says the window keys";

  // Nothing may be written there, the files included, as on a CD.
  for (const auto& entry : fs::directory_iterator(show)) {
    fs::permissions(entry.path(), fs::perms::all, fs::perm_options::remove);
    fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::group_read,
                    fs::perm_options::add);
  }
  fs::permissions(show, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  // The whole show, found where it was installed; RUN DEMO saves the
  // settings on drive C.
  RunResult run = RunCommand({(prefix_ / "bin" / "kalvero").string(), "--headless", "--keys",
                              "Enter@3", "--drive-c", (work_ / "c").string()},
                             work_, root_, {"ULTRASND=", "BLASTER="});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("error 5"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("test card"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("Quintavarelle"), std::string::npos) << "the end screen\n" << run.out;
  EXPECT_TRUE(fs::is_regular_file(work_ / "c" / "KALVERO.CFG"));
  EXPECT_EQ(Names(show), files);
}

// What puts it in the desktop's menu: the entry, the icon it names, and the
// metadata naming the entry.
TEST_F(InstallTest, InstallsTheDesktopEntryIconAndMetadata) {
  const fs::path share = prefix_ / "share";
  const std::string entry = ReadText(share / "applications" / "kalvero.desktop");
  EXPECT_NE(entry.find("\nExec=kalvero\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nIcon=kalvero\n"), std::string::npos) << entry;
  for (const char* icon : {"16x16/apps/kalvero.png", "48x48/apps/kalvero.png",
                           "256x256/apps/kalvero.png", "scalable/apps/kalvero.svg"}) {
    EXPECT_TRUE(fs::is_regular_file(share / "icons" / "hicolor" / icon)) << icon;
  }
  ASSERT_TRUE(fs::is_directory(share / "metainfo"));
  const std::set<std::string> metainfo = Names(share / "metainfo");
  ASSERT_EQ(metainfo.size(), 1u);
  EXPECT_NE(ReadText(share / "metainfo" / *metainfo.begin()).find("kalvero.desktop"),
            std::string::npos);
}

TEST_F(InstallTest, ProgramWithoutItsShowSaysWhereItLooked) {
  // The copy sits in a bin directory with no share directory beside it, while the complete install
  // still exists under prefix_. The path expected in the message below is thus the one next to the
  // copy: from elsewhere/bin to elsewhere/share/kalvero/show.
  const fs::path lonely = root_ / "elsewhere" / "bin";
  fs::create_directories(lonely);
  fs::copy_file(prefix_ / "bin" / "kalvero", lonely / "kalvero");
  RunResult run = RunCommand({(lonely / "kalvero").string(), "--headless", "--until", "0.5",
                              "--drive-c", (work_ / "c").string()},
                             work_, root_);
  // A missing show does not change the exit status, so only the text on stderr tells this run from
  // a good one.
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("cannot find the show"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find((root_ / "elsewhere" / "share" / "kalvero" / "show").string()),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find(work_.string()), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("--show-dir"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace kalvero::host
