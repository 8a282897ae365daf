#!/usr/bin/env bash
# Measures one run of the play command the way README.md states its figures:
# on the given cores only (taskset; two by default), on a virtual display of
# its own, the setup dialog ended with Escape as soon as it shows. Prints the
# processor time of the play command and of everything it ran (user and
# system, the program's start-up and its dialog included) and the time from
# the start to the dialog, then the command's status.
#
#   tools/time-play.sh [name] [cores]        (cores as taskset reads them: 0,1)
#
# Needs xdotool (tools/debian-test-packages.txt). What tools/play.sh printed
# is in build-play/time-play.log.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
name=${1:-} cores=${2:-0,1}
if [ -z "${TIME_PLAY_DISPLAY:-}" ]; then
  # A display of its own, never the user's screen.
  exec env -u DISPLAY -u WAYLAND_DISPLAY TIME_PLAY_DISPLAY=1 "$root/tools/with-display.sh" "$0" "$@"
fi
mkdir -p "$root/build-play"
log="$root/build-play/time-play.log"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

start=$(date +%s%N)
# The play command in a shell of its own, which then reports the processor
# time of what it waited for: play.sh and everything under it.
( taskset -c "$cores" "$root/tools/play.sh" ${name:+"$name"} >"$log" 2>&1 &
  echo $! >"$work/pid"
  status=0
  wait $! || status=$?
  # (not in a pipeline: that runs it in a process of its own)
  times >"$work/times"
  echo $status >"$work/status" ) &
runner=$!
while [ ! -s "$work/pid" ]; do sleep 0.01; done
pid=$(cat "$work/pid")
# play.sh ends by exec'ing the program: its window carries the same process
# id. An hour is more than any first build takes.
window=
deadline=$(($(date +%s) + 3600))
while [ -z "$window" ] && kill -0 "$pid" 2>/dev/null && [ "$(date +%s)" -lt $deadline ]; do
  window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] || sleep 0.02
done
shown=$(date +%s%N)
# Escape until it has gone, for 10 s at most (a dialog takes a moment to
# take keys); then it is ended. The key goes as the tests send it: the
# window is given the focus, then the key is pressed and released on the
# display. Sent to the window itself, the release found the window gone
# once the press had ended the dialog, and the key stayed down on the
# display: later dialogs there quit at once.
for _ in $(seq 200); do
  kill -0 "$pid" 2>/dev/null || break
  timeout 5 xdotool windowfocus --sync "$window" key Escape 2>/dev/null || true
  sleep 0.05
done
kill "$pid" 2>/dev/null || true
wait "$runner" || true

# `times` prints "<user>m<seconds>s <system>m<seconds>s".
read -r user system < <(tail -n 1 "$work/times")
seconds() { awk -v t="$1" 'BEGIN { split(t, p, "m"); sub("s", "", p[2]); printf "%.2f", p[1] * 60 + p[2] }'; }
if [ -n "$window" ]; then
  to_dialog=$(awk -v a="$start" -v b="$shown" 'BEGIN { printf "%.2f s", (b - a) / 1e9 }')
else
  to_dialog="no dialog"
fi
echo "processor time $(seconds "$user") s user + $(seconds "$system") s system; to the dialog $to_dialog;" \
     "status $(cat "$work/status")"
