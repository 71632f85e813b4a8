#!/usr/bin/env bash
# Plays part of the show in a real window through a real sound server: a
# private PulseAudio with a null sink at the card's RATE, whose monitor is
# recorded while the run also writes the card's own output as a WAV.  Leaves
# capture.raw (s16le stereo), card.wav, status and the runs' errors in OUT;
# no-server (with the reason) when the server cannot start here.
#   sound_session.sh KALVERO SHOW_DIR OUT RATE
set -u
kalvero=$1 show=$2 out=$3 rate=$4
cd "$out"
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=pulseaudio SDL_RENDER_VSYNC=0
export LSAN_OPTIONS="suppressions=$(dirname "$(readlink -f "$0")")/../../scripts/lsan.supp:print_suppressions=0"
# The server's files stay in OUT: nothing of the user's session is touched.
export HOME=$out/home XDG_RUNTIME_DIR=$out/run PULSE_SERVER=unix:$out/pulse.sock
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

if ! command -v pulseaudio >/dev/null || ! command -v parec >/dev/null; then
  echo "pulseaudio and parec are not installed (scripts/install-deps.sh)" >no-server
  exit 0
fi
timeout 120 pulseaudio --daemonize=no --exit-idle-time=-1 -n --use-pid-file=no \
  --disable-shm=yes --log-target=stderr \
  --load="module-null-sink sink_name=capture rate=$rate format=s16le channels=2" \
  --load="module-native-protocol-unix socket=$out/pulse.sock auth-anonymous=1" \
  2>pulse.err &
server=$!
for _ in $(seq 50); do
  timeout 2 pactl info >/dev/null 2>&1 && break
  sleep 0.1
done
if ! timeout 2 pactl info >/dev/null 2>&1; then
  { echo "pulseaudio did not start:"; tail -5 pulse.err; } >no-server
  kill "$server" 2>/dev/null
  exit 0
fi

timeout 60 parec -d capture.monitor --format=s16le --rate="$rate" --channels=2 --raw \
  capture.raw 2>parec.err &
recorder=$!
sleep 0.3
timeout 60 "$kalvero" --part plasma --until 6 --wav card.wav --show-dir "$show" \
  --drive-c "$out/c" 2>kalvero.err
echo $? >status
# What the server still holds reaches the monitor.
sleep 0.3
kill "$recorder" 2>/dev/null
wait "$recorder" 2>/dev/null
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit 0
