#include "platform/dos_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace kalvero {
namespace {

namespace fs = std::filesystem;
using dos_error::kAccessDenied;
using dos_error::kFileNotFound;
using dos_error::kInvalidDrive;
using dos_error::kPathNotFound;

// The program number that owns the handles in tests where ownership does not matter. The
// CloseAllOf test uses 1 and 2 directly.
constexpr int kOwner = 1;

// Replaces any earlier content. The stream closes on return, so the bytes are on the host before
// the next call looks at them.
void WriteFile(const fs::path& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

// A file that cannot be opened reads as an empty string, so a test that cares whether a file
// exists must check that separately.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A view, not a copy: the text must outlive the span. The string literals passed here do.
std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Everything under a directory: kind and content of each entry, links unfollowed.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> entries;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(entry.path(), dir).string();
    // The link test has to come first, because is_directory follows links and would record a link
    // to a directory as a plain "dir", losing its target.
    if (entry.is_symlink()) {
      entries[name] = "link:" + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      entries[name] = "dir";
    } else {
      entries[name] = "file:" + ReadFile(entry.path());
    }
  }
  return entries;
}

// Direct entries only, in their exact host spelling, so a second file differing only in case shows
// up as an extra name.
std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  return names;
}

// base/ holds the two roots and, beside them, what must stay out of reach.
class DosFilesTest : public ::testing::Test {
 protected:
  // The file system is held in an optional because its two roots are known only once the base
  // directory exists.
  void SetUp() override {
    show_ = base_ / "show";
    driveC_ = base_ / "c";
    outside_ = base_ / "outside";
    fs::create_directories(show_);
    fs::create_directories(driveC_);
    fs::create_directories(outside_);
    files_.emplace(show_, driveC_);
  }

  // Destroys the file system before the fixture's members go, while the temporary directory object
  // is still alive.
  void TearDown() override { files_.reset(); }

  DosFileSystem& files() { return *files_; }

  // The handle comes back open and positioned after the content, so a caller must seek to 0 before
  // reading it back, and close it when done. The checks are EXPECTs because an ASSERT cannot be
  // used in a function that returns a value.
  uint16_t CreateWith(std::string_view dosName, std::string_view content) {
    const DosResult<uint16_t> created = files().Create(dosName, kOwner);
    EXPECT_TRUE(created.ok()) << dosName;
    EXPECT_EQ(files().Write(created.value, Bytes(content)).value, content.size());
    return created.value;
  }

  // Reads from the current position until a read returns no bytes. The small chunk makes longer
  // files take several reads: 11 bytes would come as 7, 4 and then 0. A failed read also ends the
  // loop, so an error cannot spin forever.
  std::string ReadAll(uint16_t handle) {
    std::string text;
    uint8_t chunk[7];
    for (;;) {
      const DosResult<uint16_t> read = files().Read(handle, chunk);
      EXPECT_TRUE(read.ok());
      if (!read.ok() || read.value == 0) return text;
      text.append(reinterpret_cast<const char*>(chunk), read.value);
    }
  }

  // Everything in the file, read from its start through the handle.
  std::string ContentThrough(uint16_t handle) {
    EXPECT_EQ(files().Seek(handle, 0, 0).value, 0u);
    return ReadAll(handle);
  }

  kalvero::testing::TempDir base_{"dosfiles"};
  fs::path show_, driveC_, outside_;
  std::optional<DosFileSystem> files_;
};

// One DOS name with the error expected from Resolve and Open, and the one expected from Create.
struct EscapeCase {
  std::string name;
  uint16_t openError;
  std::optional<uint16_t> createError;  // unset: not tried, the target is a real host file
};

