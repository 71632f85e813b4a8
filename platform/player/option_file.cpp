/*
 * Parses the option text line by line into PlayerOptions, stopping at the first error but
 * collecting warnings as it goes. Read cuts the lines; Line drops comments, sorts the tokens into
 * parts of a play entry or global options, and adds at most one entry. Errors are stored in
 * result_ and travel back as false. The options move into the result only once the whole text has
 * passed, so a failed read gives none.
 */
#include "platform/player/option_file.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "support/ascii.h"

namespace kalvero::player {

namespace {
constexpr size_t kMaxLine = 255;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::vector<std::string_view> Tokens(std::string_view line) {
  std::vector<std::string_view> tokens;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    // Trailing blanks leave i equal to start and add nothing. Line calls front() on each token, so
    // none may be empty.
    if (i > start) tokens.push_back(line.substr(start, i - start));
  }
  return tokens;
}

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<uint32_t> Number(std::string_view s, uint32_t low, uint32_t high) {
  uint32_t value = 0;
  // Refuses an empty value, signs and trailing letters before any conversion.
  if (!AllDigits(s)) return std::nullopt;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // A value too large for 32 bits, such as 4294967296, sets ec and is refused instead of wrapping.
  if (ec != std::errc() || end != s.data() + s.size() || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

// Holds the state of a single read. Read moves result_ out, so a Reader serves for one text.
class Reader {
 public:
  OptionFileResult Read(std::string_view text) {
    int number = 0;
    while (!text.empty()) {
      ++number;
      size_t end = text.find('\n');
      // Even the last line needs its LF, which also catches a text that was cut off.
      if (end == std::string_view::npos) {
        return Fail(number, "the file ends in the middle of this line (no CR LF)");
      }
      std::string_view line = text.substr(0, end);
      text.remove_prefix(end + 1);
      // The CR is optional; a line ending in LF alone is read the same way.
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (!Line(number, line)) return std::move(result_);
    }
    // Here number is the last line read, or 0 when the text was empty.
    if (options_.entries.empty()) return Fail(number, "the file has no play list");
    result_.options = std::move(options_);
    return std::move(result_);
  }

 private:
  OptionFileResult Fail(int line, std::string why) {
    Error(line, std::move(why));
    return std::move(result_);
  }

  // Returns false so that a caller can record the error and stop in one statement.
  bool Error(int line, std::string why) {
    result_.error = "line " + std::to_string(line) + ": " + why;
    return false;
  }

  void Warn(int line, std::string what) {
    result_.warnings.push_back("line " + std::to_string(line) + ": " + std::move(what));
  }

  bool Line(int number, std::string_view line) {
    // Checked before the comment is cut off, so comments count towards the limit and must be plain
    // text too.
    if (line.size() > kMaxLine) return Error(number, "longer than 255 characters");
    for (char c : line) {
      auto u = static_cast<unsigned char>(c);
      if ((u < 0x20 && c != '\t') || u >= 0x7F)
        return Error(number, "holds characters that are not text");
    }
    // From ";" on a line is a comment: the header and the device number.
    line = line.substr(0, line.find(';'));
    std::vector<std::string_view> tokens = Tokens(line);
    if (tokens.empty()) return true;

    // The tokens of an entry: "/" before every entry after the first, the
    // module's file and "/off:", and "/sh:".
    bool separator = false;
    std::vector<std::string_view> files;
    std::optional<uint32_t> offset;
    std::optional<std::string_view> program;
    // For example, "/ tune.mod /off:4096 /sh:part.exe" makes one entry with a module at offset
    // 4096 and a program. The parts may come in any order, and global options may stand among
    // them.
    for (size_t i = 0; i < tokens.size(); ++i) {
      std::string_view token = tokens[i];
      // Only a leading "/" separates entries. A later one has an empty name and ends up as an
      // unknown option with a warning.
      if (token == "/" && i == 0) {
        separator = true;
        continue;
      }
      if (token.front() != '/') {
        files.push_back(token);
        continue;
      }
      size_t colon = token.find(':');
      // The name's length is colon - 1, as the slash is left out: in "/off:4096" the colon is at 4
      // and the name is "off".
      std::string_view name = token.substr(1, colon == std::string_view::npos ? colon : colon - 1);
      std::optional<std::string_view> value;
      // Without a colon value stays unset, while "/off:" gives an empty one; options that take no
      // value can tell the two apart.
      if (colon != std::string_view::npos) value = token.substr(colon + 1);
      if (ascii::EqualIgnoringCase(name, "off")) {
        if (offset) return Error(number, "two /off: in one entry");
        // A missing value and a bad number both leave offset unset, so the next check reports
        // either.
        offset = value ? Number(*value, 0, UINT32_MAX) : std::nullopt;
        if (!offset) return Error(number, std::string(token) + " is not a byte offset");
      } else if (ascii::EqualIgnoringCase(name, "sh")) {
        if (program) return Error(number, "two /sh: in one entry");
        if (!value || value->empty()) return Error(number, "/sh: without a program name");
        program = value;
      } else if (!GlobalOption(number, token, name, value)) {
        return false;
      }
    }
    // A line of global options alone has already been applied and adds no entry.
    if (!separator && files.empty() && !offset && !program) return true;
    if (files.size() > 1) return Error(number, "more than one module file in an entry");
    if (!files.empty() && !offset) {
      return Error(number, "module file " + std::string(files[0]) + " without /off:");
    }
    if (offset && files.empty()) return Error(number, "/off: without a module file");
    // The "/ " that closes the list is an entry with nothing in it.
    if (files.empty() && !program) return true;
    PlayEntry entry;
    // offset is set here, since a file without one was refused above.
    if (!files.empty()) entry.module = PlayEntry::Module{std::string(files[0]), *offset};
    if (program) entry.program = std::string(*program);
    options_.entries.push_back(std::move(entry));
    return true;
  }

  bool GlobalOption(int number, std::string_view token, std::string_view name,
                    std::optional<std::string_view> value) {
    // Records the error itself, so callers just return false when it gives nothing.
    auto numeric = [&](uint32_t low, uint32_t high) -> std::optional<uint32_t> {
      auto n = value ? Number(*value, low, high) : std::nullopt;
      if (!n) {
        Error(number, std::string(token) + " is not a number from " + std::to_string(low) + " to " +
                          std::to_string(high));
      }
      return n;
    };
    if (ascii::EqualIgnoringCase(name, "loop")) {
      if (value) return Error(number, "/loop takes no value");
      options_.loop = true;
    } else if (ascii::EqualIgnoringCase(name, "d")) {
      // Without a value no name matches, so a bare "/d" is refused like an unknown device.
      auto found =
          std::find_if(kSoundDevices.begin(), kSoundDevices.end(), [&](const SoundDeviceName& d) {
            return value && ascii::EqualIgnoringCase(d.name, *value);
          });
      if (found == kSoundDevices.end())
        return Error(number, "unknown sound device in " + std::string(token));
      options_.device = found->device;
    } else if (ascii::EqualIgnoringCase(name, "irq")) {
      // The setup writes back whatever it found, 0 included: any 16-bit value
      // is a valid line, but only 2..15 can carry the player's ticks.
      auto n = numeric(0, 0xFFFF);
      if (!n) return false;
      auto line = static_cast<int>(*n);
      if (line >= PlayerOptions::kLowestIrq && line <= PlayerOptions::kHighestIrq) {
        options_.irq = line;
      } else {
        options_.irq = PlayerOptions::kDefaultIrq;
        Warn(number, std::string(token) + " is not a line from 2 to 15; ticking on line " +
                         std::to_string(PlayerOptions::kDefaultIrq));
      }
    } else if (ascii::EqualIgnoringCase(name, "port") || ascii::EqualIgnoringCase(name, "dma")) {
      // Written for the setup's sake; the player's sound goes through the
      // machine's card whatever they say.
      if (!numeric(0, 0xFFFF)) return false;
    } else if (ascii::EqualIgnoringCase(name, "f")) {
      // Text that is not a number is an error, but digits out of range only cost a warning:
      // "/f:fast" fails, while "/f:50000" mixes at 44000. Digits too long for 32 bits take the
      // second path too.
      if (!value || !AllDigits(*value)) {
        return Error(number, std::string(token) + " is not a number");
      }
      if (auto n = Number(*value, PlayerOptions::kMinRate, PlayerOptions::kMaxRate)) {
        options_.rate = static_cast<int>(*n);
      } else {
        options_.rate = PlayerOptions::kDefaultRate;
        Warn(number, std::string(token) + " is not a rate from " +
                         std::to_string(PlayerOptions::kMinRate) + " to " +
                         std::to_string(PlayerOptions::kMaxRate) + "; mixing at " +
                         std::to_string(PlayerOptions::kDefaultRate));
      }
    } else if (ascii::EqualIgnoringCase(name, "v")) {
      auto n = numeric(0, 255);
      if (!n) return false;
      options_.volume = static_cast<uint8_t>(*n);
    } else {
      // Unknown options do not stop the read, so the rest of the line still counts.
      Warn(number, "unknown option " + std::string(token) + " ignored");
    }
    return true;
  }

  PlayerOptions options_;
  OptionFileResult result_;
};
}  // namespace

int PlayerOptions::OutputChannels() const {
  switch (device) {
    case SoundDevice::kStereo:
    case SoundDevice::kGus:
      return 2;
    case SoundDevice::kMono:
      return 1;
    case SoundDevice::kSilence:
      return 0;
  }
  // Reached only when device holds none of the values above; it then counts as no sound.
  return 0;
}

OptionFileResult ReadOptionFile(std::string_view text) {
  // A fresh Reader for each call, so no options or warnings carry over from an earlier text.
  return Reader().Read(text);
}

}  // namespace kalvero::player
