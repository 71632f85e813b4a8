/*
 * Parses the text of a song into a SongSource, line by line. Next() is the one place that moves to
 * another line and refills the current words; the sample, track and pattern parsers call it
 * themselves until they meet "end". Syntax, ranges and duplicate ids are checked here, and errors
 * carry the current line number. Whether a named track, pattern or instrument exists is left to
 * BuildSong, so these may be defined after the lines that use them.
 */
#include "artwork/music/song_source.h"

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "artwork/music/protracker.h"

namespace kalvero::music {
namespace {

// Splits a line into words; a double-quoted string is one word, a word that
// begins with '#' starts a comment (so "A#2" stays a note).
std::vector<std::string> Words(const std::string& line) {
  // Quotes and '#' count only at the start of a word. An empty pair of quotes yields an empty
  // word, and a carriage return is treated as a space, so files with Windows line ends parse
  // alike.
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == '#') break;
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '"') {
      const size_t close = line.find('"', i + 1);
      // No line number is known here; Next() catches this and reports it with one.
      if (close == std::string::npos) throw std::invalid_argument("unclosed quote");
      words.push_back(line.substr(i + 1, close - i - 1));
      i = close + 1;
    } else {
      size_t end = i;
      while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') {
        ++end;
      }
      words.push_back(line.substr(i, end - i));
      i = end;
    }
  }
  return words;
}

// std::stoi stops at the first character it can't use, so "12x" would pass as 12 without the
// length test. A leading sign is accepted, which ParseUse relies on. Bad and oversized numbers
// throw different types, both derived from std::logic_error.
int Integer(const std::string& word) {
  size_t used = 0;
  const int value = std::stoi(word, &used);
  if (used != word.size()) throw std::invalid_argument(word);
  return value;
}

// "A04" -> effect 0xA, param 0x04.
bool ParseEffect(const std::string& word, int& effect, int& param) {
  // With all three digits checked first, the conversions can't throw, and a false result leaves
  // both outputs untouched.
  if (word.size() != 3) return false;
  for (char c : word) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  effect = std::stoi(word.substr(0, 1), nullptr, 16);
  param = std::stoi(word.substr(1, 2), nullptr, 16);
  return true;
}

