#!/usr/bin/env bash
# Lays out the run directory of one production (the program reads everything
# relative to the folder it runs in):
#
#   <run>/data/<folder>       a link to each shared asset folder of data/
#   <run>/data/sync_tracker/  the production's own track files: one for every
#                             track it registers, the scene manager's own and
#                             its scenes' (`synctimeline tracks <name>`),
#                             keyed from data/productions/<name>/timeline.txt
#                             where that has keys, else without keys
#   <run>/data/.sync_tracker.written
#                             the record of what it wrote there, a timeline
#   <run>/data.tlx            the archive, packed by the archive-write run of
#                             the packer (only when a packer is given and the
#                             production is playable: `<packer> --check`)
#   <run>/pack.log            what the packing run printed
#
#   tools/make_run_dir.sh <source root> <run dir> <production> <synctimeline> [<packer> [<stamp>]]
#
# Laying out again replaces only these: every other file in the folder is the
# user's (the program writes its recordings and soundtracks there) and stays
# as it is. The file work is `synctimeline layout` (tools/run_dir_layout.h
# says how it keeps an editing session's saved tracks); this script then
# packs the archive, and last looks at the track folder again with
# `synctimeline keep-saves`, which keeps what a session saved there
# meanwhile, looks again while it finds more, and says when it last looked:
# a save that ended before then is kept by this build, a later one by the
# next. So nothing that takes time comes after it: the packing folder goes
# before it, and the build's stamp (<stamp>, when given: the file that tells
# the build the run directory is laid out) is written after it, by the
# shell itself, when everything succeeded.
set -euo pipefail
root=$1 run=$2 name=$3 synctimeline=$4 packer=${5:-} stamp=${6:-}
"$synctimeline" layout "$root" "$run" "$name"

# 0, or 1 having said why.
pack() {
  local status=0
  "$packer" --check "$name" 2>/dev/null || status=$?
  case $status in
    0) ;;
    3) return 0 ;;  # not playable yet: no archive
    *) echo "$packer --check $name failed ($status)" >&2; return 1 ;;
  esac
  local here
  here=$(cd "$(dirname "$0")" && pwd)
  # The packing run reads the track files as the layout wrote them (its
  # record), in a folder of its own beside data/'s links: a session saving
  # into data/sync_tracker/ meanwhile reaches neither the run nor the
  # archive. Gone before the last look (or, cut short, when the script
  # ends); one a kill left, the next layout removes.
  packing=$(mktemp -d "$run/.packing.XXXXXX") && mkdir "$packing/data" || return 1
  local entry
  for entry in "$run/data"/*; do
    [ "${entry##*/}" = sync_tracker ] || ln -s "$entry" "$packing/data/" || return 1
  done
  "$synctimeline" compile "$run/data/.sync_tracker.written" "$packing/data/sync_tracker" 2>/dev/null || {
    echo "the track files of $name cannot be written to pack them, in $packing" >&2
    return 1
  }
  # On a virtual display of its own, never on the user's screen, and with
  # SDL's silent audio driver: the packing run shows nothing to anyone.
  if ! (cd "$packing" && env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy \
          "$here/with-display.sh" timeout -k 5 120 "$packer" "$name") >"$run/pack.log" 2>&1; then
    cat "$run/pack.log" >&2
    echo "packing data.tlx of $name failed" >&2
    return 1
  fi
  [ -f "$packing/data.tlx" ] || { echo "$run/data.tlx was not written" >&2; return 1; }
  mv -T "$packing/data.tlx" "$run/data.tlx"
}

packing=
trap '[ -z "$packing" ] || rm -rf "$packing"' EXIT
status=0
if [ -n "$packer" ]; then pack || status=1; fi
if [ -n "$packing" ]; then
  rm -rf "$packing" || true
  packing=
fi
"$synctimeline" keep-saves "$run" || status=1
if [ $status = 0 ] && [ -n "$stamp" ]; then : >"$stamp"; fi
exit $status
