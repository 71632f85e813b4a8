// The Debian package made from this build: what it holds, the checkers
// Debian and the desktops use, and the program run from it by a user who
// owns none of it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/run_kalvero.h"
#include "tests/support/png_reader.h"
#include "tests/support/temp_dir.h"

namespace kalvero {
namespace {

namespace fs = std::filesystem;
using host::testing_support::FindInPath;
using host::testing_support::ReadText;
using host::testing_support::RunCommand;
using host::testing_support::RunResult;

class PackageTest : public ::testing::Test {
 protected:
  // One package for all the tests, made by CPack from the build as it is.
  static void SetUpTestSuite() {
    dir_ = std::make_unique<kalvero::testing::TempDir>("kalvero-package");
    fs::permissions(dir_->path(), fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
    fs::create_directories(*dir_ / "scratch");
    made_ = RunCommand({"cpack", "--config", std::string(KALVERO_BINARY_DIR) + "/CPackConfig.cmake",
                        "-B", (*dir_ / "cpack").string()},
                       *dir_, *dir_ / "scratch");
    for (const auto& entry : fs::directory_iterator(*dir_ / "cpack")) {
      if (entry.path().extension() == ".deb") deb_ = entry.path();
    }
    root_ = *dir_ / "root";
    unpacked_ = RunCommand({"dpkg", "-x", deb_.string(), root_.string()}, *dir_, *dir_ / "scratch");
  }
  static void TearDownTestSuite() { dir_.reset(); }

  void SetUp() override {
    ASSERT_EQ(made_.status, 0) << made_.err << made_.out;
    ASSERT_FALSE(deb_.empty()) << made_.out;
    ASSERT_EQ(unpacked_.status, 0) << unpacked_.err;
  }
  static RunResult Run(const std::vector<std::string>& argv) {
    return RunCommand(argv, *dir_, *dir_ / "scratch");
  }
  static std::string Field(const std::string& name) {
    RunResult field = Run({"dpkg-deb", "-f", deb_.string(), name});
    EXPECT_EQ(field.status, 0) << field.err;
    return field.out;
  }

  static inline std::unique_ptr<kalvero::testing::TempDir> dir_;
  static inline RunResult made_, unpacked_;
  static inline fs::path deb_, root_;
};

TEST_F(PackageTest, HoldsTheProgramsTheShowTheManPageAndTheDesktopFiles) {
  const fs::path usr = root_ / "usr";
  std::vector<fs::path> files = {
      "bin/kalvero",
      "bin/kalvero-extract",
      "share/man/man1/kalvero.1.gz",
      "share/man/man1/kalvero-extract.1.gz",
      "share/applications/kalvero.desktop",
      "share/icons/hicolor/scalable/apps/kalvero.svg",
      "share/doc/kalvero/copyright",
  };
  for (const char* name :
       {"KALVERO.EXE", "KALVERO.000", "KALVERO.001", "KALVERO.002", "KALVERO.003", "KALVERO.004",
        "KALVERO.005", "KALVERO.006", "KALVERO.007", "KALVERO.008", "KALVERO.DVT"}) {
    files.push_back(fs::path("share/kalvero/show") / name);
  }
  for (const fs::path& file : files) EXPECT_TRUE(fs::is_regular_file(usr / file)) << file;
  // Each hicolor size holds a picture of that size.
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const std::string side = std::to_string(size);
    auto icon = host::testing_support::ReadPng(usr / "share/icons/hicolor" / (side + "x" + side) /
                                               "apps/kalvero.png");
    ASSERT_TRUE(icon) << size;
    EXPECT_EQ(icon->width, size);
    EXPECT_EQ(icon->height, size);
  }
  // The installed program finds its show where the package put it.
  RunResult list = Run({(usr / "bin/kalvero").string(), "--list"});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.err.find("cannot find the show"), std::string::npos) << list.err;
}

TEST_F(PackageTest, PassesLintianAndTheDesktopsOwnChecks) {
  for (const char* tool : {"lintian", "desktop-file-validate", "appstreamcli"}) {
    ASSERT_FALSE(FindInPath(tool).empty()) << tool << " (scripts/install-deps.sh installs it)";
  }
  RunResult lintian = Run({"lintian", "--fail-on", "error,warning", deb_.string()});
  EXPECT_EQ(lintian.status, 0) << lintian.out << lintian.err;
  RunResult desktop =
      Run({"desktop-file-validate", (root_ / "usr/share/applications/kalvero.desktop").string()});
  EXPECT_EQ(desktop.status, 0) << desktop.out << desktop.err;
  int metainfos = 0;
  for (const auto& entry : fs::directory_iterator(root_ / "usr/share/metainfo")) {
    ++metainfos;
    RunResult appstream = Run({"appstreamcli", "validate", "--no-net", entry.path().string()});
    EXPECT_EQ(appstream.status, 0) << appstream.out << appstream.err;
    const std::string text = ReadText(entry.path());
    EXPECT_NE(text.find("<launchable type=\"desktop-id\">kalvero.desktop</launchable>"),
              std::string::npos);
    EXPECT_NE(text.find("<screenshot"), std::string::npos) << text;
  }
  EXPECT_EQ(metainfos, 1);
  RunResult svg =
      Run({"python3", "-c", "import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])",
           (root_ / "usr/share/icons/hicolor/scalable/apps/kalvero.svg").string()});
  EXPECT_EQ(svg.status, 0) << svg.err;
}

TEST_F(PackageTest, DeclaresItsLibrariesAndFfmpegAndTheProgramsVersion) {
  const std::string depends = Field("Depends");
  for (const char* library : {"libsdl2-2.0-0", "libxmp4", "libpng16-16"}) {
    EXPECT_NE(depends.find(library), std::string::npos) << depends;
  }
  EXPECT_NE(Field("Recommends").find("ffmpeg"), std::string::npos);
  // "kalvero 0.1.0 (commit ...)": the package's version is the program's.
  RunResult version = Run({(root_ / "usr/bin/kalvero").string(), "--version"});
  ASSERT_EQ(version.status, 0) << version.err;
  std::istringstream words(version.out);
  std::string name, release;
  words >> name >> release;
  EXPECT_EQ(Field("Version"), release + "\n");
  // apt finds everything it needs on this system.
  if (::geteuid() == 0) {
    RunResult apt =
        Run({"apt-get", "install", "--simulate", "--no-install-recommends", deb_.string()});
    EXPECT_EQ(apt.status, 0) << apt.out << apt.err;
  }
}

// As a user who owns none of the installed files: the show runs and its
// screenshot is taken, and drive C (the setup's option file) is in the
// user's state directory.
TEST_F(PackageTest, RunsForAUserWithDriveCInTheirStateDirectory) {
  const fs::path home = *dir_ / "home";
  fs::create_directories(home);
  std::vector<std::string> as;
  if (::geteuid() == 0) {
    if (FindInPath("setpriv").empty()) GTEST_SKIP() << "no setpriv";
    ASSERT_EQ(::chown(home.c_str(), 65534, 65534), 0);
    as = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  } else {
    // The package's files as root would have them: not the user's to write.
    fs::permissions(root_ / "usr/share/kalvero/show",
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }
  as.insert(as.end(), {"env", "-u", "XDG_STATE_HOME", "HOME=" + home.string(),
                       "ULTRASND=", "BLASTER=", (root_ / "usr/bin/kalvero").string(), "--headless",
                       "--keys", "Enter@3", "--until", "10", "--screenshot", "5:x.png"});
  RunResult run = RunCommand(as, home, *dir_ / "scratch");
  EXPECT_EQ(run.status, 0) << run.err;
  auto shot = host::testing_support::ReadPng(home / "x.png");
  ASSERT_TRUE(shot) << run.err;
  EXPECT_EQ(shot->width, 320);
  EXPECT_TRUE(fs::is_regular_file(home / ".local/state/kalvero/drive-c/KALVERO.CFG")) << run.err;
  EXPECT_FALSE(fs::exists(root_ / "usr/share/kalvero/show/KALVERO.CFG"));
}

}  // namespace
}  // namespace kalvero
