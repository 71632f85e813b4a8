/*
 * Runs the setup program from the first screen to the exit code. Main prepares the screen, loads
 * the settings, and then repeats the main menu, opening an option menu for each enabled option
 * chosen, until a run or exit entry ends the loop. The two run choices write the option file and
 * halt with a code that tells which run was chosen and whether the file went to drive C. Each
 * redraw of the background wipes the menus and the status line, so these are drawn again after it.
 */
#include "setup/sound_setup.h"

#include <string>
#include <string_view>
#include <utility>

#include "artwork/fonts/fonts.h"
#include "artwork/pictures/setup_background.h"
#include "loader/option_file.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/ports.h"
#include "runtime/screen/palette_fades.h"
#include "runtime/screen/palette_table.h"
#include "runtime/screen/video.h"
#include "runtime/text/bitmap_font.h"
#include "setup/list_menu.h"
#include "setup/menu_tables.h"
#include "setup/settings_file.h"
#include "setup/setup_keyboard.h"
#include "setup/sound_settings.h"

namespace kalvero::setup {

namespace {
using artwork::setup_background::BackgroundPalette;
using artwork::setup_background::BackgroundPicture;
using artwork::setup_background::kFlashColour;
using artwork::setup_background::PictureBytes;

constexpr uint8_t kStatusColour = 254;
constexpr uint16_t kStatusRow = 190;
constexpr uint8_t kStatusSpacing = 1;
constexpr uint8_t kFlashFirst = kFlashColour;
constexpr uint8_t kFlashCount = 1;

enum class Message : uint8_t { kUnits = 1, kTouched = 2 };

class SoundSetup : public Program {
 public:
  void Main(Machine& pc, std::string_view) override {
    pc_ = &pc;
    SetupKeyboard keyboard(pc);
    runtime::Video video(pc);
    runtime::PaletteFades fades(pc);
    runtime::BitmapFont font(pc);
    ListMenu menu(pc, font, menuFont_);
    // Points to a local of Main, for ErrorExit, which is called only while Main is running.
    video_ = &video;

    keyboard.EmptyKeyboardBuffer();
    video.SetMode13();
    SetUpScreen(video, fades, font);
    LoadSettings();

    do {
      DrawStatusLine(font);
      // SetupState doubles as the cursor: the values 1 to 7 are also the rows, so the menu reopens
      // on the option just left.
      menu.SetUp(mainMenu_, SetupState, 0, false);
      // Escape returns 255, the same value as EXIT TO DOS, so both end the loop the same way.
      SetupState = static_cast<uint8_t>(menu.RunListMenu());
      if (SetupState >= kSoundCard && SetupState <= kDmaChannel &&
          mainMenu_[MainMenuSlot(SetupState)].enabled) {
        OpenOptionMenu(fades, menu, SetupState);
      }
    } while (SetupState != kExitToDos && SetupState != kRunDemo && SetupState != kRunDemoLooping);

    fades.FadeRangeToWhite(kFlashFirst, kFlashCount);
    ShowBackground();
    if (SetupState == kExitToDos) {
      fades.FadeOut();
      video.RestoreMode();
      // Halt does not return, so leaving this way writes no file and drops the changes made in the
      // menus.
      pc.dos().Halt(kExitLeft);
    }
    const SectionWritten written = WriteOptionFile(pc.dos(), settings_.Section());
    // Writing comes before the fade to black, so a failure can still go back to the old video mode
    // and print its message.
    if (written == SectionWritten::kNowhere) ErrorExit(Message::kUnits);
    fades.FadeOut();
    // The screen stays in mode 13h, all black, for the show.
    const bool driveC = written == SectionWritten::kDriveC;
    if (SetupState == kRunDemo) {
      pc.dos().Halt(driveC ? kExitRunDemoFromDriveC : kExitRunDemo);
    }
    pc.dos().Halt(driveC ? kExitRunDemoLoopingFromDriveC : kExitRunDemoLooping);
  }

