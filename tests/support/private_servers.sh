# Private servers for the tests that need a real X display or a real sound
# server.  Nothing of the user's session is used, and any number of sessions
# can run side by side: each server takes a display or a socket no other one
# can have, and every wait is for something the server reports.  Source it
# from bash:
#   . tests/support/private_servers.sh
#   private_display DIR [SCREEN]     an Xvfb of its own (SCREEN 1280x1024x24
#                                    unless given); exports DISPLAY, XAUTHORITY
#   private_sound_server DIR RATE    a PulseAudio of its own whose only sink,
#                                    "capture", is a null sink at RATE (s16le
#                                    stereo); exports PULSE_SERVER, HOME and
#                                    XDG_RUNTIME_DIR (all in DIR)
#   record_sink FILE                 records the sink's monitor to FILE (raw
#                                    s16le stereo at RATE); returns once the
#                                    server lists the recording stream (a
#                                    stream that starts may take back what
#                                    the sink mixed ahead, which the monitor
#                                    sent already: begin with some silence,
#                                    as the window's sound does)
#   stop_recording SECONDS           waits until SECONDS more of the sink have
#                                    been recorded, then ends the recording
#   stop_private_servers             ends whatever these started
#   wait_until SECONDS COMMAND...    runs COMMAND until it succeeds, for at
#                                    most SECONDS
# Each returns non-zero, the reason on standard error, when it cannot.  The
# servers' logs are xvfb.err and pulse.err in DIR; their process ids are
# PRIVATE_X_PID, PRIVATE_PULSE_PID and PRIVATE_RECORDER_PID (a stall test may
# stop and continue the sound server by its id).

wait_until() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

private_display() {
  local dir=$1 screen=${2:-1280x1024x24} number
  mkdir -p "$dir"
  export XAUTHORITY=$dir/xauthority
  # A cookie for whichever display the server takes (address family "wild",
  # no display number): the number is known only once the server runs.
  : >"$XAUTHORITY"
  echo "ffff 0000  0000  0012 4d49542d4d414749432d434f4f4b49452d31 0010" \
    "$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')" | xauth -q -f "$XAUTHORITY" nmerge - ||
    return 1
  # -displayfd: the server takes the first display no other server holds and
  # writes its number once it accepts connections.  -noreset: a server that
  # resets when its last client leaves refuses clients that come meanwhile
  # (the sound tools are X clients for a moment too) and forgets what the
  # clients set.
  # A server that ends before it says a number (one started beside it by
  # other means took its display first) is started again.
  local attempt
  for attempt in 1 2 3 4 5; do
    exec {PRIVATE_X_FD}< <(exec Xvfb -displayfd 1 -nolisten tcp -noreset -auth "$XAUTHORITY" \
      -screen 0 "$screen" 2>>"$dir/xvfb.err")
    PRIVATE_X_PID=$!
    if read -r -t 30 -u "$PRIVATE_X_FD" number; then
      export DISPLAY=:$number
      return 0
    fi
    kill "$PRIVATE_X_PID" 2>/dev/null
    exec {PRIVATE_X_FD}<&-
  done
  PRIVATE_X_PID= PRIVATE_X_FD=
  echo "Xvfb did not start: $(tail -3 "$dir/xvfb.err")" >&2
  return 1
}

private_sound_server() {
  local dir=$1
  PRIVATE_PULSE_RATE=$2
  if ! command -v pulseaudio >/dev/null || ! command -v parec >/dev/null ||
    ! command -v pactl >/dev/null; then
    echo "pulseaudio, pactl and parec are not installed (scripts/install-deps.sh)" >&2
    return 1
  fi
  # The server's files stay in DIR, its socket too.
  export HOME=$dir/home XDG_RUNTIME_DIR=$dir/run PULSE_SERVER=unix:$dir/pulse.sock
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  # --foreground: the server stays in the caller's process group, so a
  # timeout around the caller ends it too.
  timeout --foreground 600 pulseaudio --daemonize=no --exit-idle-time=-1 -n --use-pid-file=no \
    --disable-shm=yes --log-target=stderr \
    --load="module-null-sink sink_name=capture rate=$PRIVATE_PULSE_RATE format=s16le channels=2" \
    --load="module-native-protocol-unix socket=$dir/pulse.sock auth-anonymous=1" \
    2>"$dir/pulse.err" &
  _private_pulse_timeout=$!
  if ! wait_until 20 timeout 5 pactl info; then
    echo "pulseaudio did not start: $(tail -5 "$dir/pulse.err")" >&2
    return 1
  fi
  PRIVATE_PULSE_PID=$(ps -o pid= --ppid "$_private_pulse_timeout" | tr -d ' ')
}

# Whether the server lists a recording stream on the sink's monitor.
_recording_connected() {
  local monitor
  monitor=$(pactl list short sources | awk '$2 == "capture.monitor" { print $1 }')
  [ -n "$monitor" ] && pactl list short source-outputs | awk -v m="$monitor" '$2 == m { f = 1 } END { exit !f }'
}

record_sink() {
  PRIVATE_RECORDING=$1
  # A short fragment, so what the monitor has is in the file soon after.
  parec -d capture.monitor --format=s16le --rate="$PRIVATE_PULSE_RATE" --channels=2 --raw \
    --latency-msec=20 "$PRIVATE_RECORDING" 2>"$PRIVATE_RECORDING.err" &
  PRIVATE_RECORDER_PID=$!
  if ! wait_until 20 _recording_connected; then
    echo "the recording did not start: $(tail -3 "$PRIVATE_RECORDING.err")" >&2
    return 1
  fi
}

stop_recording() {
  local seconds=$1 size
  size=$(stat -c %s "$PRIVATE_RECORDING" 2>/dev/null || echo 0)
  # The null sink plays in real time, so the file grows at its rate: once it
  # holds SECONDS more, what was played before now is in it.
  local until=$((size + PRIVATE_PULSE_RATE * 4 * seconds))
  _recorded_past() { [ "$(stat -c %s "$PRIVATE_RECORDING")" -ge "$until" ]; }
  wait_until $((seconds + 20)) _recorded_past ||
    echo "the recording stopped growing: $(tail -3 "$PRIVATE_RECORDING.err")" >&2
  kill -INT "$PRIVATE_RECORDER_PID" 2>/dev/null
  wait "$PRIVATE_RECORDER_PID" 2>/dev/null
  PRIVATE_RECORDER_PID=
}

stop_private_servers() {
  local pid
  # A server stopped (SIGSTOP) goes on first, so that it can end.
  if [ -n "${PRIVATE_PULSE_PID:-}" ]; then kill -CONT "$PRIVATE_PULSE_PID" 2>/dev/null; fi
  for pid in "${PRIVATE_RECORDER_PID:-}" "${_private_pulse_timeout:-}" "${PRIVATE_X_PID:-}"; do
    [ -n "$pid" ] || continue
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  PRIVATE_RECORDER_PID= PRIVATE_PULSE_PID= _private_pulse_timeout= PRIVATE_X_PID=
  if [ -n "${PRIVATE_X_FD:-}" ]; then exec {PRIVATE_X_FD}<&-; fi
  PRIVATE_X_FD=
}
