/*
 * Runs one part of the show on a virtual PC and gathers what a test may check: the pictures shown,
 * the codes sent to the player, the output and the exit state. Run installs the scripted player if
 * there is one, puts an interceptor before its control entry, and points recording_ at its result
 * while the part executes. The frame listener and the interceptor write through that pointer and
 * record nothing while it is null. TakeSnapshot and GraphicsPictures serve comparisons before and
 * after a run.
 */
#include "tests/support/part_run.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/dos.h"
#include "platform/player/scripted_player.h"
#include "platform/player/shared_block.h"

namespace kalvero::testing {

player::PlayerScript EndAtSync(uint16_t index, int64_t tick) {
  using player::ScriptEvent;
  player::PlayerScript script;
  // The event at tick 0 makes the byte set from the start; the second one ends the wait.
  script.events.push_back({ScriptEvent::Target::kSyncByte, index, 1, 0});
  script.events.push_back({ScriptEvent::Target::kSyncByte, index, 1, tick});
  return script;
}

PartRunner::PartRunner(ProgramInfo info) : info_(std::move(info)) {
  registry_.Add(info_);
  pc.dos().SetRoots(dirs.show(), dirs.driveC());
  pc.dos().SetPrograms(&registry_);
  // The listener stays for the machine's life and keeps `this`, so the runner must not move.
  pc.AddFrameListener([this](const Frame& frame) { Record(frame); });
}

void PartRunner::Record(const Frame& frame) {
  if (!recording_) return;
  const uint16_t start = pc.vga().latchedStart();
  std::vector<ShownPicture>& shown = recording_->shown;
  // Only the last kept picture is compared, so A, B, A gives three entries, each with the time of
  // its first frame. A palette fade over unchanged pixels also counts as a change.
  if (!shown.empty() && shown.back().pixels == frame.pixels && shown.back().latchedStart == start &&
      shown.back().dac == frame.dac) {
    return;
  }
  // Bounded, so a part that runs on too long cannot eat the machine's memory.
  if (shown.size() == kMaxShownPictures) {
    ++recording_->picturesDropped;
    return;
  }
  shown.push_back({frame.time, start, frame.width, frame.pixels, frame.dac});
}

FarPtr PartRunner::InterceptControlEntry(player::ResidentInterface& resident) {
  const FarPtr original = resident.controlEntry();
  // Each run with a script counts its calls from 1 again.
  pollingOffCalls_ = 0;
  const FarPtr interceptor = pc.RegisterCallback(
      "test control entry",
      [this, &resident, original](Registers& regs, std::span<const uint16_t> args) {
        // The player handles the call first, so the sync byte set below comes after whatever the
        // player does in it.
        pc.FarCall(original, regs, args);
        if (args.empty() || !recording_) return;
        if (recording_->controlCodes.size() < kMaxControlCodes) {
          recording_->controlCodes.push_back(args[0]);
        } else {
          ++recording_->controlCodesDropped;
        }
        // The count grows only for kPollingOff codes. With `call` 2, the first call makes it 1,
        // the second sets the byte, and later ones pass 2 and do nothing.
        if (syncOnPollingOff_ && args[0] == player::control::kPollingOff &&
            ++pollingOffCalls_ == syncOnPollingOff_->call) {
          resident.Set(syncOnPollingOff_->index, syncOnPollingOff_->value);
        }
      });
  // The entry is read from the shared block by callers, so replacing the pointer there puts the
  // interceptor in their way; `original` had to be fetched before.
  pc.memory().WriteFarPtr(resident.block() + player::block::kControlEntry, interceptor);
  return interceptor;
}

PartRun PartRunner::Run(std::optional<player::PlayerScript> script) {
  PartRun run;
  std::optional<player::ScriptedPlayer> scripted;
  FarPtr interceptor{};
  if (script) {
    scripted.emplace(pc, *script);
    if (scripted->Install() != 0) throw std::runtime_error("scripted player not installed");
    // Silent at the start, so a part that never turns the music up shows.
    scripted->resident().Set(player::block::kMasterVolume, 0);
    interceptor = InterceptControlEntry(scripted->resident());
  }

  // Counted from here, after the player's installation, in virtual time.
  const VirtualTime limit = pc.Now() + timeLimit;
  const EventQueue::Id powerOff =
      pc.events().Schedule(limit, [this](VirtualTime) { pc.PowerOffNow(); });
  recording_ = &run;
  pc.dos().SetStdout([&run](std::string_view text) { run.outcome.output += text; });
  uint16_t error = 0;
  try {
    error = pc.dos().ExecProgram(info_, "");
  } catch (const PowerOff&) {
    // PowerOff unwinds out of the part; catching it here lets the cleanup below run in both cases.
    run.poweredOff = true;
  }
  // The output callback and recording_ both refer to the local `run`, so they are taken away
  // before it is returned.
  pc.dos().SetStdout(nullptr);
  recording_ = nullptr;
  // Left scheduled, the event would switch the machine off during a later run.
  pc.events().Cancel(powerOff);
  if (interceptor.seg) pc.UnregisterCallback(interceptor);
  run.end = pc.Now();
  // Read while `scripted` still exists; it goes when Run returns.
  if (scripted) run.masterVolume = scripted->resident().Get(player::block::kMasterVolume);
  if (run.poweredOff) {
    // A failure without a throw: the caller still gets the pictures and codes recorded so far,
    // with the exit state left at its defaults.
    ADD_FAILURE() << info_.fileName << ": part did not end by " << limit / kMillisecond << " ms";
    return run;
  }
  if (error) throw std::runtime_error("exec failed with DOS error " + std::to_string(error));
  run.outcome.exitCode = static_cast<uint8_t>(pc.dos().ReturnCode());
  run.outcome.runError = pc.dos().lastReport().runError;
  run.outcome.vectorsLeftHooked = pc.dos().lastReport().vectorsLeftHooked;
  return run;
}

void PartRunner::StartInMode13() {
  Registers r;
  // AH = 0 is the BIOS call that sets a video mode, AL = 13h the mode.
  r.ax = 0x0013;
  pc.Int(0x10, r);
}

void PartRunner::SetSyncOnPollingOff(int call, uint8_t index, uint8_t value) {
  syncOnPollingOff_ = SyncOnPollingOff{call, index, value};
}

MachineSnapshot TakeSnapshot(Machine& pc) {
  MachineSnapshot s;
  // The interrupt table: 256 far pointers of four bytes from 0000:0000.
  pc.memory().ReadBlock({0, 0}, s.vectors.data(), s.vectors.size());
  s.mode = pc.vga().mode();
  s.dac = pc.vga().dac();
  s.planes.reserve(4 * 65536);
  for (int p = 0; p < 4; ++p) {
    // Plane after plane, so the byte at `off` of plane p is planes[p * 65536 + off].
    for (uint32_t off = 0; off < 65536; ++off)
      s.planes.push_back(pc.vga().plane(p, static_cast<uint16_t>(off)));
  }
  for (int i = 0; i < 25; ++i) s.crtc[static_cast<size_t>(i)] = pc.vga().crtc(i);
  return s;
}

std::vector<const ShownPicture*> GraphicsPictures(const PartRun& run) {
  std::vector<const ShownPicture*> pictures;
  for (const ShownPicture& p : run.shown) {
    // A ShownPicture holds no mode, so the width tells. The pointers lead into run.shown, which
    // must outlive them unchanged.
    if (p.width == 320) pictures.push_back(&p);
  }
  return pictures;
}

}  // namespace kalvero::testing