TEST_F(DosFilesTest, EscapesAndBadNamesAreRefusedWithoutTouchingTheHost) {
  WriteFile(base_ / "TOP.TXT", "top");
  WriteFile(outside_ / "VICTIM.TXT", "victim");
  fs::create_directory(show_ / "SUB");
  WriteFile(show_ / "SUB" / "X.TXT", "sub");
  fs::create_symlink(outside_ / "VICTIM.TXT", show_ / "LINK.TXT");
  fs::create_symlink(outside_ / "VICTIM.TXT", driveC_ / "escape.txt");
  // The target does not exist. A create that followed this link would make NEW.TXT outside the
  // roots, and the snapshot would show it.
  fs::create_symlink(outside_ / "NEW.TXT", show_ / "DANGLING.TXT");
  fs::create_symlink(outside_, show_ / "SUBLINK");
  const std::string outsideVictim = (outside_ / "VICTIM.TXT").string();

  // The expected errors fall into groups. A directory part gives path not found, and a drive other
  // than C or D gives invalid drive. A link or a directory named directly gives access denied. A
  // malformed name, such as one with nine letters before the dot or four after it, is not found on
  // open but denied on create. The name with a zero byte is built with an explicit length, or the
  // string would end at the X.
  const std::vector<EscapeCase> cases = {
      {"..\\TOP.TXT", kPathNotFound, kPathNotFound},
      {"../TOP.TXT", kPathNotFound, kPathNotFound},
      {"C:..\\TOP.TXT", kPathNotFound, kPathNotFound},
      {"D:\\..\\TOP.TXT", kPathNotFound, kPathNotFound},
      {".\\X.TXT", kPathNotFound, kPathNotFound},
      {"SUB\\X.TXT", kPathNotFound, kPathNotFound},
      {"SUBLINK\\VICTIM.TXT", kPathNotFound, kPathNotFound},
      {"\\\\SERVER\\X.TXT", kPathNotFound, kPathNotFound},
      {"X.TXT\\", kPathNotFound, kPathNotFound},
      {outsideVictim, kPathNotFound, kPathNotFound},
      {"/etc/passwd", kPathNotFound, std::nullopt},
      {"E:X.TXT", kInvalidDrive, kInvalidDrive},
      {"a:X.TXT", kInvalidDrive, kInvalidDrive},
      {"LINK.TXT", kAccessDenied, kAccessDenied},
      {"C:ESCAPE.TXT", kAccessDenied, kAccessDenied},
      {"DANGLING.TXT", kAccessDenied, kAccessDenied},
      {"SUB", kAccessDenied, kAccessDenied},
      {"SUBLINK", kAccessDenied, kAccessDenied},
      {"TOOLONGNA.TXT", kFileNotFound, kAccessDenied},
      {"NAME.TEXT", kFileNotFound, kAccessDenied},
      {"A.B.C", kFileNotFound, kAccessDenied},
      {"", kFileNotFound, kAccessDenied},
      {"C:", kFileNotFound, kAccessDenied},
      {"\\", kFileNotFound, kAccessDenied},
      {".", kFileNotFound, kAccessDenied},
      {"..", kFileNotFound, kAccessDenied},
      {".TXT", kFileNotFound, kAccessDenied},
      {"WILD*.TXT", kFileNotFound, kAccessDenied},
      {"Q?.TXT", kFileNotFound, kAccessDenied},
      {"BAD NAME", kFileNotFound, kAccessDenied},
      {"CON:", kFileNotFound, kAccessDenied},
      {std::string("X\0Y", 3), kFileNotFound, kAccessDenied},
      {"\xC4.TXT", kFileNotFound, kAccessDenied},
  };
  // Taken once the links and files are planted, then compared after each case, so a change on the
  // host is pinned to the name that caused it.
  const std::map<std::string, std::string> before = Snapshot(base_);
  for (const EscapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(files().Resolve(c.name).error, c.openError);
    // Read, write and read/write must fail alike; asking for write access must not change the
    // error.
    for (uint8_t mode : {uint8_t{0}, uint8_t{1}, uint8_t{2}}) {
      EXPECT_EQ(files().Open(c.name, mode, kOwner).error, c.openError) << "mode " << int{mode};
    }
    if (c.createError) {
      EXPECT_EQ(files().Create(c.name, kOwner).error, *c.createError);
    }
    // A refused call must not leave a handle behind in the table.
    EXPECT_EQ(files().openCount(), 0);
    EXPECT_EQ(Snapshot(base_), before);
  }
}

