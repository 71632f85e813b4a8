#!/usr/bin/env bash
# Drives the study view in a real window under Xvfb: the tunnel part under a
# scripted player, F12 opens the view, Space pauses, Shift+Right steps a
# second, Left seeks a second back, Right steps a frame, F12 closes.  Leaves
# a picture of the window after each step, the status and the standard error
# in OUT.  Every process has its own timeout.
#   study_session.sh KALVERO SHOW_DIR OUT
set -u
kalvero=$1 show=$2 out=$3
here=$(dirname "$(readlink -f "$0")")
. "$here/../support/private_servers.sh"
cd "$out"
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy SDL_RENDER_VSYNC=0
export LSAN_OPTIONS="suppressions=$here/../../scripts/lsan.supp:print_suppressions=0"

shot() { timeout 10 import -window "$wid" "$out/$1.png"; }
key() { timeout 5 xdotool key --window "$wid" "$@"; }

timeout 60 "$kalvero" --program KALVERO.003 --sync 3=1@600 --no-sound --show-dir "$show" \
  --drive-c "$out/c" 2>"$out/study.err" &
pid=$!
wid=$(timeout 10 xdotool search --sync --onlyvisible --name '^KALVERO$' | head -1)
sleep 1
shot closed
key F12
sleep 0.5
key space
sleep 0.5
shot paused
sleep 0.5
shot paused-later
key shift+Right
sleep 0.5
shot stepped
key Left
# The seek runs the part again from power-on, unseen, for as long as the
# machine takes; the view says when it is there.
wait_until 60 grep -q "seek to frame .* took" "$out/study.err"
sleep 0.5
shot sought
key Right
sleep 0.5
shot step-frame
key F12
sleep 0.5
shot closed-again
kill -INT "$pid"
wait "$pid"
echo $? >"$out/study.status"
