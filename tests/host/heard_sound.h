#pragma once
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

namespace kalvero::host::testing_support {

// How the sound a server played (16-bit stereo) lines up with the card's own
// output, from where each first sounds: the silences put into the music,
// and the card's sound skipped or played twice where the music went on.
struct HeardSound {
  struct Gap {
    int64_t at;       // the card's frame the silence came before
    int64_t silence;  // frames of silence heard there that the card did not play
    int64_t jump;     // where the card's sound went on: > 0 skipped, < 0 repeated
  };
  std::vector<Gap> gaps;
  int64_t silence = 0;  // frames, all gaps together
  int64_t skipped = 0;
  int64_t repeated = 0;
  int64_t unheard = 0;  // frames of the card's sound never heard at the end
  std::string fault;    // sound heard that the card never played
};

namespace heard_detail {

inline int64_t Frames(std::span<const int16_t> s) {
  return static_cast<int64_t>(s.size() / 2);
}
inline bool Quiet(std::span<const int16_t> s, int64_t f, int tolerance) {
  return std::abs(s[2 * f]) <= tolerance && std::abs(s[2 * f + 1]) <= tolerance;
}
inline int64_t FirstSound(std::span<const int16_t> s, int tolerance = 0) {
  int64_t f = 0;
  while (f < Frames(s) && Quiet(s, f, tolerance)) ++f;
  return f;
}
inline int64_t EndOfSound(std::span<const int16_t> s, int tolerance = 0) {
  int64_t f = Frames(s);
  while (f > 0 && Quiet(s, f - 1, tolerance)) --f;
  return f;
}

}  // namespace heard_detail

// Sample by sample, for a server that passed the card's samples as they are.
inline HeardSound CompareHeard(std::span<const int16_t> heard, std::span<const int16_t> card,
                               int rate) {
  using namespace heard_detail;
  auto same = [&](int64_t h, int64_t c) {
    return heard[2 * h] == card[2 * c] && heard[2 * h + 1] == card[2 * c + 1];
  };
  // The sound goes on at `c` if the next few milliseconds agree.
  constexpr int64_t kRun = 64;
  auto goesOn = [&](int64_t h, int64_t c) {
    if (c < 0 || h + kRun > Frames(heard) || c + kRun > Frames(card)) return false;
    for (int64_t k = 0; k < kRun; ++k) {
      if (!same(h + k, c + k)) return false;
    }
    return true;
  };
  HeardSound result;
  const int64_t cardEnd = EndOfSound(card);
  int64_t h = FirstSound(heard), c = FirstSound(card);
  for (;;) {
    while (h < Frames(heard) && c < Frames(card) && same(h, c)) ++h, ++c;
    if (c >= cardEnd) break;
    // Silence heard where the card played sound (the card's own silence
    // there is not put in), then where the card's sound goes on.
    int64_t resume = h;
    while (resume < Frames(heard) && Quiet(heard, resume, 0)) ++resume;
    int64_t cardQuiet = c;
    while (cardQuiet < cardEnd && Quiet(card, cardQuiet, 0)) ++cardQuiet;
    if (resume + kRun > Frames(heard)) break;  // silence to the end
    int64_t found = -1;
    for (int64_t d = 0; d <= rate && found < 0; ++d) {
      if (goesOn(resume, cardQuiet + d)) {
        found = cardQuiet + d;
      } else if (d > 0 && goesOn(resume, cardQuiet - d)) {
        found = cardQuiet - d;
      }
    }
    if (found < 0) {
      result.fault = "at " + std::to_string(c * 1000 / rate) +
                     " ms of the card's sound, sound the card never played";
      break;
    }
    const int64_t jump = found - cardQuiet;
    const int64_t silence = (resume - h) - (cardQuiet - c);
    result.gaps.push_back({c, silence, jump});
    result.silence += silence;
    if (jump > 0) result.skipped += jump;
    if (jump < 0) result.repeated -= jump;
    h = resume;
    c = found;
  }
  result.unheard = std::max<int64_t>(cardEnd - c, 0);
  return result;
}

// By length, for a server that resampled the card's sound to `heardRate`:
// the silences of at least a millisecond inside the music heard, and the
// card's sound skipped as what the music's length lacks once they are taken
// out (repeated, as a negative skip, what it has too much).  Each silence
// comes out up to a few frames short at its edges, where resampling rings.
inline HeardSound CompareHeardLength(std::span<const int16_t> heard, int heardRate,
                                     std::span<const int16_t> card, int cardRate) {
  using namespace heard_detail;
  constexpr int kTolerance = 1;  // what resampled silence may ring with
  HeardSound result;
  const int64_t start = FirstSound(heard, kTolerance), end = EndOfSound(heard, kTolerance);
  for (int64_t f = start; f < end;) {
    if (!Quiet(heard, f, kTolerance)) {
      ++f;
      continue;
    }
    int64_t quiet = f;
    while (quiet < end && Quiet(heard, quiet, kTolerance)) ++quiet;
    if (quiet - f >= heardRate / 1000) {
      result.gaps.push_back({f, quiet - f, 0});
      result.silence += quiet - f;
    }
    f = quiet;
  }
  const int64_t music = end - start - result.silence;
  // The card's own quiet start and end are its music: only the server's
  // resampling rings.
  const int64_t cardMusic = (EndOfSound(card) - FirstSound(card)) * heardRate / cardRate;
  if (music < cardMusic) result.skipped = cardMusic - music;
  if (music > cardMusic) result.repeated = music - cardMusic;
  return result;
}

}  // namespace kalvero::host::testing_support