TEST_F(DosFilesTest, NamesLandInTheirRootWithTheUpperCaseName) {
  const struct {
    std::string dosName;
    bool driveC;
    std::string hostName;
  } cases[] = {
      {"x.txt", false, "X.TXT"},
      {"\\X.TXT", false, "X.TXT"},
      {"/x.txt", false, "X.TXT"},
      {"D:X.TXT", false, "X.TXT"},
      {"d:\\Kalvero.Cfg", false, "KALVERO.CFG"},
      {"C:\\X.TXT", true, "X.TXT"},
      {"C:X.TXT", true, "X.TXT"},
      {"c:/x.txt", true, "X.TXT"},
      {"NOEXT", false, "NOEXT"},
      {"NOEXT.", false, "NOEXT"},
      {"A-B_C~1!.$#&", false, "A-B_C~1!.$#&"},
  };
  // Resolve is asked before the file exists, so it must build the upper-case host path itself. The
  // file is removed at the end of each round; otherwise the next spelling of X.TXT would find it
  // instead of creating its own.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dosName);
    const fs::path expected = (c.driveC ? driveC_ : show_) / c.hostName;
    EXPECT_EQ(files().Resolve(c.dosName).value, expected);
    const DosResult<uint16_t> created = files().Create(c.dosName, kOwner);
    ASSERT_TRUE(created.ok());
    EXPECT_EQ(files().Close(created.value), dos_error::kNone);
    EXPECT_TRUE(fs::is_regular_file(expected));
    fs::remove(expected);
  }
  // Each round removed just the expected path, so a file made under another spelling or in the
  // wrong root would still be here.
  EXPECT_TRUE(Names(show_).empty());
  EXPECT_TRUE(Names(driveC_).empty());
}

TEST_F(DosFilesTest, ExistingFilesAreFoundWhateverTheirCase) {
  WriteFile(show_ / "kalvero.cfg", "old");
  const DosResult<uint16_t> opened = files().Open("KALVERO.CFG", 0, kOwner);
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(ReadAll(opened.value), "old");

  // Create truncates the existing file instead of making a second spelling.
  const uint16_t created = CreateWith("Kalvero.Cfg", "new");
  files().Close(created);
  // The existing file keeps its lower-case host name even though it was created again by another
  // spelling.
  EXPECT_EQ(Names(show_), std::set<std::string>{"kalvero.cfg"});
  EXPECT_EQ(ReadFile(show_ / "kalvero.cfg"), "new");

  // Several host spellings: the upper-case one, else the smallest name.
  WriteFile(driveC_ / "Mixed.Txt", "a");
  WriteFile(driveC_ / "MIXED.TXT", "b");
  WriteFile(driveC_ / "b.txt", "c");
  WriteFile(driveC_ / "B.txt", "d");
  EXPECT_EQ(files().Resolve("C:mixed.txt").value, driveC_ / "MIXED.TXT");
  // No B.TXT exists in capitals, so the smallest name wins: "B.txt" sorts before "b.txt" because
  // 'B' is 42h and 'b' is 62h.
  EXPECT_EQ(files().Resolve("C:B.TXT").value, driveC_ / "B.txt");
}

