#!/usr/bin/env bash
# Plays part of the show in a real window through a real sound server, on a
# display and a server of its own: a private Xvfb, and a private PulseAudio
# or PipeWire with its PulseAudio service (and a D-Bus of its own for
# PipeWire's session manager).  The server's sink, at SINK_RATE, is either a
# null sink whose monitor is recorded, or a pipe sink whose output is read
# as it plays it; the run writes the card's own output as a WAV meanwhile.
# The run stops itself at the virtual seconds STOP_AT (empty: never) and is
# held STALL_MS each time.  Leaves in OUT: capture.raw (s16le stereo at
# SINK_RATE), card.wav, stalls (each stall's length in ms), status and the
# runs' errors; no-server (with the reason) when the server cannot run here.
#   sound_server_session.sh KALVERO STALL_DRIVER SHOW_DIR OUT SERVER SINK SINK_RATE STALL_MS STOP_AT UNTIL
# SERVER: pulseaudio or pipewire; SINK: monitor or pipe.  With INTERRUPT set
# the first stop is also a Ctrl+C.
set -u
kalvero=$1 driver=$2 show=$3 out=$4 server=$5 sink=$6 rate=$7 stall=$8 stops=$9 until=${10}
cd "$out"
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=pulseaudio SDL_RENDER_VSYNC=0
export LSAN_OPTIONS="suppressions=$(dirname "$(readlink -f "$0")")/../../scripts/lsan.supp:print_suppressions=0"
# Every file of the servers stays in OUT: nothing of the user's session, nor
# of another test's, is touched.
export HOME=$out/home XDG_RUNTIME_DIR=$out/run XDG_CONFIG_HOME=$out/config
export PULSE_SERVER=unix:$out/pulse.sock PULSE_RUNTIME_PATH=$out/run/pulse
export PIPEWIRE_RUNTIME_DIR=$out/run
unset DISPLAY PIPEWIRE_REMOTE DBUS_SESSION_BUS_ADDRESS
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME"
chmod 700 "$XDG_RUNTIME_DIR"

# The servers and the run go before the rest of a busy machine where they
# may, as a desktop's sound server and SDL's sound thread do (real-time
# priority there): a suite at full -j beside other builds starved them of
# CPU for some milliseconds of sound.
boost=()
if nice -n -10 true 2>/dev/null; then boost=(nice -n -10); fi

pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; --i)); do kill "${pids[i]}" 2>/dev/null; done
  wait 2>/dev/null
}
trap cleanup EXIT
no_server() {
  echo "$*" >no-server
  exit 0
}
# Until a server's socket is there (two seconds at most).
wait_socket() {
  for _ in $(seq 100); do
    [ -S "$1" ] && return
    sleep 0.02
  done
}

# A display of our own: Xvfb picks a free number and says which.  Started
# beside other servers it may lose the number it said to one of them: then
# it is started again.  It does not reset when its last client leaves (the
# check below is one), or the run's window would find it resetting.
for attempt in 1 2 3 4 5; do
  rm -f display.fifo
  mkfifo display.fifo
  Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 640x480x24 3>display.fifo 2>>xvfb.err &
  xvfb=$!
  number=
  read -r -t 20 number <display.fifo
  if [ -n "$number" ] && kill -0 $xvfb 2>/dev/null &&
    DISPLAY=:$number timeout 5 xdotool getdisplaygeometry >/dev/null 2>&1; then
    break
  fi
  kill $xvfb 2>/dev/null
  wait $xvfb 2>/dev/null
  number=
done
[ -n "$number" ] || no_server "Xvfb did not start: $(tail -n 3 xvfb.err)"
pids+=($xvfb)
export DISPLAY=:$number

