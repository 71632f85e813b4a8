#include "tests/support/test_show.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "loader/end_screen.h"
#include "loader/show_loader.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "setup/sound_setup.h"
#include "tests/support/option_lines.h"

namespace kalvero::test {

namespace fs = std::filesystem;

namespace {
std::unique_ptr<Program> MakeRecordingPlayer() {
  return std::make_unique<RecordingPlayer>();
}

std::optional<std::string> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing file gives nullopt, an empty one an empty string, so a test can tell them apart.
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Beyond any test's key script: a test that waits for a key that never comes
// ends with the machine switched off instead of hanging.
constexpr VirtualTime kPowerOff = 600 * kSecond;
}  // namespace

TestShow::TestShow() {
  showDir = root_ / "show";
  driveC = root_ / "c";
  fs::create_directories(showDir);
  fs::create_directories(driveC);
  pc.dos().SetRoots(showDir, driveC);
  pc.dos().SetPrograms(&registry);
  // The callback keeps `this`, so the object must stay where it was built.
  pc.dos().SetStdout([this](std::string_view text) { output += text; });
  pc.PowerOffAt(kPowerOff);
  // The recorded tails are cleared here but not in the destructor, so they last until the next
  // TestShow is built.
  RecordingPlayer::tails.clear();
  RecordingPlayer::onStart = nullptr;
  FixedSetup::body = nullptr;
}

TestShow::~TestShow() {
  // A hook may refer to a test's locals, so it must not outlive the test.
  RecordingPlayer::onStart = nullptr;
  FixedSetup::body = nullptr;
}

void TestShow::AddProgram(std::string id, std::string fileName, ProgramFactory make) {
  // The file is written first because the registration below moves `id` and `fileName` away.
  WriteShowFile(fileName, [&] {
    const std::vector<uint8_t> file = MakeProgramFile(id, "needs the KALVERO virtual PC");
    return std::string(file.begin(), file.end());
  }());
  registry.Add({std::move(id), std::move(fileName), make});
}

void TestShow::AddShowPrograms() {
  AddProgram("loader", "KALVERO.EXE", &loader::MakeProgram);
  AddProgram("setup", "KALVERO.000", &setup::MakeProgram);
  AddProgram("player", "KALVERO.DVT", &MakeRecordingPlayer);
}

namespace {
void WriteFile(const fs::path& path, std::string_view bytes) {
  // The stream is a temporary, so it is flushed and closed at the end of the statement, before any
  // program looks for the file.
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
}  // namespace

void TestShow::WriteShowFile(const std::string& name, std::string_view bytes) const {
  WriteFile(showDir / name, bytes);
}

void TestShow::WriteDriveCFile(const std::string& name, std::string_view bytes) const {
  WriteFile(driveC / name, bytes);
}

std::optional<std::string> TestShow::ReadShowFile(const std::string& name) const {
  return ReadFile(showDir / name);
}

std::optional<std::string> TestShow::ReadDriveCFile(const std::string& name) const {
  return ReadFile(driveC / name);
}

void TestShow::MakeShowDirReadOnly() const {
  // Only the write bits go: files can still be read, and existing ones still overwritten, but none
  // can be created or deleted. Test files must therefore be written before.
  fs::permissions(showDir,
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

void TestShow::MakeDriveCReadOnly() const {
  fs::permissions(driveC, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

// Only schedules the bytes; they arrive as virtual time passes, so it is called before Run. With
// spacing 100 the first key goes down at `first` and up at `first` + 50, and the second goes down
// at `first` + 100, so no two keys overlap.
void TestShow::PressKeys(std::initializer_list<Key> keys, VirtualTime first, VirtualTime spacing) {
  VirtualTime t = first;
  for (const Key& key : keys) {
    std::vector<uint8_t> make, release;
    if (key.extended) {
      // Extended keys send E0h before both codes: the up arrow is E0 48 down and E0 C8 up.
      make.push_back(0xE0);
      release.push_back(0xE0);
    }
    make.push_back(key.scanCode);
    // The release code is the make code with bit 7 set: 1Ch becomes 9Ch.
    release.push_back(static_cast<uint8_t>(key.scanCode | 0x80));
    pc.ScheduleKeyBytes(t, make);
    pc.ScheduleKeyBytes(t + spacing / 2, release);
    t += spacing;
  }
}

uint32_t TestShow::Run(std::string_view fileName, std::string_view tail) {
  const uint16_t error = pc.dos().Exec(fileName, tail);
  // Bit 16 marks a failed exec: DOS error 2 comes back as 10002h, which no 16-bit return code can
  // equal.
  if (error != 0) return 0x10000u | error;
  return pc.dos().ReturnCode();
}

uint8_t TestShow::VideoMode() {
  // Taken from the BIOS data area, so it is the mode the BIOS last noted.
  return pc.memory().Read8(Bios::kVideoMode);
}

bool TestShow::EndScreenShown() {
  loader::EndScreenCells text{};
  // Colour text memory starts at B800:0000. Every character and attribute must match, and the
  // cursor must stand at the start of row 6, counted from 0.
  pc.memory().ReadBlock({0xB800, 0}, text.data(), text.size());
  return VideoMode() == 3 && text == loader::EndScreenImage && pc.bios().cursorRow() == 6 &&
         pc.bios().cursorColumn() == 0;
}

std::string OptionFileText(const std::vector<std::string>& soundSection, bool withSequence) {
  std::string text;
  for (const std::string& line : soundSection) text += line + "\r\n";
  if (withSequence) {
    text += player::testing::Text(player::testing::ShowSequence());
  }
  return text;
}

}  // namespace kalvero::test