TEST_F(DosFilesTest, CreateWriteSeekReadAppendAndTruncate) {
  const uint16_t handle = CreateWith("DATA.BIN", "HELLO");
  EXPECT_EQ(handle, DosFileSystem::kFirstFileHandle);
  EXPECT_EQ(files().Seek(handle, 0, 0).value, 0u);

  uint8_t buffer[10] = {};
  const DosResult<uint16_t> shortRead = files().Read(handle, buffer);
  EXPECT_TRUE(shortRead.ok());
  EXPECT_EQ(shortRead.value, 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 5), "HELLO");
  const DosResult<uint16_t> atEnd = files().Read(handle, buffer);
  EXPECT_TRUE(atEnd.ok());
  EXPECT_EQ(atEnd.value, 0);

  EXPECT_EQ(files().Seek(handle, -2, 1).value, 3u);
  EXPECT_EQ(files().Read(handle, std::span(buffer, 1)).value, 1);
  EXPECT_EQ(buffer[0], 'L');
  EXPECT_EQ(files().Seek(handle, -1, 2).value, 4u);
  EXPECT_EQ(files().Close(handle), dos_error::kNone);

  // Append: open read/write, seek to the end, write.
  const DosResult<uint16_t> again = files().Open("data.bin", 2, kOwner);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(files().Seek(again.value, 0, 2).value, 5u);
  EXPECT_EQ(files().Write(again.value, Bytes(" WORLD")).value, 6);
  EXPECT_EQ(ContentThrough(again.value), "HELLO WORLD");

  // A write of no bytes cuts the file at the current position.
  EXPECT_EQ(files().Seek(again.value, 4, 0).value, 4u);
  const DosResult<uint16_t> cut = files().Write(again.value, {});
  EXPECT_TRUE(cut.ok());
  EXPECT_EQ(cut.value, 0);
  EXPECT_EQ(ContentThrough(again.value), "HELL");

  // Past the end a read returns nothing; a write leaves a gap of zeros.
  EXPECT_EQ(files().Seek(again.value, 6, 0).value, 6u);
  EXPECT_EQ(files().Read(again.value, buffer).value, 0);
  EXPECT_EQ(files().Write(again.value, Bytes("!")).value, 1);
  const std::string written("HELL\0\0!", 7);
  EXPECT_EQ(files().Seek(again.value, 0, 2).value, written.size());
  EXPECT_EQ(ContentThrough(again.value), written);

  // The host has the old file until the close, then the new one whole.
  EXPECT_EQ(ReadFile(show_ / "DATA.BIN"), "HELLO");
  EXPECT_EQ(files().Close(again.value), dos_error::kNone);
  EXPECT_EQ(ReadFile(show_ / "DATA.BIN"), written);
  EXPECT_EQ(Names(show_), std::set<std::string>{"DATA.BIN"});
}

TEST_F(DosFilesTest, SeekPositionsAre32BitAndWhenceIsChecked) {
  const uint16_t handle = CreateWith("S.BIN", "ABC");
  EXPECT_EQ(files().Seek(handle, 0, 3).error, dos_error::kInvalidFunction);
  // Before the start wraps to a position far past the end, as on DOS.
  const DosResult<uint32_t> wrapped = files().Seek(handle, -1, 0);
  EXPECT_TRUE(wrapped.ok());
  EXPECT_EQ(wrapped.value, 0xFFFFFFFFu);
  uint8_t buffer[4];
  const DosResult<uint16_t> read = files().Read(handle, buffer);
  EXPECT_TRUE(read.ok());
  EXPECT_EQ(read.value, 0);
  // The end is at 3, so 3 - 4 wraps to FFFFFFFFh. Adding 1 from there wraps round to 0, and the
  // read then gets all three bytes.
  EXPECT_EQ(files().Seek(handle, -4, 2).value, 0xFFFFFFFFu);
  EXPECT_EQ(files().Seek(handle, 1, 1).value, 0u);
  EXPECT_EQ(files().Read(handle, buffer).value, 3);
}

TEST_F(DosFilesTest, AccessModeIsTheLowThreeBits) {
  WriteFile(show_ / "M.TXT", "m");
  for (int mode = 0; mode < 256; ++mode) {
    SCOPED_TRACE(mode);
    const DosResult<uint16_t> opened = files().Open("M.TXT", static_cast<uint8_t>(mode), kOwner);
    // The higher bits are ignored: 42h has low bits 2 and opens, while 43h has low bits 3 and is
    // refused. Each successful open is closed at once so the handles do not pile up in the limited
    // table.
    if ((mode & 7) <= 2) {
      ASSERT_TRUE(opened.ok());
      files().Close(opened.value);
    } else {
      EXPECT_EQ(opened.error, dos_error::kInvalidAccessCode);
    }
  }
  EXPECT_EQ(files().Open("GONE.TXT", 0, kOwner).error, kFileNotFound);
}

