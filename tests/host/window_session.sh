#!/usr/bin/env bash
# Drives a real window under Xvfb: runs the test card, makes the window
# 1000 x 600, takes a picture of it, presses Ctrl+F5, records a second with
# Ctrl+Alt+F5 and then presses Escape;
# separately interrupts a second run with SIGINT; and pauses a third for a
# while with Alt+Pause, taking pictures paused and resumed; and records a
# second of the plasma part with Ctrl+Alt+F5 (kalvero-0002.mkv).  Leaves
# window.png, paused.png, resumed.png, the third run's wall time (wall.ms;
# its virtual time it says on standard error, asked for a picture after its
# end), the exit statuses and the standard error of the runs in OUT.
# Every process has its own timeout.
#   window_session.sh KALVERO SHOW_DIR OUT
set -u
kalvero=$1 show=$2 out=$3
. "$(dirname "$(readlink -f "$0")")/../support/private_servers.sh"
cd "$out"
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy SDL_RENDER_VSYNC=0
# Under the sanitizers, kalvero carries the suppressions for what the desktop
# libraries keep: run as a user runs it, without the suite's.
unset LSAN_OPTIONS

wait_window() {
  timeout 10 xdotool search --sync --onlyvisible --name '^KALVERO$' | head -1
}
# Between runs: the server takes a run's window away only some time after
# the run ended, and the next run's wait_window must not find it; a key whose
# release found the window gone stays down on the server (which never resets),
# and the next window would take it as pressed.
no_window() { ! xdotool search --onlyvisible --name '^KALVERO$' >/dev/null 2>&1; }
between_runs() {
  wait_until 10 no_window
  timeout 5 xdotool keyup Escape ctrl alt F5 Pause
}

timeout 30 "$kalvero" --program testcard --show-dir "$show" --drive-c "$out/c" 2>"$out/first.err" &
pid=$!
wid=$(wait_window)
timeout 5 xdotool windowsize --sync "$wid" 1000 600
sleep 1
timeout 10 import -window "$wid" "$out/window.png"
timeout 5 xdotool key --window "$wid" ctrl+F5
sleep 0.5
# A second or so of recording, then time for ffmpeg to finish the file.
# The X server's own Ctrl+Alt+F5 (switch to console 5) would keep the key
# from the window.
timeout 5 setxkbmap -option srvrkeys:none
timeout 5 xdotool key --window "$wid" ctrl+alt+F5
sleep 1.2
timeout 5 xdotool key --window "$wid" ctrl+alt+F5
sleep 2
timeout 5 xdotool key --window "$wid" Escape
wait "$pid"
echo $? >"$out/first.status"
between_runs

timeout 30 "$kalvero" --program testcard --show-dir "$show" --drive-c "$out/c" 2>"$out/second.err" &
pid=$!
wait_window >/dev/null
sleep 0.5
kill -INT "$pid"
wait "$pid"
echo $? >"$out/second.status"
between_runs

start=$(date +%s%N)
timeout 30 "$kalvero" --program testcard --show-dir "$show" --drive-c "$out/c" \
  --screenshot "1000:$out/late.png" 2>"$out/third.err" &
pid=$!
wid=$(wait_window)
sleep 0.5
timeout 5 xdotool key --window "$wid" alt+Pause
sleep 0.7
timeout 10 import -window "$wid" "$out/paused.png"
sleep 1
timeout 5 xdotool key --window "$wid" alt+Pause
sleep 0.5
timeout 10 import -window "$wid" "$out/resumed.png"
timeout 5 xdotool key --window "$wid" Escape
wait "$pid"
echo $? >"$out/third.status"
echo $((($(date +%s%N) - start) / 1000000)) >"$out/wall.ms"
between_runs

timeout 30 "$kalvero" --program plasma --show-dir "$show" --drive-c "$out/c" 2>"$out/fourth.err" &
pid=$!
wid=$(wait_window)
# Set again with the window open: a window opened after the first setting
# does not see Ctrl+Alt+F5 otherwise.
timeout 5 setxkbmap -option srvrkeys:none
sleep 0.5
timeout 5 xdotool key --window "$wid" ctrl+alt+F5
sleep 1
timeout 5 xdotool key --window "$wid" ctrl+alt+F5
sleep 2
kill -INT "$pid"
wait "$pid"
echo $? >"$out/fourth.status"