case $server in
  pulseaudio)
    command -v pulseaudio >/dev/null || no_server "pulseaudio is not installed (scripts/install-deps.sh)"
    "${boost[@]}" pulseaudio --daemonize=no --exit-idle-time=-1 -n --use-pid-file=no --disable-shm=yes \
      --log-target=stderr \
      --load="module-native-protocol-unix socket=$out/pulse.sock auth-anonymous=1" \
      2>server.err &
    pids+=($!)
    ;;
  pipewire)
    for tool in pipewire pipewire-pulse wireplumber dbus-daemon; do
      command -v $tool >/dev/null || no_server "$tool is not installed (scripts/install-deps.sh)"
    done
    dbus-daemon --session --nofork --address="unix:path=$out/bus" 2>dbus.err &
    pids+=($!)
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$out/bus
    mkdir -p "$XDG_CONFIG_HOME/pipewire/pipewire.conf.d" \
      "$XDG_CONFIG_HOME/pipewire/pipewire-pulse.conf.d"
    cat >"$XDG_CONFIG_HOME/pipewire/pipewire.conf.d/rate.conf" <<CONF
context.properties = { default.clock.rate = $rate default.clock.allowed-rates = [ $rate ] }
CONF
    cat >"$XDG_CONFIG_HOME/pipewire/pipewire-pulse.conf.d/socket.conf" <<CONF
pulse.properties = { server.address = [ "unix:$out/pulse.sock" ] }
CONF
    wait_socket "$out/bus"
    "${boost[@]}" pipewire 2>server.err &
    pids+=($!)
    wait_socket "$out/run/pipewire-0"
    wireplumber 2>wireplumber.err &
    pids+=($!)
    "${boost[@]}" pipewire-pulse 2>pulse.err &
    pids+=($!)
    ;;
  *) no_server "no such server: $server" ;;
esac
for _ in $(seq 100); do
  timeout 2 pactl info >/dev/null 2>&1 && break
  sleep 0.05
done
timeout 2 pactl info >/dev/null 2>&1 || no_server "$server did not start: $(tail -n 3 server.err)"

mkfifo sink.fifo
case $sink in
  monitor)
    timeout 5 pactl load-module module-null-sink sink_name=capture rate="$rate" channels=2 \
      format=s16le >/dev/null || no_server "no null sink: $(tail -n 3 server.err)"
    timeout 2 pactl set-default-sink capture
    # The monitor is recorded from the moment its stream is connected.
    "${boost[@]}" parec -d capture.monitor --format=s16le --rate="$rate" --channels=2 --raw \
      --latency-msec=10 capture.raw 2>parec.err &
    pids+=($!)
    for _ in $(seq 200); do
      [ -n "$(timeout 2 pactl list short source-outputs 2>/dev/null)" ] && break
      sleep 0.02
    done
    [ -n "$(timeout 2 pactl list short source-outputs 2>/dev/null)" ] ||
      no_server "parec did not connect: $(tail -n 3 parec.err)"
    ;;
  pipe)
    # What the sink plays is read from its pipe from the start.
    "${boost[@]}" timeout 150 cat sink.fifo >capture.raw &
    pids+=($!)
    timeout 5 pactl load-module module-pipe-sink sink_name=capture file="$out/sink.fifo" \
      rate="$rate" channels=2 format=s16le use_system_clock_for_timing=yes >/dev/null ||
      no_server "no pipe sink: $(tail -n 3 server.err)"
    timeout 2 pactl set-default-sink capture
    ;;
  *) no_server "no such sink: $sink" ;;
esac

KALVERO_STOP_AT=$stops "${boost[@]}" timeout 120 "$driver" "$stall" stalls ${INTERRUPT:+--interrupt} \
  "$kalvero" --part plasma --until "$until" --wav card.wav --show-dir "$show" --drive-c "$out/c" \
  2>kalvero.err
echo $? >status
# What reached the sink by the run's end is all the run gave; a fifth of a
# second more of the sink's output makes sure it all reached the file.
size=$(stat -c %s capture.raw)
for _ in $(seq 200); do
  [ $(($(stat -c %s capture.raw) - size)) -ge $((rate * 4 / 5)) ] && break
  sleep 0.02
done
exit 0
