#!/usr/bin/env bash
# CPU use of the whole show as a user watches it: `kalvero` in a window under
# Xvfb, RUN DEMO taken at 3 s, with the sound going to a private PulseAudio
# null sink (a device that takes the sound in real time, so the sound device
# paces the run as it does on a desktop), as the share of one core.  Also the
# X server's share (it copies what the window sends) and the context switches.
# Without pulseaudio, or with SOUND=dummy, the sound goes to SDL's dummy
# driver (which takes it as fast as it comes, so the wall clock paces); the
# script says which.
#   [SOUND=dummy] bench/host/show_cpu_use.sh [path/to/kalvero] [until] [kalvero options...]
# `until` defaults to 436 s, the whole show (it ends at 435.99 s); a shorter
# one is for quick runs only.
set -euo pipefail
cd "$(dirname "$0")/../.."
kalvero=${1:-build/default/host/kalvero}
until=${2:-436}
shift $(($# > 2 ? 2 : $#))
[ -x "$kalvero" ] || { echo "no $kalvero: build first" >&2; exit 1; }
# The show directory beside the program (an installed copy) or the build's.
show=$(dirname "$kalvero")/show
[ -d "$show" ] || show=$(dirname "$kalvero")/../show
work=$(mktemp -d)
server=
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# A copy without an option file: the setup starts as for a new user.
mkdir -p "$work/show"
cp -r "$show"/. "$work/show"
rm -f "$work/show/KALVERO.CFG"

# Utime + stime of a process in clock ticks.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }

driver=dummy
if [ "${SOUND:-}" != dummy ] && command -v pulseaudio >/dev/null && command -v pactl >/dev/null; then
  export HOME=$work/home XDG_RUNTIME_DIR=$work/run PULSE_SERVER=unix:$work/pulse.sock
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  pulseaudio --daemonize=no --exit-idle-time=-1 -n --use-pid-file=no \
    --load="module-null-sink sink_name=bench rate=44100 format=s16le channels=2" \
    --load="module-native-protocol-unix socket=$work/pulse.sock auth-anonymous=1" \
    2>"$work/pulse.err" &
  server=$!
  for _ in $(seq 50); do
    timeout 2 pactl info >/dev/null 2>&1 && break
    sleep 0.1
  done
  if timeout 2 pactl info >/dev/null 2>&1; then
    driver=pulseaudio
  else
    echo "pulseaudio did not start; the dummy driver instead" >&2
    kill "$server" 2>/dev/null || true
    server=
  fi
fi

# Inside xvfb-run: the X server's CPU time around the run, and the run's own
# through /usr/bin/time.
cat >"$work/inner.sh" <<'EOF'
#!/usr/bin/env bash
work=$1; shift
xserver=$(ps -eo pid=,args= | awk -v d="$DISPLAY" '$2 ~ /Xvfb$/ && $3 == d { print $1; exit }')
before=$(awk '{ print $14 + $15 }' "/proc/$xserver/stat" 2>/dev/null || echo 0)
/usr/bin/time -o "$work/time" -f "%U %S %e %w %c" "$@" >/dev/null 2>"$work/kalvero.err"
echo $? >"$work/status"
after=$(awk '{ print $14 + $15 }' "/proc/$xserver/stat" 2>/dev/null || echo 0)
echo $((after - before)) >"$work/xticks"
EOF
chmod +x "$work/inner.sh"

pulse_before=0
[ -n "$server" ] && pulse_before=$(ticks "$server")
SDL_AUDIODRIVER=$driver SDL_VIDEODRIVER=x11 \
  xvfb-run -a -s "-screen 0 1280x1024x24" "$work/inner.sh" "$work" \
  "$kalvero" --keys Enter@3 --until "$until" --show-dir "$work/show" --drive-c "$work/c" "$@"
pulse_ticks=0
[ -n "$server" ] && pulse_ticks=$(($(ticks "$server") - pulse_before))
if [ "$(cat "$work/status")" != 0 ]; then
  echo "kalvero ended with status $(cat "$work/status"):" >&2
  cat "$work/kalvero.err" >&2
  exit 1
fi

read -r user sys wall voluntary involuntary <"$work/time"
awk -v u="$user" -v s="$sys" -v w="$wall" -v vol="$voluntary" -v inv="$involuntary" \
  -v x="$(cat "$work/xticks")" -v p="$pulse_ticks" -v hz="$(getconf CLK_TCK)" \
  -v until="$until" -v driver="$driver" 'BEGIN {
  printf "the show to %s s in a window (sound: %s), %.1f s: user %.2f s, system %.2f s: %.2f%% of one core\n",
         until, driver, w, u, s, 100 * (u + s) / w
  printf "  context switches a second: %.0f voluntary, %.1f involuntary\n", vol / w, inv / w
  printf "  the X server: %.2f%% of one core", 100 * x / hz / w
  if (driver == "pulseaudio") printf "; the sound server: %.2f%%", 100 * p / hz / w
  printf "\n" }'
