#include "artwork/music/synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "artwork/music/protracker.h"

namespace kalvero::music {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr int kMaxHarmonics = 64;
constexpr double kHighestCycleFraction = 0.45;  // keep partials below the sample's Nyquist
constexpr double kClickDecay = 0.006;           // seconds

void Fail(const std::string& what) {
  throw std::runtime_error(what);
}

// stod stops at the first character it cannot use, so the used count must equal the text's length:
// "12x" is refused. Its own exceptions derive from std::logic_error and end in the same message.
double Number(const std::string& key, const std::vector<std::string>& values, size_t index = 0) {
  if (index >= values.size()) Fail("'" + key + "' needs a value");
  try {
    size_t used = 0;
    const double value = std::stod(values[index], &used);
    if (used != values[index].size()) throw std::invalid_argument(values[index]);
    return value;
  } catch (const std::logic_error&) {
    Fail("'" + key + "': '" + values[index] + "' is not a number");
  }
  return 0;
}

size_t Count(const std::string& key, const std::vector<std::string>& values) {
  const double value = Number(key, values);
  if (value < 0 || value != std::floor(value)) Fail("'" + key + "' must be a whole number");
  return static_cast<size_t>(value);
}

// Amplitude of harmonic h of a wave shape.
double HarmonicAmplitude(const ToneRecipe& tone, int h) {
  if (tone.wave == "saw") return 1.0 / h;
  if (tone.wave == "square") return h % 2 == 1 ? 1.0 / h : 0.0;
  // The sign flips at every second odd harmonic: h = 1, 3, 5 give 1, -1/9, 1/25.
  if (tone.wave == "triangle") return h % 2 == 1 ? ((h / 2) % 2 == 0 ? 1.0 : -1.0) / (h * h) : 0.0;
  if (tone.wave == "sine") return h == 1 ? 1.0 : 0.0;
  // At width 0.25 every fourth harmonic vanishes, since sin(pi * 4 * 0.25) is zero.
  if (tone.wave == "pulse") return std::sin(std::numbers::pi * h * tone.pulseWidth) / h;
  // organ: a few drawbars
  switch (h) {
    case 1:
      return 1.0;
    case 2:
      return 0.6;
    case 3:
      return 0.4;
    case 4:
      return 0.3;
    case 6:
      return 0.2;
    case 8:
      return 0.15;
    default:
      return 0.0;
  }
}

// A fixed, well-spread start phase for each oscillator, so chords do not peak together.
double StartPhase(size_t index) {
  return std::fmod(static_cast<double>(index) * 2.399963, kTwoPi);
}

// One voice of one chord note. In a looped tone cyclesPerSample is derived again from
// cyclesPerLoop, so both describe the pitch really played.
struct Oscillator {
  double cyclesPerSample = 0;
  uint64_t cyclesPerLoop = 0;  // when looping: whole cycles in the loop
  double phase = 0;
};

std::vector<Oscillator> MakeOscillators(const ToneRecipe& tone) {
  std::vector<Oscillator> oscillators;
  for (int semitone : tone.chord) {
    // Starts afresh for each chord note, so only voices of the same note are kept apart. With
    // cycle 64, loop 1024 and two voices at 5 cents, 15.95 and 16.05 both round to 16 and the
    // second becomes 17.
    uint64_t previous = 0;
    for (int v = 0; v < tone.voices; ++v) {
      // Voices spread evenly over both sides of the note: three at 10 cents get -10, 0 and 10. A
      // lone voice is handled apart because voices - 1 would be a zero divisor.
      const double cents =
          tone.voices == 1 ? 0.0 : tone.detuneCents * (2.0 * v / (tone.voices - 1) - 1.0);
      Oscillator osc;
      osc.cyclesPerSample = std::pow(2.0, semitone / 12.0 + cents / 1200.0) / tone.cycle;
      if (tone.loop > 0) {
        // Whole cycles cost a little tuning: cycle 64 in a loop of 1000 is 15.625 cycles, rounded
        // to 16, so a cycle lasts 62.5 samples. The minimum of 1 keeps a very short loop from
        // standing still.
        osc.cyclesPerLoop = std::max<uint64_t>(
            1, static_cast<uint64_t>(
                   std::llround(osc.cyclesPerSample * static_cast<double>(tone.loop))));
        // Rounding may merge detuned voices; keep them apart by a cycle.
        if (v > 0 && osc.cyclesPerLoop <= previous) osc.cyclesPerLoop = previous + 1;
        previous = osc.cyclesPerLoop;
        osc.cyclesPerSample =
            static_cast<double>(osc.cyclesPerLoop) / static_cast<double>(tone.loop);
      }
      osc.phase = StartPhase(oscillators.size());
      oscillators.push_back(osc);
    }
  }
  return oscillators;
}

struct EnvelopeAt {
  double amp;
  double bright;  // low-pass corner in harmonics
};

// Attack, then a curved fall to the sustain level and brightness; a one-shot
// also fades out over its last eighth so it ends on silence.
EnvelopeAt Envelope(const ToneRecipe& tone, size_t n, size_t length) {
  EnvelopeAt at{1.0, tone.brightStart};
  if (n < tone.attack) {
    at.amp = static_cast<double>(n) / static_cast<double>(tone.attack);
  } else {
    const double x =
        tone.decay == 0
            ? 1.0
            : std::min(1.0, static_cast<double>(n - tone.attack) / static_cast<double>(tone.decay));
    // Squaring makes the fall steep at first. Halfway through the decay left is 0.25, so a sustain
    // of 0.4 gives 0.4 + 0.6 * 0.25 = 0.55.
    const double left = (1.0 - x) * (1.0 - x);
    at.amp = tone.sustain + (1.0 - tone.sustain) * left;
    at.bright = tone.brightEnd + (tone.brightStart - tone.brightEnd) * left;
  }
  // Below 8 samples fadeFrom equals length, so no sample enters the fade and its zero divisor is
  // never used.
  const size_t fadeFrom = length - length / 8;
  if (tone.loop == 0 && n >= fadeFrom) {
    const double y = static_cast<double>(n - fadeFrom) / static_cast<double>(length - fadeFrom);
    at.amp *= (1.0 - y) * (1.0 - y);
  }
  return at;
}

std::vector<double> RenderTone(const ToneRecipe& tone, size_t length) {
  // Must come before the subtraction below, which is unsigned and would wrap.
  if (tone.loop > length) Fail("loop longer than the sample");
  const size_t loopStart = length - tone.loop;
  // Amplitude and brightness have to be constant inside the loop, or they would jump at each
  // repeat. The decay may end exactly on the loop's first sample.
  if (tone.loop > 0 && tone.attack + tone.decay > loopStart) Fail("envelope runs into the loop");
  const std::vector<Oscillator> oscillators = MakeOscillators(tone);
  std::vector<double> shape(kMaxHarmonics + 1, 0.0);
  for (int h = 1; h <= kMaxHarmonics; ++h)
    shape[static_cast<size_t>(h)] = HarmonicAmplitude(tone, h);
  std::vector<double> weight(kMaxHarmonics + 1, 0.0);
  std::vector<double> out(length, 0.0);
  for (size_t n = 0; n < length; ++n) {
    const EnvelopeAt envelope = Envelope(tone, n, length);
    for (size_t h = 1; h <= kMaxHarmonics; ++h) {
      // The gain is 0.71 at the corner harmonic and 0.24 at twice the corner. The floor of 0.5
      // keeps the divisor positive. Weights follow the envelope, so they are worked out for each
      // sample and shared by all oscillators.
      const double ratio = static_cast<double>(h) / std::max(envelope.bright, 0.5);
      weight[h] = shape[h] / std::sqrt(1.0 + ratio * ratio * ratio * ratio);
    }
    double value = 0;
    for (const Oscillator& osc : oscillators) {
      for (int h = 1; h <= kMaxHarmonics; ++h) {
        // Frequency grows with h, so the first partial over the limit ends the loop. At 1/64 cycle
        // per sample h = 28 gives 0.4375 and stays, h = 29 gives 0.453 and stops.
        if (h * osc.cyclesPerSample > kHighestCycleFraction) break;
        const double w = weight[static_cast<size_t>(h)];
        if (w == 0) continue;
        double cycles = 0;
        if (tone.loop > 0) {
          // Exact whole-number phase so the loop repeats bit for bit.
          const uint64_t turns = (static_cast<uint64_t>(h) * osc.cyclesPerLoop * n) % tone.loop;
          cycles = static_cast<double>(turns) / static_cast<double>(tone.loop);
        } else {
          cycles = std::fmod(h * osc.cyclesPerSample * static_cast<double>(n), 1.0);
        }
        // Scaling the phase by h delays the whole wave without changing its shape.
        value += w * std::sin(kTwoPi * cycles + h * osc.phase);
      }
    }
    out[n] = envelope.amp * value;
  }
  return out;
}

// A xorshift generator: zero would stay zero for ever, so that seed is replaced. Equal seeds give
// equal noise, and values lie strictly between -1 and 1.
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed == 0 ? 0x9E3779B9u : seed) {}
  double Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<double>(state_) / 2147483648.0 - 1.0;
  }

 private:
  uint32_t state_;
};

