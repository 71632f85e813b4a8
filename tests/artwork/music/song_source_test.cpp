/*
 * Checks the path from song text to module: Song() assembles a small complete source, ParseSong
 * reads it and BuildSong turns it into patterns, samples and sections. One test compares cells and
 * sample fields of a good song; the BadSources cases send broken texts through the same two calls
 * and look for the reason in the exception. Both rest on the samples in Song() and on kTracks, so
 * a change to either shifts expected cells, sizes and the line number one case names.
 */
#include "artwork/music/song_source.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "artwork/music/song_builder.h"

namespace kalvero::music {
namespace {

// Header, two samples (one fills the size), two tracks, one pattern.
std::string Song(const std::string& tracks, const std::string& pattern,
                 size_t size = 1084 + 1024 + 400) {
  // Of the default 2508 bytes, 1084 are header, 1024 the one pattern and 400 sample data; the bass
  // takes 200, so the kick's `length rest` gets the other 200.
  return "module \"test\"\nsignature M.K.\nsize " + std::to_string(size) +
         "\n"
         "sample bass tone\n  volume 50\n  length 200\n  cycle 64\n  loop 128\nend\n"
         "sample kick drum\n  name \"kick drum\"\n  length rest\n  body 150 50\n  bodylevel "
         "1\nend\n" +
         tracks + "pattern p\n" + pattern + "end\nsection \"all\" p\n";
}

// A `line` fills 16 rows and a `beat` 32, so a channel of 64 rows takes four or two of them. After
// a note, a dot keeps the sample named in the track's first line.
const std::string kTracks =
    "track line 16 bass\n 0 C-2\n 4 D#2 . C20\n 8 --- . A04\nend\n"
    "track beat 32 kick\n 0 C-3\n 16 C-3 bass 101\nend\n";

TEST(SongSource, BuildsTracksIntoChannelsWithTranspositionAndSyncs) {
  const SongSource source = ParseSong(
      Song(kTracks,
           "  1: line line+2 _16 line-12\n  2: beat beat\n  sync 16 3 21\n  fx 63 4 F03\n"),
      "test.song");
  const BuiltSong built = BuildSong(source);
  const Module& module = built.module;
  ASSERT_EQ(module.patterns.size(), 1u);
  const Pattern& p = module.patterns[0];
  // A cell holds note, sample, effect and parameter; C-2 is note 13. Channels count from 0 here
  // but from 1 in the source.
  EXPECT_EQ(p.At(0, 0), (Cell{13, 1, 0, 0}));
  EXPECT_EQ(p.At(4, 0), (Cell{16, 1, 0xC, 0x20}));
  EXPECT_EQ(p.At(8, 0), (Cell{0, 0, 0xA, 0x04}));
  EXPECT_EQ(p.At(16, 0), (Cell{15, 1, 0, 0}));  // +2
  EXPECT_EQ(p.At(32, 0), (Cell{}));             // rest
  EXPECT_EQ(p.At(48, 0), (Cell{1, 1, 0, 0}));   // -12
  EXPECT_EQ(p.At(16, 1), (Cell{25, 1, 0x1, 0x01}));
  EXPECT_EQ(p.At(32, 1), (Cell{25, 2, 0, 0}));
  EXPECT_EQ(p.At(16, 2), (Cell{0, 0, 0x8, 0x21}));
  EXPECT_EQ(p.At(63, 3), (Cell{0, 0, 0xF, 0x03}));
  EXPECT_EQ(module.samples[1].name, "kick drum");
  EXPECT_EQ(module.samples[0].volume, 50);
  // The loop is the end of the bass: 200 - 128 = 72.
  EXPECT_EQ(module.samples[0].loopStart, 72u);
  EXPECT_EQ(module.samples[1].data.size(), 200u);  // the rest of the size
  EXPECT_EQ(EncodeModule(module).size(), 1084u + 1024 + 400);
  ASSERT_EQ(built.sections.size(), 1u);
  EXPECT_EQ(built.sections[0].orderCount, 1);
}

struct Bad {
  const char* what;
  std::string text;
  const char* message;
};

void PrintTo(const Bad& bad, std::ostream* out) {
  *out << bad.what;
}

class BadSources : public ::testing::TestWithParam<Bad> {};

TEST_P(BadSources, AreRefusedWithTheReason) {
  try {
    // Either call may refuse the text. Some texts break a second rule too, such as leaving `beat`
    // unused, so the message tells which check came first.
    BuildSong(ParseSong(GetParam().text, "bad.song"));
    FAIL() << "accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, BadSources,
    ::testing::Values(
        Bad{"statement", Song(kTracks, "  1: line line line line\n") + "tempo 125\n", "bad.song:"},
        Bad{"note", Song("track t 16 bass\n 0 C-4\nend\n", "  1: t t t t\n"), "not a note"},
        Bad{"sync in a track", Song("track t 16 bass\n 0 C-2 . 821\nend\n", "  1: t t t t\n"),
            "sync"},
        Bad{"rows fall", Song("track t 16 bass\n 4 C-2\n 2 C-2\nend\n", "  1: t t t t\n"), "rise"},
        Bad{"overfull", Song(kTracks, "  1: line line line line line\n"), "80 rows"},
        Bad{"short", Song(kTracks, "  1: line line\n"), "32 rows"},
        Bad{"unknown track", Song(kTracks, "  1: nothing\n"), "no track 'nothing'"},
        Bad{"unknown sample", Song("track t 16 snare\n 0 C-2\nend\n", "  1: t t t t\n"),
            "no sample 'snare'"},
        Bad{"transposed out", Song(kTracks, "  1: line line+24 line line\n"), "transposed"},
        Bad{"sync on an effect", Song(kTracks, "  1: line line line line\n  sync 4 1 21\n"),
            "has one"},
        Bad{"too small",
            Song(kTracks, "  1: line line line line\n  2: beat beat\n", 1084 + 1024 + 100),
            "over the size"},
        Bad{"odd rest",
            Song(kTracks, "  1: line line line line\n  2: beat beat\n", 1084 + 1024 + 401),
            "would get"},
        Bad{"unused pattern", Song(kTracks, "  1: line line line line\n") + "pattern q\nend\n",
            "in no section"},
        Bad{"unused track",
            Song(kTracks + "track spare 16\nend\n", "  1: line line line line\n  2: beat beat\n"),
            "track 'spare' (line"},
        Bad{"unplayed sample", Song("track t 16 bass\n 0 C-2\nend\n", "  1: t t t t\n"),
            "sample 'kick' (line"},
        Bad{"loop in envelope",
            Song(kTracks + "track held 64 pad\n 0 C-2\nend\n",
                 "  1: line line line line\n  2: beat beat\n  3: held\n", 1084 + 1024 + 700) +
                "sample pad tone\n length 300\n attack 200\n loop 128\nend\n",
            "sample 'pad' (line 34): envelope runs into the loop"}),
    [](const auto& test) {
      std::string name = test.param.what;
      // GoogleTest takes only letters, digits and underscores in these names, and they must differ
      // from each other.
      for (char& ch : name) ch = ch == ' ' ? '_' : ch;
      return name;
    });

}  // namespace
}  // namespace kalvero::music
