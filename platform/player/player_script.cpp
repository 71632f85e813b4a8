/*
 * Turns the text of a script into ScriptEvents in the order written, giving up at the first bad
 * entry. ParsePlayerScript cuts the text at commas and passes each trimmed piece to ParseEntry,
 * which splits it at '@' and resolves the time before it looks at target and value. ParseEntry's
 * error text describes only the fault; ParsePlayerScript puts the entry in front of it. Events are
 * neither sorted nor merged, so two entries for the same tick both reach the result.
 */
#include "platform/player/player_script.h"

#include <charconv>
#include <limits>

namespace kalvero::player {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Whole decimal number of digits only, at most `limit`.
std::optional<int64_t> ParseWhole(std::string_view s, int64_t limit) {
  if (s.empty()) return std::nullopt;
  int64_t value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // from_chars stops at the first character it cannot use, so the end check is what rejects "12x".
  // It also accepts a leading minus, hence the test for negative values.
  if (ec != std::errc() || end != s.data() + s.size() || value < 0 || value > limit) {
    return std::nullopt;
  }
  return value;
}

// Seconds with an optional decimal fraction, rounded half up to whole ticks;
// done in integers so that "0.01" at 50 ticks per second is exactly half a tick.
std::optional<int64_t> SecondsToTicks(std::string_view s, int ticksPerSecond) {
  constexpr int kMaxFractionDigits = 9;
  constexpr int64_t kMaxSeconds = 1'000'000;
  size_t dot = s.find('.');
  // Without a dot, find gives npos and substr takes the whole text.
  std::string_view whole = s.substr(0, dot);
  std::string_view fraction =
      dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
  // "5" is a valid time but "5." is not. ".5" fails further down, because ParseWhole refuses an
  // empty whole part.
  if (dot != std::string_view::npos && fraction.empty()) return std::nullopt;
  // The two limits keep the sum below inside 64 bits: a million seconds with nine digits at 50
  // ticks per second comes to about 5e16.
  if (fraction.size() > kMaxFractionDigits) return std::nullopt;
  auto seconds = ParseWhole(whole, kMaxSeconds);
  if (!seconds) return std::nullopt;
  int64_t scale = 1;
  int64_t fractionValue = 0;
  for (char c : fraction) {
    if (c < '0' || c > '9') return std::nullopt;
    fractionValue = fractionValue * 10 + (c - '0');
    scale *= 10;
  }
  // For "31.5" at 50 ticks per second, scale is 10 and scaled is 315 * 50 = 15750, which gives
  // tick 1575. For "0.01", scale is 100 and scaled is 50; adding half the scale makes 100, so the
  // result is tick 1.
  int64_t scaled = (*seconds * scale + fractionValue) * ticksPerSecond;
  return (scaled + scale / 2) / scale;
}

std::optional<ScriptEvent> ParseEntry(std::string_view entry, int ticksPerSecond,
                                      std::string& error) {
  size_t at = entry.find('@');
  if (at == std::string_view::npos) {
    error = "missing '@' before the time";
    return std::nullopt;
  }
  std::string_view what = entry.substr(0, at);
  std::string_view when = entry.substr(at + 1);

  ScriptEvent event;
  std::optional<int64_t> tick;
  if (!when.empty() && when.back() == 't') {
    // A time in ticks bypasses ticksPerSecond, so it stays put when the rate changes.
    tick = ParseWhole(when.substr(0, when.size() - 1), std::numeric_limits<int32_t>::max());
  } else {
    tick = SecondsToTicks(when, ticksPerSecond);
  }
  if (!tick) {
    error = "bad time '" + std::string(when) + "'";
    return std::nullopt;
  }
  event.tick = *tick;

  size_t eq = what.find('=');
  std::string_view target = what.substr(0, eq);
  std::optional<std::string_view> valueText;
  if (eq != std::string_view::npos) valueText = what.substr(eq + 1);

  // Sync bytes and note flags are written as single bytes; only channel values are words, so only
  // they raise this limit.
  int64_t valueLimit = 255;
  if (!target.empty() && (target.front() == 'n' || target.front() == 'c')) {
    event.target =
        target.front() == 'n' ? ScriptEvent::Target::kNoteFlag : ScriptEvent::Target::kChannelValue;
    // A bare "n" or "c" leaves an empty number here and is refused as a bad channel.
    auto channel = ParseWhole(target.substr(1), 4);
    if (!channel || *channel < 1) {
      error = "bad channel '" + std::string(target) + "' (1 to 4)";
      return std::nullopt;
    }
    event.index = static_cast<uint16_t>(*channel);
    if (event.target == ScriptEvent::Target::kChannelValue) valueLimit = 65535;
  } else {
    // An empty target, as in "=1@2", also lands here and fails. The event's target needs no
    // assignment because kSyncByte is its default.
    auto index = ParseWhole(target, 254);
    if (!index) {
      error = "bad sync byte '" + std::string(target) + "' (0 to 254)";
      return std::nullopt;
    }
    event.index = static_cast<uint16_t>(*index);
  }

  // Only a note flag may omit its value: "n1@2" means 1. "n1=@2" does have a value text, an empty
  // one, and is refused below.
  if (!valueText) {
    if (event.target != ScriptEvent::Target::kNoteFlag) {
      error = "missing '=value'";
      return std::nullopt;
    }
    event.value = 1;
  } else {
    auto value = ParseWhole(*valueText, valueLimit);
    if (!value) {
      error =
          "bad value '" + std::string(*valueText) + "' (0 to " + std::to_string(valueLimit) + ")";
      return std::nullopt;
    }
    event.value = static_cast<uint16_t>(*value);
  }
  return event;
}

}  // namespace

ScriptParseResult ParsePlayerScript(std::string_view text, int ticksPerSecond) {
  ScriptParseResult result;
  std::vector<ScriptEvent> events;
  // Blank text skips the loop and yields an empty list, which is a success and not an error.
  text = Trim(text);
  while (!text.empty()) {
    size_t comma = text.find(',');
    std::string_view entry = Trim(text.substr(0, comma));
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    std::string error;
    auto event = ParseEntry(entry, ticksPerSecond, error);
    if (!event) {
      result.error = "sync entry '" + std::string(entry) + "': " + error;
      return result;
    }
    events.push_back(*event);
    // After a trailing comma the loop would simply end, so "3=1@20," has to be caught here. An
    // empty entry in the middle, as in "a,,b", fails in ParseEntry for lack of '@'.
    if (comma != std::string_view::npos && Trim(text).empty()) {
      result.error = "empty sync entry after ','";
      return result;
    }
  }
  result.events = std::move(events);
  return result;
}

}  // namespace kalvero::player
