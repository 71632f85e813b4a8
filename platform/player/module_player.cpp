/*
 * Drives libxmp one frame at a time and turns each frame into scaled samples, sync cells and
 * starting notes. Create must load the module and start playback before a player is handed out.
 * PlayTick and Jump share loopsSeen_ and ended_, which decide when a module that does not loop is
 * over; from then on PlayTick returns silence without calling libxmp, until Jump clears the flag.
 */
#include "platform/player/module_player.h"

#ifdef __EMSCRIPTEN__
// libxmp's header includes this one inside its extern "C" for the web build;
// included first, its guard keeps it out of there.
#include <emscripten.h>
#endif
#include <xmp.h>

#include <algorithm>

namespace kalvero::player {

namespace {
constexpr int kFirstNote = 49;  // libxmp's number for C-1
constexpr int kStereoSeparation = 70;
constexpr unsigned char kTonePortamento = 0x03;
constexpr unsigned char kTonePortamentoVolumeSlide = 0x05;
constexpr unsigned char kExtended = 0x0E;
constexpr unsigned char kNoteDelay = 0xD;

xmp_context Context(void* p) {
  return static_cast<xmp_context>(p);
}

// The tick on which a note of this event starts (EDx delays it to tick x).
int StartTick(const xmp_event& e) {
  // Effect 0Eh with parameter D3h gives tick 3.
  if (e.fxt == kExtended && (e.fxp >> 4) == kNoteDelay) return e.fxp & 0x0F;
  return 0;
}
}  // namespace

ModulePlayer::ModulePlayer(ModuleImage image, int rate, int outputChannels, bool loop)
    : image_(std::move(image)), rate_(rate), outputChannels_(outputChannels), loop_(loop) {}

std::unique_ptr<ModulePlayer> ModulePlayer::Create(ModuleImage image, int rate, int outputChannels,
                                                   bool loop, std::string& error) {
  std::unique_ptr<ModulePlayer> player(
      new ModulePlayer(std::move(image), rate, outputChannels, loop));
  xmp_context c = xmp_create_context();
  if (!c) {
    error = "libxmp has no memory for a player";
    return nullptr;
  }
  player->context_ = c;
  // Taken from the player's own image, as the parameter has been moved from.
  const std::vector<uint8_t>& bytes = player->image_.playable;
  if (xmp_load_module_from_memory(c, bytes.data(), static_cast<long>(bytes.size())) != 0) {
    xmp_free_context(c);
    // Cleared so that the destructor does not end, release and free a context that is already
    // gone.
    player->context_ = nullptr;
    error = "libxmp cannot decode the module";
    return nullptr;
  }
  int format = outputChannels == 1 ? XMP_FORMAT_MONO : 0;
  if (xmp_start_player(c, rate, format) != 0) {
    xmp_release_module(c);
    xmp_free_context(c);
    player->context_ = nullptr;
    error = "libxmp cannot play at " + std::to_string(rate) + " Hz";
    return nullptr;
  }
  // Only once started does libxmp take these.
  xmp_set_player(c, XMP_PLAYER_MODE, XMP_MODE_PROTRACKER);
  xmp_set_player(c, XMP_PLAYER_INTERP, XMP_INTERP_LINEAR);
  xmp_set_player(c, XMP_PLAYER_MIX, kStereoSeparation);
  return player;
}

ModulePlayer::~ModulePlayer() {
  if (!context_) return;
  xmp_context c = Context(context_);
  xmp_end_player(c);
  xmp_release_module(c);
  xmp_free_context(c);
}

void ModulePlayer::Jump(int order, int row) {
  xmp_context c = Context(context_);
  // Returns -1 for a jump from the start, which it makes all the same.
  xmp_set_position(c, order);
  if (row > 0) xmp_set_row(c, row);
  xmp_frame_info info;
  xmp_get_frame_info(c, &info);
  // The end is detected by the loop count rising above this baseline; with the old one, a revived
  // module could end again on its next tick.
  loopsSeen_ = info.loop_count;
  ended_ = false;
}

ModulePlayer::Tick ModulePlayer::PlayTick(uint8_t volume) {
  Tick tick;
  xmp_context c = Context(context_);
  if (!ended_) {
    xmp_play_frame(c);
    xmp_frame_info info;
    xmp_get_frame_info(c, &info);
    position_ = {info.pos, info.row, info.frame};
    if (!loop_ && info.loop_count > loopsSeen_) {
      ended_ = true;  // what was just played is the start again
    } else {
      loopsSeen_ = info.loop_count;
      // buffer_size is in bytes: 3520 bytes are 1760 samples, or 880 stereo frames.
      size_t count = static_cast<size_t>(info.buffer_size) / sizeof(int16_t);
      const int16_t* mixed = static_cast<const int16_t*>(info.buffer);
      samples_.resize(count);
      // The product stays within int. At volume 128 a sample of -32768 becomes -16448; 255 leaves
      // it unchanged.
      for (size_t i = 0; i < count; ++i)
        samples_[i] = static_cast<int16_t>(mixed[i] * volume / 255);
      lastFrames_ = static_cast<int>(count) / outputChannels_;
      tick.samples = samples_;
      tick.frames = lastFrames_;
      // A row lasts several ticks, so its commands are given out on the first alone. The lookup
      // takes the pattern number, not the order position, because syncCells is sorted by pattern.
      if (info.frame == 0) tick.syncCells = image_.SyncCellsAt(info.pattern, info.row);
      int channels = std::min(kNoteChannels, image_.header.channels);
      for (int ch = 0; ch < channels; ++ch) {
        const xmp_event& e = info.channel_info[ch].event;
        bool note = e.note != 0 && e.note < XMP_KEY_OFF;
        // These effects slide the sounding note towards the new pitch, so no note starts.
        bool portamento = e.fxt == kTonePortamento || e.fxt == kTonePortamentoVolumeSlide;
        if (note && !portamento && info.frame == StartTick(e)) {
          // Note 61 gives semitone 12; note 90 would give 41 and is held at 35.
          tick.newNotes[ch] = std::clamp(e.note - kFirstNote, 0, kSemitones - 1);
        }
      }
      return tick;
    }
  }
  // The discarded tick left lastFrames_ alone, so silence keeps the length of the last audible
  // tick.
  samples_.assign(static_cast<size_t>(lastFrames_) * outputChannels_, 0);
  tick.samples = samples_;
  tick.frames = lastFrames_;
  return tick;
}

}  // namespace kalvero::player
