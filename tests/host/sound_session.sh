#!/usr/bin/env bash
# Plays part of the show in a real window through a real sound server: a
# private PulseAudio with a null sink at the card's RATE, whose monitor is
# recorded while the run also writes the card's own output as a WAV.  Leaves
# capture.raw (s16le stereo), card.wav, status and the runs' errors in OUT;
# no-server (with the reason) when the server cannot start here.  Runs on
# the display it is given (tests/support/with_private_display.sh).
#   sound_session.sh KALVERO SHOW_DIR OUT RATE
set -u
kalvero=$1 show=$2 out=$3 rate=$4
here=$(dirname "$(readlink -f "$0")")
. "$here/../support/private_servers.sh"
cd "$out"
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=pulseaudio SDL_RENDER_VSYNC=0
export LSAN_OPTIONS="suppressions=$here/../../scripts/lsan.supp:print_suppressions=0"
trap stop_private_servers EXIT
trap 'exit 143' TERM

if ! private_sound_server "$out/pulse" "$rate" 2>no-server; then exit 0; fi
rm -f no-server
# Everything the sink plays from here on is in the recording.
record_sink capture.raw || exit 1
# The run makes its sound in real time: where it may, it goes before the
# rest of a busy machine (a suite at full -j beside other builds starved it
# of 17 ms of sound), as a desktop's sound server and SDL's sound thread do.
boost=()
if nice -n -10 true 2>/dev/null; then boost=(nice -n -10); fi
timeout 60 "${boost[@]}" "$kalvero" --part plasma --until 6 --wav card.wav --show-dir "$show" \
  --drive-c "$out/c" 2>kalvero.err
echo $? >status
# What the server still held when the run ended reaches the monitor.
stop_recording 1
exit 0
