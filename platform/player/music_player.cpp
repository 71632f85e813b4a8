/*
 * Plays a module from a periodic tick whose length follows the sound it produced. Install sets up
 * the resident block, the card and the clock, then registers the player for InstalledOn; Remove
 * takes all of it down and is also run by the destructor. Within Tick, requests and results go
 * through the resident block, and frames_ keeps the running total that sets the next interval.
 */
#include "platform/player/music_player.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "platform/machine.h"

namespace kalvero::player {

namespace {

// Machines run on several threads in tests; each has at most one player.
std::mutex installedMutex;
std::unordered_map<const Machine*, const MusicPlayer*>& Installed() {
  static std::unordered_map<const Machine*, const MusicPlayer*> installed;
  return installed;
}

}  // namespace

const MusicPlayer* MusicPlayer::InstalledOn(const Machine& pc) {
  std::lock_guard lock(installedMutex);
  auto it = Installed().find(&pc);
  return it == Installed().end() ? nullptr : it->second;
}

MusicPlayer::MusicPlayer(Machine& pc, Settings settings)
    : pc_(pc),
      settings_(settings),
      resident_(pc),
      clock_(pc, settings.irq, [this] { return Tick(); }) {}

uint16_t MusicPlayer::Install() {
  // A second call reports success and leaves the running player as it is.
  if (resident_.installed()) return 0;
  if (uint16_t error = resident_.Install(settings_.volume)) return error;
  if (settings_.outputChannels > 0) pc_.sound().Open(settings_.rate, settings_.outputChannels);
  start_ = pc_.Now();
  frames_ = 0;
  clock_.Start(start_);
  std::lock_guard lock(installedMutex);
  Installed()[&pc_] = this;
  return 0;
}

void MusicPlayer::Remove() {
  if (!resident_.installed()) return;
  {
    std::lock_guard lock(installedMutex);
    Installed().erase(&pc_);
  }
  // Tick uses the card, the block and the module, so the clock stops before they go.
  clock_.Stop();
  if (settings_.outputChannels > 0) pc_.sound().Close();
  resident_.Remove();
  module_.reset();
}

void MusicPlayer::Play(std::unique_ptr<ModulePlayer> module) {
  // The tick handler must never see half a change.
  bool interrupts = pc_.InterruptsEnabled();
  pc_.Cli();
  // The old module ends up in the parameter and is destroyed after interrupts are restored.
  std::swap(module_, module);
  // A caller that had interrupts off keeps them off.
  if (interrupts) pc_.Sti();
}

VirtualTime MusicPlayer::Tick() {
  if (resident_.Get(block::kPositionRequest) == 1) {
    // Arguments count from 1: 5 means order 4, while 0 and 1 both mean the first.
    int order = std::max(resident_.Get(block::kPositionArg1) - 1, 0);
    int row = std::max(resident_.Get(block::kPositionArg2) - 1, 0);
    if (module_) module_->Jump(order, row);
    // Cleared even without a module, so a request is not taken again on the next tick.
    resident_.Set(block::kPositionRequest, 0);
    pc_.NoteMilestone("jump", "order " + std::to_string(order) + " row " + std::to_string(row));
  }

  int frames = 0;
  if (module_) {
    ModulePlayer::Tick tick = module_->PlayTick(resident_.Get(block::kMasterVolume));
    for (const SyncCell& cell : tick.syncCells) {
      resident_.Set(block::kSyncBytes + cell.index, cell.value);
      pc_.NoteMilestone("sync", std::to_string(cell.index) + " = " + std::to_string(cell.value));
    }
    for (int c = 0; c < ModulePlayer::kNoteChannels; ++c) {
      if (!tick.newNotes[c]) continue;
      resident_.Set(block::NoteFlag(c + 1), 1);
      // Semitone 12 is stored as 600.
      resident_.Set16(block::ChannelValue(c + 1),
                      static_cast<uint16_t>(kNoteValueStep * *tick.newNotes[c]));
    }
    frames = tick.frames;
    if (settings_.outputChannels > 0) pc_.sound().Play(tick.samples);
  }
  // Also covers a module that ended before giving any sound. At 44000 Hz an idle tick is 880
  // frames.
  if (frames <= 0) {
    frames = settings_.rate / kIdleTicksPerSecond;
    if (settings_.outputChannels > 0) {
      silence_.assign(static_cast<size_t>(frames) * settings_.outputChannels, 0);
      pc_.sound().Play(silence_);
    }
  }
  resident_.CountTick();

  // From the sound played so far, so the clock never drifts from the sound.
  auto timeAt = [this](int64_t f) {
    return static_cast<VirtualTime>(static_cast<Int128>(f) * kSecond / settings_.rate);
  };
  // Subtracting rounded totals keeps rounding errors from adding up: at 44000 Hz, one-frame ticks
  // last 22727 ns three times, then 22728.
  VirtualTime interval = timeAt(frames_ + frames) - timeAt(frames_);
  frames_ += frames;
  return interval;
}

}  // namespace kalvero::player