TEST_F(DosFilesTest, HandlesMatchTheirAccessMode) {
  WriteFile(show_ / "R.TXT", "read");
  const uint16_t readOnly = files().Open("R.TXT", 0, kOwner).value;
  const uint16_t writeOnly = files().Open("R.TXT", 1, kOwner).value;
  uint8_t buffer[4];
  EXPECT_EQ(files().Write(readOnly, Bytes("x")).error, kAccessDenied);
  // A write of no bytes would cut the file, so it needs write access just as a write of data does.
  EXPECT_EQ(files().Write(readOnly, {}).error, kAccessDenied);
  EXPECT_EQ(files().Read(writeOnly, buffer).error, kAccessDenied);
  EXPECT_EQ(ReadFile(show_ / "R.TXT"), "read");
  EXPECT_EQ(files().Write(writeOnly, Bytes("W")).value, 1);
  EXPECT_EQ(files().Read(readOnly, buffer).value, 4);
  // Opening for writing did not empty the file, so W replaced only the first byte. The read-only
  // handle still stood at 0, since each handle has its own position and the refused writes moved
  // nothing.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "Wead");
}

// The tests run as root, where the host itself would allow every write.
TEST_F(DosFilesTest, ReadOnlyFileIsWriteProtected) {
  WriteFile(show_ / "RO.TXT", "keep");
  fs::permissions(show_ / "RO.TXT",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const DosResult<uint16_t> reading = files().Open("RO.TXT", 0, kOwner);
  ASSERT_TRUE(reading.ok());
  EXPECT_EQ(ReadAll(reading.value), "keep");
  EXPECT_EQ(files().Open("RO.TXT", 1, kOwner).error, kAccessDenied);
  EXPECT_EQ(files().Open("ro.txt", 2, kOwner).error, kAccessDenied);
  EXPECT_EQ(files().Create("RO.TXT", kOwner).error, kAccessDenied);
  EXPECT_EQ(ReadFile(show_ / "RO.TXT"), "keep");
  // Only the first read handle is open; the refused opens and the refused create took none.
  EXPECT_EQ(files().openCount(), 1);
}

// As on a CD: a file opens for reading and writing, is read, and refuses
// only the writes (of bytes, or of none to cut it short).
TEST_F(DosFilesTest, ReadOnlyDirectoryIsWriteProtected) {
  WriteFile(driveC_ / "KALVERO.CFG", "keep");
  // Its files may be read-only too, as a CD's are.
  fs::permissions(driveC_ / "KALVERO.CFG", fs::perms::owner_write, fs::perm_options::remove);
  // Only the write bits go. With the directory itself protected, opens for writing are expected to
  // succeed and the refusal moves to the write, unlike a read-only file in a writable directory.
  fs::permissions(driveC_,
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const DosResult<uint16_t> reading = files().Open("C:\\KALVERO.CFG", 0, kOwner);
  ASSERT_TRUE(reading.ok());
  EXPECT_EQ(ReadAll(reading.value), "keep");
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    const DosResult<uint16_t> both =
        files().Open("C:\\KALVERO.CFG", static_cast<uint8_t>(mode), kOwner);
    ASSERT_TRUE(both.ok());
    // Mode 1 is write-only, and reading through such a handle is refused, so only mode 2 is read
    // back.
    if (mode == 2) {
      EXPECT_EQ(ReadAll(both.value), "keep");
    }
    EXPECT_EQ(files().Write(both.value, Bytes("lost")).error, kAccessDenied);
    EXPECT_EQ(files().Write(both.value, {}).error, kAccessDenied);
    EXPECT_EQ(files().Close(both.value), 0);
  }
  // Create is refused both for the existing file, which it would empty, and for a new name, which
  // it would add.
  EXPECT_EQ(files().Create("C:\\KALVERO.CFG", kOwner).error, kAccessDenied);
  EXPECT_EQ(files().Create("C:\\NEW.CFG", kOwner).error, kAccessDenied);
  EXPECT_EQ(Names(driveC_), std::set<std::string>{"KALVERO.CFG"});
  EXPECT_EQ(ReadFile(driveC_ / "KALVERO.CFG"), "keep");
  // The show directory is still writable.
  EXPECT_TRUE(files().Create("KALVERO.CFG", kOwner).ok());
}

TEST_F(DosFilesTest, MissingRootIsPathNotFound) {
  // The root disappears after the file system was built, so the calls must notice it at the time
  // of use. Create must not bring the directory back.
  fs::remove(driveC_);
  EXPECT_EQ(files().Open("C:\\KALVERO.CFG", 0, kOwner).error, kPathNotFound);
  EXPECT_EQ(files().Create("C:\\KALVERO.CFG", kOwner).error, kPathNotFound);
  EXPECT_FALSE(fs::exists(driveC_));
}

TEST_F(DosFilesTest, HandleTableFillsUpAndReusesTheLowestHandle) {
  WriteFile(show_ / "F.TXT", "f");
  std::vector<uint16_t> handles;
  for (int i = 0; i < DosFileSystem::kMaxOpenFiles; ++i) {
    const DosResult<uint16_t> opened = files().Open("F.TXT", 0, kOwner);
    ASSERT_TRUE(opened.ok());
    // Handles are given out in sequence, the lowest free one first, even when the same file is
    // opened again and again.
    EXPECT_EQ(opened.value, DosFileSystem::kFirstFileHandle + i);
    handles.push_back(opened.value);
  }
  EXPECT_EQ(files().Open("F.TXT", 0, kOwner).error, dos_error::kTooManyOpenFiles);
  // A full table refuses a create before the file is touched.
  EXPECT_EQ(files().Create("F.TXT", kOwner).error, dos_error::kTooManyOpenFiles);
  EXPECT_EQ(files().Create("NEW.TXT", kOwner).error, dos_error::kTooManyOpenFiles);
  EXPECT_EQ(ReadFile(show_ / "F.TXT"), "f");
  EXPECT_FALSE(fs::exists(show_ / "NEW.TXT"));

  // Frees a slot in the middle of a full table; the next open has to return exactly that number.
  EXPECT_EQ(files().Close(handles[5]), dos_error::kNone);
  EXPECT_EQ(files().Open("F.TXT", 0, kOwner).value, handles[5]);
  EXPECT_EQ(files().openCount(), DosFileSystem::kMaxOpenFiles);
}

TEST_F(DosFilesTest, BadHandlesAreRefused) {
  const uint16_t closed = CreateWith("H.TXT", "h");
  ASSERT_EQ(files().Close(closed), dos_error::kNone);
  // One past the highest handle the table can give out. The list below also tries numbers under
  // the file range, a handle that was valid until it was closed, and the largest 16-bit value.
  const uint16_t last = DosFileSystem::kFirstFileHandle + DosFileSystem::kMaxOpenFiles;
  for (uint16_t handle : {uint16_t{0}, uint16_t{4}, closed, last, uint16_t{0xFFFF}}) {
    SCOPED_TRACE(handle);
    uint8_t buffer[1];
    EXPECT_EQ(files().Read(handle, buffer).error, dos_error::kInvalidHandle);
    EXPECT_EQ(files().Write(handle, Bytes("x")).error, dos_error::kInvalidHandle);
    EXPECT_EQ(files().Seek(handle, 0, 0).error, dos_error::kInvalidHandle);
    EXPECT_EQ(files().Close(handle), dos_error::kInvalidHandle);
  }
}

TEST_F(DosFilesTest, CloseAllOfClosesOnlyThatProgramsFiles) {
  WriteFile(show_ / "A.TXT", "a");
  const uint16_t parent = files().Open("A.TXT", 0, 1).value;
  const uint16_t child1 = files().Open("A.TXT", 0, 2).value;
  // Made and closed by owner 1 just so that B.TXT exists; owner 2 then opens it for reading and
  // writing, giving that owner two handles on different files.
  const uint16_t child2 = CreateWith("B.TXT", "");
  files().Close(child2);
  const uint16_t child3 = files().Open("B.TXT", 2, 2).value;
  files().CloseAllOf(2);
  // Only the parent's handle survives, and closing it below still works, although it is open on
  // the same file as one of the closed handles.
  EXPECT_EQ(files().openCount(), 1);
  EXPECT_EQ(files().Close(child1), dos_error::kInvalidHandle);
  EXPECT_EQ(files().Close(child3), dos_error::kInvalidHandle);
  EXPECT_EQ(files().Close(parent), dos_error::kNone);
}

// A full disk is a short count, not an error; the program reads back what it
// was told it wrote, and the close leaves the host with the old file (or
// none), never a part of the new one. The file size limit stands in for the
// full disk, in a child process so the limit dies with it; or the write
// fault gives ENOSPC from the second write on.
struct FullDiskCase {
  std::string name;
  std::optional<std::string> old;  // the file before, if any
  bool append;                     // opened and written at its end, else created
  bool sizeLimit;                  // else ENOSPC injected
};

class FullDiskTest : public DosFilesTest, public ::testing::WithParamInterface<FullDiskCase> {};

TEST_P(FullDiskTest, GivesAShortWriteAndKeepsTheOldFile) {
  const FullDiskCase& c = GetParam();
  constexpr size_t kRoom = 10;
  if (c.old) WriteFile(show_ / "FULL.BIN", *c.old);
  const auto writeOnFullDisk = [&] {
    ::signal(SIGXFSZ, SIG_IGN);
    int writes = 0;
    if (c.sizeLimit) {
      const rlimit limit{kRoom, kRoom};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    } else {
      files().SetWriteFault([&writes] { return ++writes >= 2 ? ENOSPC : 0; });
    }
    const uint16_t handle = c.append ? files().Open("FULL.BIN", 2, kOwner).value
                                     : files().Create("FULL.BIN", kOwner).value;
    const size_t start = c.append ? files().Seek(handle, 0, 2).value : 0;
    const std::string data = "0123456789ABCDEFGHIJ";
    const size_t room = c.sizeLimit ? kRoom - start : data.size();
    const DosResult<uint16_t> first = files().Write(handle, Bytes(data));
    const DosResult<uint16_t> second = files().Write(handle, Bytes("KLM"));
    const std::string expected = (c.append ? *c.old : "") + data.substr(0, room);
    const bool sawDos = first.ok() && first.value == room && second.ok() && second.value == 0 &&
                        ContentThrough(handle) == expected;
    const bool closed = files().Close(handle) == dos_error::kNone;
    const std::set<std::string> left = Names(show_);
    const bool kept =
        c.old ? ReadFile(show_ / "FULL.BIN") == *c.old && left == std::set<std::string>{"FULL.BIN"}
              : left.empty();
    return sawDos && closed && kept;
  };
  EXPECT_EXIT(std::_Exit(writeOnFullDisk() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FullDiskTest,
    ::testing::Values(FullDiskCase{"NewFileAtTheSizeLimit", std::nullopt, false, true},
                      FullDiskCase{"RewrittenFileAtTheSizeLimit", "old content", false, true},
                      FullDiskCase{"AppendedFileAtTheSizeLimit", "ABCD", true, true},
                      FullDiskCase{"NewFileOutOfSpace", std::nullopt, false, false},
                      FullDiskCase{"AppendedFileOutOfSpace", "ABCD", true, false}),
    [](const auto& param) { return param.param.name; });

// What a killed run left is swept by the next; another's, or a file that
// only looks like one, is not.
TEST_F(DosFilesTest, TemporaryFilesOfEndedRunsAreSwept) {
  const pid_t ended = [] {
    const pid_t child = ::fork();
    if (child == 0) std::_Exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
  }();
  const std::string dead = ".KALVERO.CFG.kalvero-" + std::to_string(ended) + "-0";
  const std::string alive = ".KALVERO.CFG.kalvero-" + std::to_string(::getpid()) + "-7";
  for (const fs::path& dir : {show_, driveC_}) {
    WriteFile(dir / dead, "part");
    WriteFile(dir / alive, "being written");
    WriteFile(dir / ".NOTES.kalvero-x-1", "a user's");
  }
  files_.emplace(show_, driveC_);
  for (const fs::path& dir : {show_, driveC_}) {
    EXPECT_EQ(Names(dir), (std::set<std::string>{alive, ".NOTES.kalvero-x-1"}));
  }
  EXPECT_TRUE(DosFileSystem::IsTemporaryName(alive));
  EXPECT_FALSE(DosFileSystem::IsTemporaryName(".NOTES.kalvero-x-1"));
  // None is a file a program can name.
  EXPECT_EQ(files().Open(alive, 0, kOwner).error, kFileNotFound);
}

// Every handle on a file sees what any of them wrote, from the first write on.
TEST_F(DosFilesTest, EveryHandleOnAWrittenFileSeesTheWrites) {
  WriteFile(show_ / "S.TXT", "abcdef");
  const uint16_t reader = files().Open("S.TXT", 0, kOwner).value;
  uint8_t two[2];
  EXPECT_EQ(files().Read(reader, two).value, 2);
  const uint16_t writer = files().Open("s.txt", 1, kOwner).value;
  EXPECT_EQ(files().Seek(writer, 2, 0).value, 2u);
  EXPECT_EQ(files().Write(writer, Bytes("CD")).value, 2);
  EXPECT_EQ(ReadAll(reader), "CDef") << "at its own position";
  const uint16_t later = files().Open("S.TXT", 0, kOwner).value;
  EXPECT_EQ(ReadAll(later), "abCDef");
  EXPECT_EQ(files().Close(writer), dos_error::kNone);
  EXPECT_EQ(ReadFile(show_ / "S.TXT"), "abcdef") << "until the last handle on it closes";
  EXPECT_EQ(files().Close(later), dos_error::kNone);
  EXPECT_EQ(files().Close(reader), dos_error::kNone);
  EXPECT_EQ(ReadFile(show_ / "S.TXT"), "abCDef");
  // A file created anew is found by its name before it is closed.
  EXPECT_GE(CreateWith("NEW.TXT", "fresh"), DosFileSystem::kFirstFileHandle);
  const DosResult<uint16_t> found = files().Open("NEW.TXT", 0, kOwner);
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(ReadAll(found.value), "fresh");
  EXPECT_FALSE(fs::exists(show_ / "NEW.TXT"));
  // Power-off commits what is still open.
  files_.reset();
  EXPECT_EQ(ReadFile(show_ / "NEW.TXT"), "fresh");
  EXPECT_EQ(Names(show_), (std::set<std::string>{"NEW.TXT", "S.TXT"}));
}

TEST(DosErrorTextTest, EveryKnownErrorHasItsOwnText) {
  std::set<std::string_view> texts;
  for (int error : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15, 19}) {
    SCOPED_TRACE(error);
    const std::string_view text = DosErrorText(static_cast<uint16_t>(error));
    // 7777h stands for a code with no text of its own, so matching it would mean a listed error
    // fell through to the general text.
    EXPECT_NE(text, DosErrorText(0x7777));
    texts.insert(text);
  }
  // The loop tries 15 codes; two sharing a text would leave the set smaller.
  EXPECT_EQ(texts.size(), 15u);
  EXPECT_EQ(DosErrorText(dos_error::kAccessDenied), "access denied");
}

}  // namespace
}  // namespace kalvero
