#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/heard_sound.h"
#include "tests/host/run_kalvero.h"
#include "tests/host/wav_reader.h"
#include "tests/support/temp_dir.h"

namespace kalvero::host {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// A real sound server plays a stretch of a part from a window, on a display
// and a server of its own (tests/host/sound_server_session.sh), the whole
// process stopped a few times for a stall of a known length: what the sink
// played is held to the card's output of the same run.  A null sink's
// monitor shows what the sink rendered; after an underrun PulseAudio winds
// the sink back over the silence it rendered and plays the sound there
// instead, which its monitor's recording has already passed (as much as the
// recorder's fragment), so what a long stall leaves is read from a pipe
// sink, which plays as a device does without winding back.
struct ServerRow {
  const char* name;
  const char* server;  // pulseaudio or pipewire
  const char* sink;    // monitor or pipe
  int sinkRate;        // 0: the card's rate, its samples passed as they are
  int stallMs;
  const char* stopAt;  // the virtual seconds the run stops at
  bool longStall;      // longer than the latency: silence may be put in
};

void PrintTo(const ServerRow& row, std::ostream* out) {
  *out << row.name;
}

constexpr int kCardRate = 44000;  // the rate the plasma part's card plays at

// One run on a real sound server: why it could not run (then nothing else
// is set), or the run's errors, the card's output, what the sink played and
// each stall's length in milliseconds.
struct ServerRun {
  std::string cannot;
  std::string status;
  std::string err;
  std::optional<Wav> card;
  std::vector<int16_t> heard;
  std::vector<double> stalls;
};

ServerRun RunOnSoundServer(const fs::path& root, const ServerRow& row,
                           const std::vector<std::string>& env = {}) {
  ServerRun run;
  if (FindInPath("Xvfb").empty() || FindInPath("xdotool").empty()) {
    run.cannot = "no Xvfb or xdotool";
    return run;
  }
  const fs::path show = fs::path(KALVERO_BINARY_DIR) / "show";
  if (!fs::is_regular_file(show / "KALVERO.EXE")) {
    run.cannot = "the show is not built";
    return run;
  }
  const fs::path out = root / "out";
  fs::create_directories(out);
  fs::create_directories(root / "scratch");
  const int sinkRate = row.sinkRate ? row.sinkRate : kCardRate;
  RunResult session = RunCommand(
      {"timeout", "150", fs::path(KALVERO_SOURCE_DIR) / "tests/host/sound_server_session.sh",
       KalveroBinary().string(), KALVERO_STALL_DRIVER, show.string(), out.string(), row.server,
       row.sink, std::to_string(sinkRate), std::to_string(row.stallMs), row.stopAt, "4"},
      out, root / "scratch", env);
  if (session.status != 0) {
    run.status = "the session script failed: " + session.err + session.out;
    return run;
  }
  if (fs::exists(out / "no-server")) {
    run.cannot = "no sound server in this sandbox: " + ReadText(out / "no-server");
    return run;
  }
  run.status = ReadText(out / "status");
  run.err = ReadText(out / "kalvero.err");
  run.card = ReadWav(out / "card.wav");
  const std::string raw = ReadText(out / "capture.raw");
  run.heard.resize(raw.size() / 4 * 2);
  std::memcpy(run.heard.data(), raw.data(), run.heard.size() * 2);
  std::istringstream lines(ReadText(out / "stalls"));
  for (double ms; lines >> ms;) run.stalls.push_back(ms);
  return run;
}

class SoundServerTest : public ::testing::TestWithParam<ServerRow> {
 protected:
  kalvero::testing::TempDir root_{"kalvero-sound"};
};

TEST_P(SoundServerTest, MusicHeldThroughStallsAndHeardToItsLastSample) {
  const ServerRow& row = GetParam();
  const ServerRun run = RunOnSoundServer(root_.path(), row);
  if (!run.cannot.empty()) GTEST_SKIP() << run.cannot;
  ASSERT_EQ(run.status, "0\n") << run.err;
  EXPECT_EQ(run.err.find("sound off"), std::string::npos) << run.err;
  const auto& card = run.card;
  ASSERT_TRUE(card);
  ASSERT_EQ(card->rate, kCardRate);
  ASSERT_EQ(card->channels, 2);
  // The run plays its music: four seconds of it.
  ASSERT_GT(static_cast<int64_t>(card->samples.size()) / 2, 4 * (kCardRate - kCardRate / 100));

  // Each stop was held for its stall.
  const size_t stops =
      row.stallMs ? static_cast<size_t>(
                        std::count(row.stopAt, row.stopAt + std::strlen(row.stopAt), ',') + 1)
                  : 0;
  ASSERT_EQ(run.stalls.size(), stops);
  double stalled = 0;
  for (double ms : run.stalls) {
    EXPECT_GE(ms, row.stallMs);
    stalled += ms;
  }

  const int sinkRate = row.sinkRate ? row.sinkRate : kCardRate;
  const std::vector<int16_t>& heard = run.heard;
  const HeardSound result = row.sinkRate
                                ? CompareHeardLength(heard, sinkRate, card->samples, kCardRate)
                                : CompareHeard(heard, card->samples, kCardRate);
  auto ms = [&](int64_t frames) { return static_cast<double>(frames) * 1000.0 / sinkRate; };
  std::string gaps;
  for (const auto& gap : result.gaps) {
    gaps += " " + std::to_string(ms(gap.silence)) + " ms at " + std::to_string(ms(gap.at)) +
            " (jump " + std::to_string(ms(gap.jump)) + " ms);";
  }
  RecordProperty("silence_ms", std::to_string(ms(result.silence)));
  RecordProperty("skipped_ms", std::to_string(ms(result.skipped)));
  std::printf("%s: %zu stalls, %.1f ms of silence in %zu gaps, %.1f ms skipped, %.1f ms repeated\n",
              row.name, run.stalls.size(), ms(result.silence), result.gaps.size(),
              ms(result.skipped), ms(result.repeated));

  EXPECT_EQ(result.fault, "");
  // Resampled, the length is known to a millisecond or two at most; and
  // the window plays the card's last block whole where the WAV is cut at
  // --until, up to a tick of the player (50 Hz) more, which only a length
  // counts.
  const int64_t slack = row.sinkRate ? 2 * sinkRate / 1000 : 0;
  const int64_t lastBlock = row.sinkRate ? sinkRate / 50 : 0;
  EXPECT_LE(result.skipped, slack) << gaps;
  EXPECT_LE(result.repeated, slack + lastBlock) << gaps;
  // To the card's last sample.
  EXPECT_EQ(result.unheard, 0) << gaps;
  if (row.longStall) {
    // Silence put in where the server ran dry, never more in all than the
    // time stalled.
    EXPECT_LE(ms(result.silence), stalled) << gaps;
  } else {
    EXPECT_EQ(result.silence, 0) << gaps;
    EXPECT_EQ(result.gaps.size(), 0u) << gaps;
  }
}

// Stalls at frame starts of different places in the machine's bursts; the
// latency is 60 ms.  No long stall on PipeWire: about one run in five, its
// service lost one of its steps (256 frames) a few tenths of a second after
// such a stall, the server's own doing (docs/decisions.md).
INSTANTIATE_TEST_SUITE_P(
    Stalls, SoundServerTest,
    ::testing::Values(
        ServerRow{"none", "pulseaudio", "monitor", 0, 0, "", false},
        ServerRow{"45ms", "pulseaudio", "monitor", 0, 45, "1,1.73,2.41,3.1", false},
        ServerRow{"58ms", "pulseaudio", "monitor", 0, 58, "1,1.73,2.41,3.1", false},
        ServerRow{"150ms", "pulseaudio", "pipe", 0, 150, "1,1.73,2.41,3.1", true},
        ServerRow{"45ms_at_44100Hz", "pulseaudio", "monitor", 44100, 45, "1,1.73,2.41,3.1", false},
        ServerRow{"pipewire_58ms", "pipewire", "monitor", 0, 58, "1,1.73,2.41,3.1", false}),
    [](const ::testing::TestParamInfo<ServerRow>& row) { return std::string(row.param.name); });

// Ctrl+C while the music plays ends the run at once: it does not wait for
// what the server still holds (at least the latency, 60 ms, is never heard).
TEST(SoundServerInterruptTest, CtrlCEndsTheRunWithoutPlayingOutTheSound) {
  kalvero::testing::TempDir root("kalvero-sound");
  const ServerRun run = RunOnSoundServer(
      root, ServerRow{"interrupt", "pulseaudio", "monitor", 0, 10, "1", false}, {"INTERRUPT=1"});
  if (!run.cannot.empty()) GTEST_SKIP() << run.cannot;
  ASSERT_EQ(run.status, "130\n") << run.err;
  EXPECT_EQ(run.err.find("rror"), std::string::npos) << run.err;
  ASSERT_TRUE(run.card);
  ASSERT_EQ(run.stalls.size(), 1u);
  // Ended at the stop, a second in: well before the four seconds asked for.
  EXPECT_LT(run.card->samples.size() / 2, static_cast<size_t>(2 * kCardRate));
  const HeardSound result = CompareHeard(run.heard, run.card->samples, kCardRate);
  EXPECT_EQ(result.fault, "");
  EXPECT_EQ(result.silence, 0);
  EXPECT_GE(result.unheard, kCardRate * 60 / 1000);
}

// The comparison itself, on a small made-up card: a ramp that never
// repeats a frame and is never near silence, heard with a silence put in, frames skipped or
// repeated, and its end cut.
struct HeardCase {
  const char* name;
  std::vector<int16_t> heard;  // frame numbers of the card, -1 for silence
  int64_t silence, skipped, repeated, unheard;
};

std::vector<int16_t> Ramp(const std::vector<int16_t>& frames) {
  std::vector<int16_t> samples;
  for (int16_t f : frames) {
    samples.push_back(f < 0 ? int16_t{0} : static_cast<int16_t>(f + 2));
    samples.push_back(f < 0 ? int16_t{0} : static_cast<int16_t>(-(f + 2)));
  }
  return samples;
}

std::vector<int16_t> Span(int16_t from, int16_t to) {  // [from, to)
  std::vector<int16_t> frames;
  for (int16_t f = from; f < to; ++f) frames.push_back(f);
  return frames;
}

std::vector<int16_t> Join(std::initializer_list<std::vector<int16_t>> parts) {
  std::vector<int16_t> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(HeardSoundTest, FindsSilencesSkipsRepeatsAndAnUnheardEnd) {
  const std::vector<int16_t> quiet(30, -1);
  const std::vector<HeardCase> cases = {
      {"as played, after a lead of silence", Join({quiet, Span(0, 1000), quiet}), 0, 0, 0, 0},
      {"a silence put in", Join({Span(0, 400), quiet, Span(400, 1000)}), 30, 0, 0, 0},
      {"a silence over 50 frames skipped", Join({Span(0, 400), quiet, Span(450, 1000)}), 30, 50, 0,
       0},
      {"a silence then 40 frames again", Join({Span(0, 400), quiet, Span(360, 1000)}), 30, 0, 40,
       0},
      {"the last 120 frames never heard", Join({Span(0, 880), quiet}), 0, 0, 0, 120},
  };
  const std::vector<int16_t> card = Ramp(Span(0, 1000));
  for (const HeardCase& c : cases) {
    const HeardSound result = CompareHeard(Ramp(c.heard), card, 1000);
    EXPECT_EQ(result.fault, "") << c.name;
    EXPECT_EQ(result.silence, c.silence) << c.name;
    EXPECT_EQ(result.skipped, c.skipped) << c.name;
    EXPECT_EQ(result.repeated, c.repeated) << c.name;
    EXPECT_EQ(result.unheard, c.unheard) << c.name;
  }
  // Sound the card never played.
  std::vector<int16_t> foreign = Ramp(Span(0, 400));
  for (int k = 0; k < 200; ++k) foreign.insert(foreign.end(), {7, 7});
  EXPECT_NE(CompareHeard(foreign, card, 1000).fault, "");
}

TEST(HeardSoundTest, ByLengthCountsTheSilencesAndWhatTheMusicLacks) {
  const std::vector<int16_t> card = Ramp(Span(0, 1000));
  // At the same rate for the test: 30 frames of silence put in, 50 cut out.
  const HeardSound result = CompareHeardLength(
      Ramp(Join({Span(0, 400), std::vector<int16_t>(30, -1), Span(450, 1000)})), 1000, card, 1000);
  EXPECT_EQ(result.silence, 30);
  EXPECT_EQ(result.skipped, 50);
  EXPECT_EQ(result.repeated, 0);
  // At twice the rate, all of it heard: nothing lacks.
  std::vector<int16_t> twice;
  for (int16_t f = 0; f < 2000; ++f) {
    twice.insert(twice.end(), {static_cast<int16_t>(f + 2), static_cast<int16_t>(-f - 2)});
  }
  const HeardSound doubled = CompareHeardLength(twice, 2000, card, 1000);
  EXPECT_EQ(doubled.silence, 0);
  EXPECT_EQ(doubled.skipped + doubled.repeated, 0);
}

}  // namespace
}  // namespace kalvero::host
