/*
 * Assembles a parsed song into a module of exactly the size the source asks for. Walking the
 * sections fills the order list and builds each pattern at its first use, laying tracks row by row
 * and then adding the pattern's own effects. Next come checks that the defined patterns, tracks
 * and samples are used. Sample data is synthesised last, because the sample without a length can
 * be sized only when the pattern count and the other lengths are known.
 */
#include "artwork/music/song_builder.h"

#include <map>
#include <set>
#include <stdexcept>

#include "artwork/music/synth.h"

namespace kalvero::music {
namespace {

void Fail(const std::string& what) {
  throw std::runtime_error(what);
}

std::string Where(const PatternSource& pattern) {
  return "pattern '" + pattern.id + "' (line " + std::to_string(pattern.line) + ")";
}

// Fills one cell that starts out zeroed, so a missing note or instrument simply stays 0.
// Transposition moves real notes only: C-2 (13) with +5 becomes 18, F-2.
void LayCell(Cell& out, const TrackRow& cell, const TrackUse& use, const Track& track,
             const PatternSource& source, const std::map<std::string, int>& sampleNumbers) {
  if (cell.note != 0) {
    const int note = cell.note + use.transpose;
    if (note < 1 || note > kNoteCount) {
      Fail(Where(source) + ": '" + use.track + "' transposed out of C-1 .. B-3");
    }
    out.note = static_cast<uint8_t>(note);
  }
  if (!cell.instrument.empty()) {
    const auto number = sampleNumbers.find(cell.instrument);
    if (number == sampleNumbers.end()) {
      Fail("track '" + track.id + "' (line " + std::to_string(track.line) + "): no sample '" +
           cell.instrument + "'");
    }
    out.sample = static_cast<uint8_t>(number->second);
  }
  out.effect = static_cast<uint8_t>(cell.effect);
  out.param = static_cast<uint8_t>(cell.param);
}

// Lays each channel's tracks end to end, with `row` as the running position; a use with an empty
// track name is a rest that only moves it on.
Pattern BuildPattern(const SongSource& song, const PatternSource& source,
                     const std::map<std::string, int>& sampleNumbers) {
  Pattern pattern(song.channels);
  for (int channel = 0; channel < song.channels; ++channel) {
    int row = 0;
    for (const TrackUse& use : source.channels[static_cast<size_t>(channel)]) {
      if (use.track.empty()) {
        row += use.rows;
        continue;
      }
      const auto found = song.tracks.find(use.track);
      if (found == song.tracks.end()) Fail(Where(source) + ": no track '" + use.track + "'");
      const Track& track = found->second;
      // The test keeps At() inside the cells. A 32-row track at row 48 is not laid, but still
      // counts, so the error names 80 rows.
      if (row + track.rows <= kRowsPerPattern) {  // an overfull channel is reported below
        for (const TrackRow& cell : track.cells) {
          LayCell(pattern.At(row + cell.row, channel), cell, use, track, source, sampleNumbers);
        }
      }
      row += track.rows;
    }
    // A channel with no uses at all is allowed and stays silent; one that has some must add up to
    // exactly 64 rows.
    if (!source.channels[static_cast<size_t>(channel)].empty() && row != kRowsPerPattern) {
      Fail(Where(source) + ": channel " + std::to_string(channel + 1) + " has " +
           std::to_string(row) + " rows, not 64");
    }
  }
  // Runs after the tracks are laid, so a clash with a track's own effect is caught as well as one
  // between two lines of the pattern.
  for (const std::vector<CellEffect>* list : {&source.effects, &source.syncs}) {
    for (const CellEffect& effect : *list) {
      Cell& cell = pattern.At(effect.row, effect.channel);
      if (cell.effect != 0 || cell.param != 0) {
        Fail(Where(source) + ": line " + std::to_string(effect.line) +
             " puts an effect on a cell that has one");
      }
      cell.effect = static_cast<uint8_t>(effect.effect);
      cell.param = static_cast<uint8_t>(effect.param);
    }
  }
  return pattern;
}

}  // namespace

// The source may hold at most 31 samples, since they index the module's fixed slots directly;
// ParseSong sees to that.
BuiltSong BuildSong(const SongSource& song) {
  BuiltSong built;
  Module& module = built.module;
  module.title = song.title;
  module.signature = song.signature;
  module.channels = song.channels;

  std::map<std::string, int> sampleNumbers;
  // Numbers start at 1 because 0 in a cell means no sample.
  for (size_t i = 0; i < song.samples.size(); ++i)
    sampleNumbers[song.samples[i].id] = static_cast<int>(i) + 1;

  // Patterns are numbered as the order list first meets them.
  std::map<std::string, int> patternNumbers;
  for (const Section& section : song.sections) {
    BuiltSection out{section.name, static_cast<int>(module.orders.size()), 0};
    for (const std::string& id : section.patterns) {
      auto number = patternNumbers.find(id);
      // A repeated pattern is stored once: sections playing A B A give orders 0 1 0 and two
      // patterns.
      if (number == patternNumbers.end()) {
        const PatternSource* source = nullptr;
        for (const PatternSource& p : song.patterns) {
          if (p.id == id) source = &p;
        }
        if (source == nullptr) Fail("section '" + section.name + "': no pattern '" + id + "'");
        number = patternNumbers.emplace(id, static_cast<int>(module.patterns.size())).first;
        module.patterns.push_back(BuildPattern(song, *source, sampleNumbers));
      }
      // The cast loses nothing in a song that passes: each stored pattern has at least one order,
      // and more than 128 orders fail below.
      module.orders.push_back(static_cast<uint8_t>(number->second));
      ++out.orderCount;
    }
    built.sections.push_back(out);
  }
  if (module.orders.size() > kOrderSlots) Fail("more than 128 orders");
  for (const PatternSource& p : song.patterns) {
    if (patternNumbers.count(p.id) == 0) Fail(Where(p) + " is in no section");
  }
  // What nothing plays only costs bytes; say so instead of storing it.
  std::set<std::string> tracksUsed;
  // Looking at the pattern sources is enough, as the check above has proved that each of them is
  // in a section.
  for (const PatternSource& p : song.patterns) {
    for (const std::vector<TrackUse>& channel : p.channels) {
      for (const TrackUse& use : channel) tracksUsed.insert(use.track);
    }
  }
  std::set<int> samplesPlayed;
  // Reads the finished cells. The 0 of empty cells gets in too, but matches no sample.
  for (const Pattern& pattern : module.patterns) {
    for (const Cell& cell : pattern.cells) samplesPlayed.insert(cell.sample);
  }
  for (const auto& [id, track] : song.tracks) {
    if (tracksUsed.count(id) == 0) {
      Fail("track '" + id + "' (line " + std::to_string(track.line) + ") is in no pattern");
    }
  }
  for (size_t i = 0; i < song.samples.size(); ++i) {
    if (samplesPlayed.count(static_cast<int>(i) + 1) == 0) {
      Fail("sample '" + song.samples[i].id + "' (line " + std::to_string(song.samples[i].line) +
           ") is played nowhere");
    }
  }

  // The sample without a length takes what the module's size leaves.
  size_t fixed = kHeaderBytes + module.patterns.size() * PatternBytes(module.channels);
  const SampleSource* rest = nullptr;
  for (const SampleSource& sample : song.samples) {
    if (sample.length) {
      fixed += *sample.length;
    } else if (rest != nullptr) {
      Fail("samples '" + rest->id + "' and '" + sample.id + "' both take the rest");
    } else {
      rest = &sample;
    }
  }
  // Must come before the subtraction, which is unsigned and would wrap to a huge remainder.
  if (fixed > song.size)
    Fail("patterns and samples need " + std::to_string(fixed) + " bytes, over the size");
  const size_t left = song.size - fixed;
  if (rest == nullptr && left != 0)
    Fail(std::to_string(left) + " bytes left and no sample takes the rest");
  // The remainder has to meet the limits of a stored sample: even, at least 2 and at most 131070
  // bytes.
  if (rest != nullptr && (left < 2 || left % 2 != 0 || left > 2 * 0xFFFF)) {
    Fail("sample '" + rest->id + "' would get " + std::to_string(left) + " bytes");
  }

  for (size_t i = 0; i < song.samples.size(); ++i) {
    const SampleSource& source = song.samples[i];
    SampleSlot& slot = module.samples[i];
    slot.name = source.name;
    slot.volume = static_cast<uint8_t>(source.volume);
    try {
      // Only the sample that takes the rest has no length, and `left` was checked for it above.
      SynthSample sample = Synthesize(source.recipe, source.length.value_or(left));
      slot.data = std::move(sample.data);
      slot.loopStart = sample.loopStart;
      slot.loopLength = sample.loopLength;
    } catch (const std::runtime_error& e) {
      Fail("sample '" + source.id + "' (line " + std::to_string(source.line) + "): " + e.what());
    }
  }
  // Counts the data really produced, so a synthesised length other than the one requested shows up
  // here.
  if (EncodedSize(module) != song.size) Fail("size mismatch");
  return built;
}

}  // namespace kalvero::music
