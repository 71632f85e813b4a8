#include "artwork/music/measure.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <sstream>
#include <stdexcept>

#include "artwork/music/timeline.h"
#include "platform/player/module_player.h"

namespace kalvero::music {
namespace {

constexpr int kRate = 44000;  // the player's own rate for the show's card
constexpr int kRowsPerBar = 16;
constexpr double kKickWindow = 0.015;
constexpr double kHighFrom = 1000;  // Hz
constexpr double kLowUpTo = 150;

// Second-order Butterworth sections (bilinear), run `passes` times over the signal.
std::vector<double> Filtered(std::vector<double> x, bool highPass, double hz, int passes = 2) {
  const double w = 2 * std::numbers::pi * hz / kRate;
  const double c = std::cos(w);
  const double alpha = std::sin(w) / std::numbers::sqrt2;
  const double a0 = 1 + alpha;
  const double b0 = (highPass ? (1 + c) : (1 - c)) / 2 / a0;
  const double b1 = (highPass ? -(1 + c) : (1 - c)) / a0;
  const double a1 = -2 * c / a0;
  const double a2 = (1 - alpha) / a0;
  for (int pass = 0; pass < passes; ++pass) {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (double& v : x) {
      const double y = b0 * v + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
      x2 = x1;
      x1 = v;
      y2 = y1;
      y1 = y;
      v = y;
    }
  }
  return x;
}

double Energy(const std::vector<double>& x, size_t from = 0, size_t to = SIZE_MAX) {
  double sum = 0;
  for (size_t i = from; i < std::min(to, x.size()); ++i) sum += x[i] * x[i];
  return sum;
}

double Db(double power) {
  return 10 * std::log10(power + 1e-30);
}

struct Mix {
  std::vector<double> left, right;
};

Mix PlayOnce(const Module& module) {
  std::string error;
  auto image = player::ReadModule(EncodeModule(module), error);
  if (!image) throw std::runtime_error(error);
  auto played = player::ModulePlayer::Create(std::move(*image), kRate, 2, /*loop=*/false, error);
  if (!played) throw std::runtime_error(error);
  Mix mix;
  for (;;) {
    const player::ModulePlayer::Tick tick = played->PlayTick(255);
    if (played->ended()) break;
    for (size_t i = 0; i + 1 < tick.samples.size(); i += 2) {
      mix.left.push_back(tick.samples[i] / 32768.0);
      mix.right.push_back(tick.samples[i + 1] / 32768.0);
    }
  }
  return mix;
}

// All channels of one bar, as stored.
std::vector<Cell> Bar(const Module& module, size_t bar) {
  const Pattern& pattern = module.patterns[module.orders[bar / 4]];
  const int first = static_cast<int>(bar % 4) * kRowsPerBar;
  std::vector<Cell> cells;
  for (int row = first; row < first + kRowsPerBar; ++row)
    for (int c = 0; c < module.channels; ++c) cells.push_back(pattern.At(row, c));
  return cells;
}

void MeasureRepeats(const Module& module, const Timeline& timeline, ModuleMeasures& out) {
  for (size_t order = 0; order < module.orders.size(); ++order) {
    const Pattern& pattern = module.patterns[module.orders[order]];
    bool heard = false;
    for (size_t earlier = 0; earlier < order && !heard; ++earlier)
      heard = module.patterns[module.orders[earlier]].cells == pattern.cells;
    if (!heard) continue;
    ++out.repeatedOrders;
    const double end =
        order + 1 < timeline.orderStart.size() ? timeline.orderStart[order + 1] : timeline.seconds;
    out.repeatedSeconds += end - timeline.orderStart[order];
  }
  std::vector<std::vector<Cell>> bars;
  for (size_t b = 0; b < module.orders.size() * 4; ++b) bars.push_back(Bar(module, b));
  for (size_t later = 1; later < bars.size(); ++later) {
    for (size_t earlier = 0; earlier < later; ++earlier) {
      int run = 0;
      while (later + size_t(run) < bars.size() &&
             bars[earlier + size_t(run)] == bars[later + size_t(run)])
        ++run;
      out.longestRepeatBars = std::max(out.longestRepeatBars, run);
    }
  }
}

// A kick alone, as its most used note plays it, resampled to the mix rate.
void MeasureKicks(const Module& module, ModuleMeasures& out) {
  for (size_t s = 0; s < module.samples.size(); ++s) {
    const SampleSlot& slot = module.samples[s];
    if (slot.data.empty() || slot.name.find("kick") == std::string::npos) continue;
    std::map<int, int> notes;
    for (const Pattern& pattern : module.patterns) {
      std::vector<int> current(static_cast<size_t>(module.channels), 0);
      for (int row = 0; row < kRowsPerPattern; ++row) {
        for (int c = 0; c < module.channels; ++c) {
          const Cell& cell = pattern.At(row, c);
          if (cell.sample != 0) current[static_cast<size_t>(c)] = cell.sample;
          if (cell.note != 0 && current[static_cast<size_t>(c)] == int(s) + 1) ++notes[cell.note];
        }
      }
    }
    if (notes.empty()) continue;
    const int note = std::max_element(notes.begin(), notes.end(), [](auto a, auto b) {
                       return a.second < b.second;
                     })->first;
    const double step = PlaybackRate(note) / kRate;
    const size_t window = static_cast<size_t>(kKickWindow * kRate);
    std::vector<double> sound(window, 0.0);
    for (size_t i = 0; i < window; ++i) {
      const double at = double(i) * step;
      const size_t k = static_cast<size_t>(at);
      if (k + 1 >= slot.data.size()) break;
      const double f = at - double(k);
      sound[i] = ((1 - f) * slot.data[k] + f * slot.data[k + 1]) / 128.0;
    }
    // The window's own spectrum, bin by bin: its energy above 1 kHz over all of it.
    double above = 0, all = 0;
    for (size_t bin = 0; bin <= window / 2; ++bin) {
      double re = 0, im = 0;
      for (size_t i = 0; i < window; ++i) {
        const double phase = 2 * std::numbers::pi * double(bin * i) / double(window);
        re += sound[i] * std::cos(phase);
        im -= sound[i] * std::sin(phase);
      }
      const double power = re * re + im * im;
      all += power;
      if (double(bin) * kRate / double(window) > kHighFrom) above += power;
    }
    out.kicks.push_back({slot.name, note, all > 0 ? above / all : 0});
  }
}

// Only one channel sounding: the others keep the effects that steer the song.
Module Solo(const Module& module, int channel) {
  Module solo = module;
  for (Pattern& pattern : solo.patterns) {
    for (int row = 0; row < kRowsPerPattern; ++row) {
      for (int c = 0; c < solo.channels; ++c) {
        Cell& cell = pattern.At(row, c);
        const bool steers = cell.effect == 0xB || cell.effect == 0xD || cell.effect == 0xF;
        if (c != channel) cell = steers ? Cell{0, 0, cell.effect, cell.param} : Cell{};
      }
    }
  }
  return solo;
}

void MeasureChannels(const Module& module, ModuleMeasures& out) {
  double highs = 0, lows = 0;
  for (int c = 0; c < module.channels; ++c) {
    const Mix mix = PlayOnce(Solo(module, c));
    ModuleMeasures::ChannelShare share;
    const double left = Energy(mix.left), right = Energy(mix.right);
    share.left = left > right;
    std::vector<double> both(mix.left.size());
    for (size_t i = 0; i < both.size(); ++i) both[i] = mix.left[i] + mix.right[i];
    share.highs = Energy(Filtered(both, true, kHighFrom));
    share.lows = Energy(Filtered(both, false, kLowUpTo));
    highs += share.highs;
    lows += share.lows;
    out.channels.push_back(share);
  }
  for (auto& share : out.channels) {
    share.highs /= highs > 0 ? highs : 1;
    share.lows /= lows > 0 ? lows : 1;
  }
}

}  // namespace

ModuleMeasures MeasureModule(const BuiltSong& song, int solo) {
  if (solo < 0 || solo > song.module.channels)
    throw std::runtime_error("no channel " + std::to_string(solo));
  const Module module = solo == 0 ? song.module : Solo(song.module, solo - 1);
  const Timeline timeline = ComputeTimeline(module);
  ModuleMeasures out;
  out.seconds = timeline.seconds;
  MeasureRepeats(module, timeline, out);
  MeasureKicks(module, out);

  if (solo == 0) MeasureChannels(module, out);
  const Mix mix = PlayOnce(module);
  out.highBalanceDb = Db(Energy(Filtered(mix.left, true, kHighFrom))) -
                      Db(Energy(Filtered(mix.right, true, kHighFrom)));
  out.lowBalanceDb = Db(Energy(Filtered(mix.left, false, kLowUpTo))) -
                     Db(Energy(Filtered(mix.right, false, kLowUpTo)));
  std::vector<double> both(mix.left.size());
  for (size_t i = 0; i < both.size(); ++i) both[i] = (mix.left[i] + mix.right[i]) / 2;
  out.share2to8k = Energy(Filtered(Filtered(both, true, 2000), false, 8000)) / Energy(both);
  for (const BuiltSection& section : song.sections) {
    SectionLoudness loudness{section.name, timeline.orderStart[size_t(section.firstOrder)], 0, 0};
    const size_t next = size_t(section.firstOrder + section.orderCount);
    loudness.to = next < timeline.orderStart.size() ? timeline.orderStart[next] : timeline.seconds;
    const size_t from = static_cast<size_t>(loudness.from * kRate);
    const size_t to = static_cast<size_t>(loudness.to * kRate);
    loudness.db = Db((Energy(mix.left, from, to) + Energy(mix.right, from, to)) / 2 /
                     double(std::max<size_t>(1, std::min(to, mix.left.size()) - from)));
    out.sections.push_back(loudness);
  }
  return out;
}

std::string MeasuresReport(const std::string& name, const ModuleMeasures& m) {
  std::ostringstream out;
  out.setf(std::ios::fixed);
  out.precision(1);
  out << name << "  " << m.seconds << " s\n";
  out << "  heard before     " << m.repeatedOrders << " orders, " << m.repeatedSeconds << " s ("
      << 100 * m.repeatedSeconds / m.seconds << " %); longest repeated run " << m.longestRepeatBars
      << " bars\n";
  for (const KickMeasure& kick : m.kicks) {
    out << "  kick             \"" << kick.name << "\" at " << NoteName(kick.note) << ": "
        << 100 * kick.shareAbove1k << " % of its first 15 ms above 1 kHz\n";
  }
  char line[128];
  std::snprintf(line, sizeof line,
                "  left - right     %+.1f dB above 1 kHz, %+.1f dB below 150 Hz\n", m.highBalanceDb,
                m.lowBalanceDb);
  out << line;
  for (size_t c = 0; c < m.channels.size(); ++c) {
    std::snprintf(line, sizeof line,
                  "    channel %zu (%s) %5.1f %% of the highs, %5.1f %% of the lows\n", c + 1,
                  m.channels[c].left ? "left" : "right", 100 * m.channels[c].highs,
                  100 * m.channels[c].lows);
    out << line;
  }
  out << "  2-8 kHz          " << 100 * m.share2to8k << " % of the energy\n";
  out << "  loudness\n";
  for (const SectionLoudness& s : m.sections) {
    std::snprintf(line, sizeof line, "    %7.2f s  %-14s %6.1f dB\n", s.from, s.name.c_str(), s.db);
    out << line;
  }
  return out.str();
}

}  // namespace kalvero::music