// Good for a single Parse(), which moves the finished song out.
class Parser {
 public:
  Parser(const std::string& text, const std::string& name) : name_(name) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines_.push_back(line);
  }

  SongSource Parse() {
    while (Next()) {
      // Refers into words_, which the block parsers refill through Next(), so it must not be read
      // after they return.
      const std::string& head = words_[0];
      if (head == "module") {
        Expect(2);
        song_.title = words_[1];
        if (song_.title.size() > 20) Fail("title longer than 20 characters");
      } else if (head == "signature") {
        Expect(2);
        song_.signature = words_[1];
        // Zero stands for a signature the player does not know. ParsePattern sizes its channel
        // lists by this count.
        song_.channels = ChannelsOfSignature(song_.signature);
        if (song_.channels == 0) Fail("unknown signature '" + song_.signature + "'");
      } else if (head == "size") {
        Expect(2);
        song_.size = static_cast<size_t>(Integer(words_[1]));
      } else if (head == "sample") {
        ParseSample();
      } else if (head == "track") {
        ParseTrack();
      } else if (head == "pattern") {
        ParsePattern();
      } else if (head == "section") {
        if (words_.size() < 3) Fail("a section needs a name and at least one pattern");
        song_.sections.push_back({words_[1], {words_.begin() + 2, words_.end()}});
      } else {
        Fail("unknown statement '" + head + "'");
      }
    }
    // These run at the end of the text, because the statements may come in different orders; the
    // error then names the last line.
    if (song_.channels == 0) Fail("no signature given");
    if (song_.size == 0) Fail("no size given");
    if (song_.sections.empty()) Fail("no sections");
    return std::move(song_);
  }

 private:
  // Moves to the next line with words; false at the end of the text.
  bool Next() {
    // The counter moves before the line is read, so it is the one-based number of the current line
    // and the index is one less. Blank and comment lines give no words and are skipped.
    while (line_ < lines_.size()) {
      ++line_;
      try {
        words_ = Words(lines_[line_ - 1]);
      } catch (const std::invalid_argument& e) {
        Fail(e.what());
      }
      if (!words_.empty()) return true;
    }
    return false;
  }

  [[noreturn]] void Fail(const std::string& what) const {
    throw std::runtime_error(name_ + ":" + std::to_string(line_) + ": " + what);
  }

  // The count includes the keyword itself: Expect(2) means one value.
  void Expect(size_t count) const {
    if (words_.size() != count)
      Fail("'" + words_[0] + "' takes " + std::to_string(count - 1) + " value(s)");
  }

  int IntegerWord(size_t index) const {
    if (index >= words_.size()) Fail("missing number");
    try {
      return Integer(words_[index]);
    } catch (const std::logic_error&) {
      Fail("'" + words_[index] + "' is not a number");
    }
  }

  // Reads up to "end". Keys other than name, volume and length are handed to the sound recipe.
  void ParseSample() {
    if (words_.size() != 3 || (words_[2] != "tone" && words_[2] != "drum")) {
      Fail("expected 'sample <id> tone|drum'");
    }
    SampleSource sample;
    sample.id = words_[1];
    sample.name = words_[1];
    // Taken before Next() moves on, so later errors about this sample point at its opening line.
    sample.line = static_cast<int>(line_);
    sample.recipe.kind = words_[2] == "tone" ? SoundKind::kTone : SoundKind::kDrum;
    for (const SampleSource& other : song_.samples) {
      if (other.id == sample.id) Fail("sample '" + sample.id + "' defined twice");
    }
    while (true) {
      if (!Next()) Fail("sample without 'end'");
      const std::string& key = words_[0];
      if (key == "end") break;
      if (key == "name") {
        Expect(2);
        sample.name = words_[1];
        if (sample.name.size() > 22) Fail("sample name longer than 22 characters");
      } else if (key == "volume") {
        Expect(2);
        sample.volume = IntegerWord(1);
        if (sample.volume < 0 || sample.volume > 64) Fail("volume must be 0..64");
      } else if (key == "length") {
        Expect(2);
        // "rest" leaves the length unset, just as leaving the line out does; BuildSong then gives
        // the sample the bytes that remain.
        if (words_[1] != "rest") {
          const int length = IntegerWord(1);
          if (length < 2 || length % 2 != 0) Fail("length must be even and at least 2");
          sample.length = static_cast<size_t>(length);
        }
      } else {
        // The recipe knows nothing of lines, so its errors are caught and raised again with the
        // position.
        try {
          SetRecipeParameter(sample.recipe, key, {words_.begin() + 1, words_.end()});
        } catch (const std::runtime_error& e) {
          Fail(e.what());
        }
      }
    }
    // Tested before adding, so the 32nd sample is the one that fails.
    if (song_.samples.size() == kSampleSlots) Fail("more than 31 samples");
    song_.samples.push_back(std::move(sample));
  }

  void ParseTrack() {
    if (words_.size() != 3 && words_.size() != 4) Fail("expected 'track <id> <rows> [instrument]'");
    Track track;
    track.id = words_[1];
    track.rows = IntegerWord(2);
    track.line = static_cast<int>(line_);
    // Has to be a copy: the first Next() below replaces words_.
    const std::string instrument = words_.size() == 4 ? words_[3] : "";
    if (track.rows < 1 || track.rows > kRowsPerPattern) Fail("a track has 1..64 rows");
    if (song_.tracks.count(track.id) != 0) Fail("track '" + track.id + "' defined twice");
    // Starting at -1 admits row 0, while the comparison below refuses a repeated row, so no two
    // lines can fill the same cell.
    int lastRow = -1;
    while (true) {
      if (!Next()) Fail("track without 'end'");
      if (words_[0] == "end") break;
      if (words_.size() < 2 || words_.size() > 4)
        Fail("expected '<row> <note> [instrument [effect]]'");
      TrackRow cell;
      cell.row = IntegerWord(0);
      if (cell.row <= lastRow || cell.row >= track.rows)
        Fail("rows must rise and stay inside the track");
      lastRow = cell.row;
      const std::optional<int> note = ParseNote(words_[1]);
      if (!note) Fail("'" + words_[1] + "' is not a note C-1 .. B-3 or ---");
      cell.note = *note;
      // An instrument given on the row wins, even without a note. Otherwise a note takes the
      // track's default, and "." only holds the column open: "8 --- . A04" is an effect with
      // neither note nor sample.
      if (words_.size() >= 3 && words_[2] != ".")
        cell.instrument = words_[2];
      else if (cell.note != 0)
        cell.instrument = instrument;
      if (words_.size() == 4) {
        if (!ParseEffect(words_[3], cell.effect, cell.param))
          Fail("'" + words_[3] + "' is not an effect");
        // Sync commands are kept to the pattern, so a track used several times can't repeat one.
        if (cell.effect == 0x8) Fail("8xy is the sync command: put it in the pattern with 'sync'");
        cell.hasEffect = true;
      }
      track.cells.push_back(cell);
    }
    song_.tracks.emplace(track.id, std::move(track));
  }

  void ParsePattern() {
    Expect(2);
    PatternSource pattern;
    pattern.id = words_[1];
    pattern.line = static_cast<int>(line_);
    pattern.channels.resize(static_cast<size_t>(song_.channels));
    for (const PatternSource& other : song_.patterns) {
      if (other.id == pattern.id) Fail("pattern '" + pattern.id + "' defined twice");
    }
    // Channel lists and range checks depend on the signature's count, which is still 0 until that
    // statement has been read.
    if (song_.channels == 0) Fail("the signature must come before the patterns");
    std::set<int> channelsGiven;
    while (true) {
      if (!Next()) Fail("pattern without 'end'");
      const std::string& head = words_[0];
      if (head == "end") break;
      if (head == "sync" || head == "fx") {
        ParseCellEffect(pattern, head == "sync");
        continue;
      }
      if (head.size() < 2 || head.back() != ':')
        Fail("expected '<channel>: <tracks>', 'sync' or 'fx'");
      int channel = 0;
      try {
        // The colon is cut off first, so "3:" gives channel 3.
        channel = Integer(head.substr(0, head.size() - 1));
      } catch (const std::logic_error&) {
        Fail("bad channel '" + head + "'");
      }
      if (channel < 1 || channel > song_.channels) Fail("channel out of range");
      // A channel that is never given keeps an empty list, which BuildPattern accepts as silence.
      if (!channelsGiven.insert(channel).second) Fail("channel given twice");
      for (size_t i = 1; i < words_.size(); ++i) {
        // Channels count from 1 in the text and from 0 in the list.
        pattern.channels[static_cast<size_t>(channel - 1)].push_back(ParseUse(words_[i]));
      }
    }
    song_.patterns.push_back(std::move(pattern));
  }

  // "name", "name+5", "name-2" or "_16" (sixteen empty rows).
  TrackUse ParseUse(const std::string& word) const {
    TrackUse use;
    // The underscore marks a rest, so a track whose id begins with one can't be used in a pattern.
    if (word[0] == '_') {
      try {
        use.rows = Integer(word.substr(1));
      } catch (const std::logic_error&) {
        Fail("bad rest '" + word + "'");
      }
      if (use.rows < 1 || use.rows > kRowsPerPattern) Fail("bad rest '" + word + "'");
      return use;
    }
    // The first sign ends the name: "lead-12" is track "lead" moved down twelve notes. A track id
    // therefore can't itself contain '+' or '-' and still be named here.
    const size_t sign = word.find_first_of("+-");
    use.track = word.substr(0, sign);
    if (sign != std::string::npos) {
      try {
        // The substring keeps its sign, so the number comes out signed.
        use.transpose = Integer(word.substr(sign));
      } catch (const std::logic_error&) {
        Fail("bad transposition in '" + word + "'");
      }
    }
    return use;
  }

  // Handles both "fx" and "sync". Rows count from 0 but channels from 1: "fx 16 2 C40" sets effect
  // 12 with param 64 on row 16, channel index 1.
  void ParseCellEffect(PatternSource& pattern, bool sync) {
    Expect(4);
    CellEffect cell;
    cell.row = IntegerWord(1);
    cell.channel = IntegerWord(2) - 1;
    cell.line = static_cast<int>(line_);
    if (cell.row < 0 || cell.row >= kRowsPerPattern) Fail("row out of range");
    if (cell.channel < 0 || cell.channel >= song_.channels) Fail("channel out of range");
    if (sync) {
      // "sync 0 4 21": byte 2 := 1
      if (words_[3].size() != 2 || !std::isxdigit(static_cast<unsigned char>(words_[3][0])) ||
          !std::isxdigit(static_cast<unsigned char>(words_[3][1]))) {
        Fail("a sync is two hex digits: byte and value");
      }
      cell.effect = 0x8;
      // The two digits share one param, the byte in the high half and the value in the low: "21"
      // is stored as 0x21.
      cell.param = std::stoi(words_[3], nullptr, 16);
      pattern.syncs.push_back(cell);
    } else {
      if (!ParseEffect(words_[3], cell.effect, cell.param))
        Fail("'" + words_[3] + "' is not an effect");
      if (cell.effect == 0x8) Fail("8xy is the sync command: use 'sync'");
      pattern.effects.push_back(cell);
    }
  }

  std::string name_;
  std::vector<std::string> lines_;
  // Zero until the first Next(), then the one-based line that Fail reports.
  size_t line_ = 0;
  std::vector<std::string> words_;
  SongSource song_;
};

}  // namespace

SongSource ParseSong(const std::string& text, const std::string& name) {
  return Parser(text, name).Parse();
}

SongSource LoadSong(const std::string& path) {
  // Binary mode passes carriage returns through unchanged; Words() skips them.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path + ": cannot open");
  std::ostringstream text;
  text << in.rdbuf();
  // Only the part after the last slash is kept, so errors begin with the bare file name.
  const size_t slash = path.find_last_of('/');
  return ParseSong(text.str(), slash == std::string::npos ? path : path.substr(slash + 1));
}

}  // namespace kalvero::music