 private:
  void SetUpScreen(runtime::Video& video, runtime::PaletteFades& fades, runtime::BitmapFont& font) {
    runtime::PaletteTableModule(*pc_, BackgroundPalette()).LoadPaletteTable();
    // Entry 128, red, outlines the boxes. The font adds its ink value 1 to the colour, so the
    // cursor row shows in 129, blue, and disabled rows in 130, grey.
    video.SetDacEntry(kCursorColour, 63, 0, 0);
    video.SetDacEntry(kCursorColour + 1, 0, 0, 63);
    video.SetDacEntry(kCursorColour + 2, 32, 32, 32);
    // Saved only after the three menu colours are set, so that the saved palette includes them.
    fades.SavePalette();
    font.LoadFont(menuFont_, artwork::fonts::kSetupMenuFont);
    font.LoadFont(statusFont_, artwork::fonts::kSetupStatusFont);
    statusFont_.colour = kStatusColour;
    ShowBackground();
  }

  void ShowBackground() {
    const PictureBytes& picture = BackgroundPicture();
    pc_->memory().WriteBlock({ports::kVgaSegment, 0}, picture.data(), picture.size());
  }

  // The option file of the current directory, else the one on drive C, else
  // the defaults and what the environment says.  When the current
  // directory's file cannot be written, the choices went to drive C: that
  // file comes first, or a stale read-only file would hide them for ever.
  void LoadSettings() {
    Dos& dos = pc_->dos();
    // Starts from the defaults, which stay for whatever a file does not give.
    loader::SoundSection section = settings_.Section();
    std::string_view first = loader::kOptionFileName;
    std::string_view second = loader::kDriveCOptionFileName;
    if (!CanWriteOptionFile(dos)) std::swap(first, second);
    SectionRead read = ReadSoundSection(dos, first, section);
    // The second file is tried only when the first is missing or incomplete. A wrong header in the
    // first ends the program without looking at the second.
    if (read == SectionRead::kNotRead) read = ReadSoundSection(dos, second, section);
    if (read == SectionRead::kWrongHeader) ErrorExit(Message::kTouched);
    if (read == SectionRead::kRead) {
      settings_.Take(section);
    } else {
      settings_.DetectSoundCard(dos.GetEnv("ULTRASND"), dos.GetEnv("BLASTER"));
    }
    // Needed on both paths, as neither the file nor the detection sets the menu positions or the
    // status texts.
    settings_.FinishLoad(mainMenu_);
  }

  void DrawStatusLine(runtime::BitmapFont& font) {
    const std::string line = settings_.StatusLine(mainMenu_);
    const int pitch = statusFont_.width + kStatusSpacing;
    // Centres the line on the 320-pixel screen: 30 characters at a pitch of 8 take 240 pixels and
    // start at x = 40.
    const int x = (320 - static_cast<int>(line.size()) * pitch) / 2;
    font.DrawTextAt(ports::kVgaSegment, static_cast<uint16_t>(x), kStatusRow, statusFont_,
                    kStatusSpacing, line);
  }

  void OpenOptionMenu(runtime::PaletteFades& fades, ListMenu& menu, uint8_t option) {
    fades.FadeRangeToWhite(kFlashFirst, kFlashCount);
    // The list menu has no frame or background of its own, so the main menu must be wiped before
    // the option menu is drawn.
    ShowBackground();
    fades.FadeRangeFromWhite(kFlashFirst, kFlashCount);
    const OptionMenu optionMenu = settings_.OptionMenuFor(option);
    menu.SetUp(optionMenu.entries, optionMenu.cursor, optionMenu.tickedValue, true);
    const uint16_t result = menu.RunListMenu();
    // Escape leaves the settings as they were. A choice must be applied before the texts are
    // renewed, because they are built from the menu positions it sets.
    if (result != kMenuLeft) settings_.ApplyChoice(mainMenu_, option, result);
    settings_.UpdateStatusText();
    ShowBackground();
  }

  [[noreturn]] void ErrorExit(Message message) {
    // The old video mode comes back first, so that the message is printed on the DOS screen and
    // not in mode 13h.
    video_->RestoreMode();
    const std::string_view text = message == Message::kUnits ? kUnitsMessage : kTouchedMessage;
    pc_->dos().WriteStdout(std::string(text) + std::string(loader::kLineEnd));
    pc_->dos().Halt(kExitLeft);
  }

  Machine* pc_ = nullptr;
  runtime::Video* video_ = nullptr;
  runtime::FontRecord menuFont_;
  runtime::FontRecord statusFont_;
  MainMenuEntries mainMenu_ = MainMenu;
  SoundSettings settings_;
  uint8_t SetupState = kRunDemo;
};

}  // namespace

std::unique_ptr<Program> MakeProgram() {
  return std::make_unique<SoundSetup>();
}

}  // namespace kalvero::setup