std::vector<double> RenderDrum(const DrumRecipe& drum, size_t length) {
  const double rate = PlaybackRate(drum.renderNote);
  const double dt = 1.0 / rate;
  const double hpA = drum.highpass > 0 ? 1.0 / (1.0 + kTwoPi * drum.highpass * dt) : 0.0;
  const double lpB = drum.lowpass > 0 ? 1.0 - std::exp(-kTwoPi * drum.lowpass * dt) : 1.0;
  Noise noise(drum.seed);
  Noise tick(drum.seed ^ 0x5A5A5A5Au);
  std::vector<double> out(length, 0.0);
  double phase = 0;
  double hpOut = 0;
  double hpIn = 0;
  double lpOut = 0;
  const size_t fadeFrom = length - length / 10;
  for (size_t n = 0; n < length; ++n) {
    const double t = static_cast<double>(n) * dt;
    const double freq = drum.bodyEnd + (drum.bodyStart - drum.bodyEnd) * std::exp(-t / drum.sweep);
    phase += kTwoPi * freq * dt;
    double value = drum.bodyLevel * std::sin(phase) * std::exp(-t / drum.bodyDecay);
    double white = noise.Next();
    if (drum.highpass > 0) {
      hpOut = hpA * (hpOut + white - hpIn);
      hpIn = white;
      white = hpOut;
    }
    lpOut += lpB * (white - lpOut);
    value += drum.noiseLevel * lpOut * std::exp(-t / drum.noiseDecay);
    // The beater's tick: unfiltered noise over the first few milliseconds, so the
    // hit carries above the body on small speakers.
    value += drum.click * tick.Next() * std::exp(-t / kClickDecay);
    if (n >= fadeFrom) {
      const double y = static_cast<double>(n - fadeFrom) / static_cast<double>(length - fadeFrom);
      value *= 1.0 - y;
    }
    out[n] = value;
  }
  return out;
}

}  // namespace

