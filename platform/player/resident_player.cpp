/*
 * Runs a show from its option file: it reads the options through DOS, installs the music player,
 * then walks the entries in order, starting a module and running a program where an entry names
 * them. LoadModule fetches a module from inside a larger file in two steps, header first and then
 * the rest. Problems are printed through Say, and those that end the show turn into an exit code
 * by way of Halt. The player has to be installed before the first entry and is removed after the
 * last.
 */
#include "platform/player/resident_player.h"

#include <vector>

#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/player/music_player.h"

namespace kalvero::player {

namespace {
constexpr std::string_view kName = "KALVERO.DVT: ";
// Far more than any option file the setup and the loader write.
constexpr size_t kMaxOptionFile = 64 * 1024;
// A DOS read takes a 16-bit byte count, so longer reads are split into pieces of 32 KB.
constexpr uint16_t kChunk = 0x8000;

void Say(Machine& pc, std::string_view text) {
  pc.dos().WriteStdout(std::string(kName) + std::string(text) + "\r\n");
}

std::string DosErrorMessage(uint16_t error) {
  return std::string(DosErrorText(error)) + " (DOS error " + std::to_string(error) + ")";
}

// Reads count bytes at the file's position; false when the file has fewer.
bool ReadExactly(Machine& pc, uint16_t handle, std::span<uint8_t> out, uint16_t& error) {
  // A read may return less than asked for, so the loop continues from what has actually arrived.
  size_t done = 0;
  while (done < out.size()) {
    size_t want = std::min<size_t>(kChunk, out.size() - done);
    auto got = pc.dos().ReadHost(handle, out.subspan(done, want));
    if (!got.ok()) {
      error = got.error;
      return false;
    }
    // Zero bytes without an error is the end of the file; without this exit the loop would never
    // finish. The error argument keeps its old value in that case.
    if (got.value == 0) return false;
    done += got.value;
  }
  return true;
}

std::optional<std::string> ReadWholeFile(Machine& pc, std::string_view path, std::string& error) {
  auto opened = pc.dos().Open(path, 0);
  if (!opened.ok()) {
    error = "cannot open " + std::string(path) + ": " + DosErrorMessage(opened.error);
    return std::nullopt;
  }
  std::string text;
  std::vector<uint8_t> chunk(kChunk);
  for (;;) {
    auto got = pc.dos().ReadHost(opened.value, chunk);
    if (!got.ok()) {
      error = "cannot read " + std::string(path) + ": " + DosErrorMessage(got.error);
      pc.dos().Close(opened.value);
      return std::nullopt;
    }
    if (got.value == 0) break;
    text.append(reinterpret_cast<const char*>(chunk.data()), got.value);
    // Tested after each append, so the text can pass the limit by up to one chunk before it is
    // refused; exactly 64 KB is still accepted.
    if (text.size() > kMaxOptionFile) {
      error = std::string(path) + " is too large for an option file";
      pc.dos().Close(opened.value);
      return std::nullopt;
    }
  }
  pc.dos().Close(opened.value);
  return text;
}

// What follows the "@", without the blanks DOS leaves around it.
std::optional<std::string_view> OptionFilePath(std::string_view tail) {
  while (!tail.empty() && (tail.front() == ' ' || tail.front() == '\t')) tail.remove_prefix(1);
  while (!tail.empty() && (tail.back() == ' ' || tail.back() == '\t' || tail.back() == '\r')) {
    tail.remove_suffix(1);
  }
  // A lone "@" names no file and is refused. The result is a view into the command tail, so it is
  // valid only as long as that text.
  if (tail.size() < 2 || tail.front() != '@') return std::nullopt;
  return tail.substr(1);
}
}  // namespace

std::unique_ptr<Program> MakeProgram() {
  return std::make_unique<ResidentPlayer>();
}

std::unique_ptr<ModulePlayer> LoadModule(Machine& pc, const PlayEntry::Module& where,
                                         const PlayerOptions& options, std::string& error) {
  std::string place = "module at " + where.file + " offset " + std::to_string(where.offset);
  // Seek takes a signed 32-bit distance; a larger offset would turn negative in the cast below.
  if (where.offset > static_cast<uint32_t>(INT32_MAX)) {
    error = place + ": offset out of reach";
    return nullptr;
  }
  auto opened = pc.dos().Open(where.file, 0);
  if (!opened.ok()) {
    error = place + ": " + DosErrorMessage(opened.error);
    return nullptr;
  }
  uint16_t handle = opened.value;
  // Closes the handle on every return from here on, the successful one included.
  struct Closer {
    Machine& pc;
    uint16_t handle;
    ~Closer() { pc.dos().Close(handle); }
  } closer{pc, handle};

  uint16_t readError = 0;
  auto seek = pc.dos().Seek(handle, static_cast<int32_t>(where.offset), 0);
  std::vector<uint8_t> bytes(ModuleHeader::kSize);
  if (!seek.ok() || !ReadExactly(pc, handle, bytes, readError)) {
    error = place + ": the file ends before a module header";
    return nullptr;
  }
  auto header = ReadModuleHeader(bytes, error);
  if (!header) {
    error = place + ": " + error;
    return nullptr;
  }
  // The length counts the header too. Growing the buffer keeps the header bytes already read, and
  // the rest is read in behind them, so ReadModule gets the module in one piece.
  bytes.resize(header->length);
  if (!ReadExactly(pc, handle, std::span<uint8_t>(bytes).subspan(ModuleHeader::kSize), readError)) {
    error =
        place + ": the file ends inside the module (" + std::to_string(header->length) + " bytes)";
    return nullptr;
  }
  auto image = ReadModule(bytes, error);
  if (!image) {
    error = place + ": " + error;
    return nullptr;
  }
  // Silence still plays the module for its timing, in mono to save work.
  int channels = std::max(options.OutputChannels(), 1);
  auto module =
      ModulePlayer::Create(std::move(*image), options.rate, channels, options.loop, error);
  if (!module) error = place + ": " + error;
  return module;
}

void ResidentPlayer::Main(Machine& pc, std::string_view commandTail) {
  auto path = OptionFilePath(commandTail);
  if (!path) {
    Say(pc, "start me with @ and the option file, as in KALVERO.DVT @KALVERO.CFG");
    // Main relies on Halt not returning: the code after each of these checks uses the very value
    // that was found missing.
    pc.dos().Halt(kExitBadStart);
  }
  std::string error;
  auto text = ReadWholeFile(pc, *path, error);
  if (!text) {
    Say(pc, error);
    pc.dos().Halt(kExitBadStart);
  }
  OptionFileResult read = ReadOptionFile(*text);
  // Warnings are printed before the result is checked, so they appear even when the file is
  // refused.
  for (const std::string& warning : read.warnings) Say(pc, std::string(*path) + " " + warning);
  if (!read.options) {
    Say(pc, std::string(*path) + " " + read.error);
    pc.dos().Halt(kExitBadStart);
  }
  const PlayerOptions& options = *read.options;

  MusicPlayer::Settings settings;
  settings.irq = options.irq;
  settings.rate = options.rate;
  settings.outputChannels = options.OutputChannels();
  settings.volume = options.volume;
  MusicPlayer player(pc, settings);
  // Install returns 0 for success and otherwise a DOS error.
  if (uint16_t failed = player.Install()) {
    Say(pc, "no memory for the player: " + DosErrorMessage(failed));
    pc.dos().Halt(kExitBadStart);
  }

  int programs = 0;
  int ran = 0;
  int modules = 0;
  // The module starts before the program of the same entry, so the program finds it already
  // playing. An entry without a module makes no Play call, and one without a program moves
  // straight on to the next entry.
  for (const PlayEntry& entry : options.entries) {
    if (entry.module) {
      auto module = LoadModule(pc, *entry.module, options, error);
      if (!module) {
        Say(pc, "cannot play the " + error + "; the show ends here");
        player.Remove();
        pc.dos().Halt(kExitModuleFailed);
      }
      player.Play(std::move(module));
      pc.NoteMilestone("module", std::to_string(++modules));
    }
    if (entry.program.empty()) continue;
    ++programs;
    // Unlike a module that fails, a program that cannot be started is only reported, and the list
    // goes on.
    if (uint16_t failed = pc.dos().Exec(entry.program, "")) {
      Say(pc, "cannot run " + entry.program + ": " + pc.dos().ExecFailureText(failed));
    } else {
      ++ran;
    }
  }
  player.Remove();
  // With three programs of which two fail, ran is 1 and the return is normal. A list of modules
  // alone has programs at 0 and also counts as played.
  if (programs > 0 && ran == 0) pc.dos().Halt(kExitNothingRan);
}

}  // namespace kalvero::player
