#!/usr/bin/env bash
# The private servers of tests/support/private_servers.sh.
#   private_servers_test.sh displays    six displays started at once are six
#                                       different ones, each refusing a client
#                                       without its cookie
#   private_servers_test.sh state       a display keeps what a client set
#                                       after its last client left
#   private_servers_test.sh recording   what is played the moment record_sink
#                                       returns is in the recording from its
#                                       first sample to its last
# Exits 77 (skipped) when the servers are not installed.
set -u
here=$(dirname "$(readlink -f "$0")")
. "$here/private_servers.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/kalvero-servers-test.XXXXXX") || exit 1
trap 'stop_private_servers; rm -rf "$work"' EXIT
trap 'exit 143' TERM

displays() {
  for tool in Xvfb xauth xdotool; do command -v "$tool" >/dev/null || exit 77; done
  local i
  for i in 1 2 3 4 5 6; do
    timeout 60 "$here/with_private_display.sh" sh -c \
      'xdotool getdisplaygeometry >/dev/null && ! XAUTHORITY=/dev/null xdotool getdisplaygeometry \
        2>/dev/null && echo "$DISPLAY"' >"$work/$i" 2>"$work/$i.err" &
  done
  wait
  local taken
  taken=$(cat "$work"/[1-6] | sort -u | wc -l)
  if [ "$taken" -ne 6 ]; then
    echo "six sessions took $taken different displays:"
    for i in 1 2 3 4 5 6; do echo "  $i: $(cat "$work/$i") $(cat "$work/$i.err")"; done
    exit 1
  fi
}

# A display whose last client leaves: a server that resets then forgets
# what clients set (here a keyboard option), and refuses clients that come
# while it resets.
state() {
  for tool in Xvfb xauth setxkbmap; do command -v "$tool" >/dev/null || exit 77; done
  private_display "$work/x" || exit 1
  setxkbmap -option srvrkeys:none || exit 1
  if ! setxkbmap -query | grep -q '^options: *srvrkeys:none$'; then
    echo "the display forgot its keyboard option when its last client left:"
    setxkbmap -query
    exit 1
  fi
}

recording() {
  command -v pacat >/dev/null && command -v python3 >/dev/null || exit 77
  local rate=48000
  private_sound_server "$work/pulse" "$rate" || exit 77
  # A tenth of a second of silence (a new stream may start by taking back
  # what the sink had mixed ahead, which the monitor sent already), then a
  # fifth of a second in which no two frames are the same and none silent.
  python3 -c '
import struct, sys
sys.stdout.buffer.write(bytes(4 * 4800))
sys.stdout.buffer.write(b"".join(struct.pack("<hh", 1 + n, -1 - n) for n in range(9600)))
' >"$work/played.raw"
  record_sink "$work/heard.raw" || exit 1
  pacat --playback -d capture --format=s16le --rate="$rate" --channels=2 --raw \
    "$work/played.raw" || exit 1
  stop_recording 1
  python3 - "$work/played.raw" "$work/heard.raw" <<'CHECK'
import sys
played, heard = (open(name, "rb").read() for name in sys.argv[1:])
played = played.lstrip(b"\0")
frames = [heard[i:i + 4] for i in range(0, len(heard) - 3, 4)]
first = next((i for i, f in enumerate(frames) if f != b"\0\0\0\0"), None)
if first is None:
    sys.exit("the recording is silent")
got = b"".join(frames[first:first + len(played) // 4])
if got != played:
    same = next(i for i in range(0, len(got), 4) if got[i:i + 4] != played[i:i + 4]) // 4
    sys.exit(f"the recording differs from what was played at frame {same} of "
             f"{len(played) // 4}; its first sound is played frame "
             f"{int.from_bytes(got[:2], 'little', signed=True) - 1}")
CHECK
}

case "${1:-}" in
  displays) displays ;;
  state) state ;;
  recording) recording ;;
  *) echo "usage: private_servers_test.sh displays|state|recording" >&2; exit 2 ;;
esac