// Keys are accepted whatever the recipe's kind, and the half that kind does not use has no effect
// on the sound. Left-out second values keep their setting, except that 'bright' and 'body' then
// end where they start.
void SetRecipeParameter(SoundRecipe& recipe, const std::string& key,
                        const std::vector<std::string>& values) {
  ToneRecipe& tone = recipe.tone;
  DrumRecipe& drum = recipe.drum;
  if (key == "peak") {
    recipe.peak = Number(key, values);
    if (recipe.peak <= 0 || recipe.peak > 1) Fail("'peak' must be in (0, 1]");
  } else if (key == "wave") {
    static const std::vector<std::string> kWaves = {"saw",  "square", "triangle",
                                                    "sine", "pulse",  "organ"};
    if (values.empty() || std::find(kWaves.begin(), kWaves.end(), values[0]) == kWaves.end()) {
      Fail("'wave' must be one of saw square triangle sine pulse organ");
    }
    tone.wave = values[0];
    if (tone.wave == "pulse" && values.size() > 1) tone.pulseWidth = Number(key, values, 1);
  } else if (key == "cycle") {
    tone.cycle = Number(key, values);
    if (tone.cycle < 2) Fail("'cycle' must be at least 2 samples");
  } else if (key == "chord") {
    // The list replaces the default, so the root sounds only if 0 is listed, as in 0 4 7.
    tone.chord.clear();
    for (size_t i = 0; i < values.size(); ++i) {
      tone.chord.push_back(static_cast<int>(Number(key, values, i)));
    }
    if (tone.chord.empty()) Fail("'chord' needs at least one interval");
  } else if (key == "voices") {
    tone.voices = static_cast<int>(Count(key, values));
    if (tone.voices < 1 || tone.voices > 8) Fail("'voices' must be 1..8");
    if (values.size() > 1) tone.detuneCents = Number(key, values, 1);
  } else if (key == "bright") {
    tone.brightStart = Number(key, values);
    tone.brightEnd = values.size() > 1 ? Number(key, values, 1) : tone.brightStart;
  } else if (key == "attack") {
    tone.attack = Count(key, values);
  } else if (key == "decay") {
    tone.decay = Count(key, values);
  } else if (key == "sustain") {
    tone.sustain = Number(key, values);
    if (tone.sustain < 0 || tone.sustain > 1) Fail("'sustain' must be in [0, 1]");
  } else if (key == "loop") {
    tone.loop = Count(key, values);
    // 0 passes and means a one-shot. Modules count loops in two-byte words and take a one-word
    // loop as none, which rules out odd values and 2.
    if (tone.loop % 2 != 0 || tone.loop == 2) Fail("'loop' must be even and longer than 2");
  } else if (key == "at") {
    const std::optional<int> note = values.empty() ? std::nullopt : ParseNote(values[0]);
    if (!note || *note == 0) Fail("'at' needs a note C-1 .. B-3");
    drum.renderNote = *note;
  } else if (key == "body") {
    drum.bodyStart = Number(key, values);
    drum.bodyEnd = values.size() > 1 ? Number(key, values, 1) : drum.bodyStart;
    if (values.size() > 2) drum.sweep = Number(key, values, 2);
  } else if (key == "bodylevel") {
    drum.bodyLevel = Number(key, values);
    if (values.size() > 1) drum.bodyDecay = Number(key, values, 1);
  } else if (key == "noise") {
    drum.noiseLevel = Number(key, values);
    if (values.size() > 1) drum.noiseDecay = Number(key, values, 1);
  } else if (key == "highpass") {
    drum.highpass = Number(key, values);
  } else if (key == "lowpass") {
    drum.lowpass = Number(key, values);
  } else if (key == "click") {
    drum.click = Number(key, values);
  } else if (key == "seed") {
    drum.seed = static_cast<uint32_t>(Count(key, values));
  } else {
    Fail("unknown sample parameter '" + key + "'");
  }
}

SynthSample Synthesize(const SoundRecipe& recipe, size_t length) {
  if (length < 2 || length % 2 != 0) Fail("sample length must be even and at least 2");
  const std::vector<double> wave = recipe.kind == SoundKind::kTone
                                       ? RenderTone(recipe.tone, length)
                                       : RenderDrum(recipe.drum, length);
  double peak = 0;
  for (double v : wave) peak = std::max(peak, std::abs(v));
  // Only the ratio between a recipe's levels matters, as the loudest point is brought to 127 *
  // peak. A silent wave gets scale 0 instead of a division by zero.
  const double scale = peak > 0 ? 127.0 * recipe.peak / peak : 0.0;
  SynthSample sample;
  sample.data.reserve(length);
  for (double v : wave) {
    sample.data.push_back(static_cast<int8_t>(std::clamp(std::lround(v * scale), -127L, 127L)));
  }
  // The loop is the sample's tail: length 3000 with loop 1000 starts it at 2000. One-shots and
  // drums keep both fields at 0.
  if (recipe.kind == SoundKind::kTone && recipe.tone.loop > 0) {
    sample.loopStart = static_cast<uint32_t>(length - recipe.tone.loop);
    sample.loopLength = static_cast<uint32_t>(recipe.tone.loop);
  }
  return sample;
}

}  // namespace kalvero::music
