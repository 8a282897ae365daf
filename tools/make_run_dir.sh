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
#   <run>/data.tlx            the archive, packed by the archive-write run of
#                             the packer (only when a packer is given and the
#                             production is playable: `<packer> --check`)
#   <run>/pack.log            what the packing run printed
#   <run>/data/.sync_tracker.sha256
#                             a checksum of each track file it wrote
#
#   tools/make_run_dir.sh <source root> <run dir> <production> <synctimeline> [<packer>]
#
# Laying out again replaces only these: every other file in the folder is the
# user's (the program writes its recordings and soundtracks there) and stays
# as it is. A track folder that holds what the last layout did not write
# there, an editing session's saved tracks, is moved aside whole first
# (<run>/sync_tracker <when they were saved>/), and the layout says where. A
# timeline key for a track the production does not register is an error:
# nothing would ever read it.
set -euo pipefail
root=$1 run=$2 name=$3 synctimeline=$4 packer=${5:-}
production="$root/data/productions/$name"
timeline="$production/timeline.txt"

# The tool's errors, without its note of what it wrote.
compile() {
  local said
  said=$("$synctimeline" compile "$1" "$2" 2>&1) || { echo "$said" >&2; exit 1; }
}

# The track files are made and checked aside first: a timeline in error
# leaves the run directory as the last layout that succeeded left it.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fresh="$scratch/sync_tracker"
"$synctimeline" tracks "$name" >"$scratch/tracks.txt" || exit 1
compile "$scratch/tracks.txt" "$fresh"
if [ -f "$timeline" ]; then
  keyed="$scratch/keyed"
  compile "$timeline" "$keyed"
  for file in "$keyed"/_*.track; do
    [ -e "$file" ] || continue
    base=$(basename "$file")
    if [ ! -e "$fresh/$base" ]; then
      track=${base#_}
      echo "$timeline: track ${track%.track} is registered neither by the scenes of $name nor by the" \
           "scene manager (\`synctimeline tracks $name\` lists those that are)" >&2
      exit 1
    fi
    cp "$file" "$fresh/$base"
  done
fi

# A record of what this layout writes into the track folder, a checksum a
# file, which the next layout holds the folder against.
checksums() {
  (cd "$1" && find . -mindepth 1 -maxdepth 1 -type f -exec sha256sum -- {} +) | LC_ALL=C sort
}
checksums "$fresh" >"$scratch/written.sha256"

# The links the build makes: one to each asset folder of data/, named for it.
# Any other entry under data/ is the user's.
is_builds_link() {
  [ -L "$1" ] && [ "$(readlink "$1")" = "$root/data/$(basename "$1")" ]
}
# Where an asset folder's link goes, one to the folder of that name where
# the source tree was before it moved (with its build folder) is an earlier
# build's too, and is replaced.
is_asset_link() {
  [ -L "$1" ] && [[ $(readlink "$1") == /*/data/"$(basename "$1")" ]]
}
asset_folders=()
for entry in "$root"/data/*/; do
  [ -d "$entry" ] || continue
  folder=$(basename "$entry")
  case "$folder" in productions|sync_tracker) continue ;; esac
  asset_folders+=("$folder")
done
# Anything of the user's where a link goes stops the layout before it has
# changed anything: the folder stays as the last layout left it.
for folder in "${asset_folders[@]}"; do
  link="$run/data/$folder"
  if { [ -e "$link" ] || [ -L "$link" ]; } && ! is_asset_link "$link"; then
    echo "$link is in the way of the link to $root/data/$folder the build makes there: move it elsewhere" >&2
    exit 1
  fi
done

# A build with the sync-tracker client saves every track file into the track
# folder when the editor asks and at shut-down: a folder that holds anything
# the last layout did not write there as it is (a file with other bytes, or
# one added) holds an editing session's work, which is kept. A file that is
# gone is no loss (a session never deletes one). A folder laid out before the
# layout kept its record is held against what this layout writes instead, so
# that one whose keys the timeline has since changed is kept too: nothing
# tells those keys from an edit's.
tracks="$run/data/sync_tracker"
record="$run/data/.sync_tracker.sha256"
holds_edits() {
  [ -e "$tracks" ] || [ -L "$tracks" ] || return 1
  [ -d "$tracks" ] && [ ! -L "$tracks" ] || return 0
  [ -z "$(find "$tracks" -mindepth 1 -maxdepth 1 ! -type f -print -quit)" ] || return 0
  # One that cannot be read is kept whole.
  checksums "$tracks" >"$scratch/found.sha256" || return 0
  local last="$scratch/written.sha256"
  [ ! -f "$record" ] || last=$record
  [ -n "$(LC_ALL=C comm -23 "$scratch/found.sha256" "$last")" ]
}
# Moved whole into a new folder of the run directory, beside the user's
# recordings, named for when its files were last written ("sync_tracker
# 2026-12-12 09-50-00", then " (2)", ... past a file or folder of that name).
if holds_edits; then
  newest=$(find "$tracks" -mindepth 1 -maxdepth 1 -printf '%T@\n' 2>/dev/null | sort -n | tail -n 1 || true)
  [ -n "$newest" ] || newest=$(stat -c %Y "$tracks")
  base="$run/sync_tracker $(date -d "@${newest%.*}" '+%Y-%m-%d %H-%M-%S')"
  aside=$base
  for ((n = 2; ; n++)); do
    [ -e "$aside" ] || [ -L "$aside" ] || break
    aside="$base ($n)"
  done
  if ! mv -n -T "$tracks" "$aside" || [ -e "$tracks" ] || [ -L "$tracks" ]; then
    echo "$tracks holds track files the last layout did not write there, and they cannot be moved" \
         "to $aside: nothing was laid out" >&2
    exit 1
  fi
  echo "$tracks held track files that the last layout did not write there (an editing session's saves), kept whole in:"
  echo "  $aside"
  echo "To turn them into text:"
  echo "  \"$synctimeline\" dump \"$aside\" > timeline.txt"
fi

# Each link of the build's is made again, and one to an asset folder that is
# gone goes with it.
mkdir -p "$run/data"
for entry in "$run"/data/*; do
  if is_builds_link "$entry"; then rm "$entry"; fi
done
for folder in "${asset_folders[@]}"; do
  if is_asset_link "$run/data/$folder"; then rm "$run/data/$folder"; fi
  ln -s "$root/data/$folder" "$run/data/$folder"
done
# The track folder is the build's own, replaced whole: a track the production
# no longer registers leaves no file behind. Its record goes first, so that a
# layout cut short in between leaves a folder with none, held against the
# next layout's tracks.
rm -f "$record"
rm -rf "$tracks"
mv "$fresh" "$tracks"
mv "$scratch/written.sha256" "$record"
# No archive of an earlier layout stays beside this one's track files: a
# production that is not playable, or a packing run that fails, leaves none.
# Nor does a packing run's unfinished archive (.data.tlx.packing-XXXXXX,
# renamed over data.tlx once whole) that a kill left behind; that name is the
# packer's alone, so a copy of the user's, data.tlx.backup say, stays.
rm -f "$run/data.tlx" "$run/pack.log" "$run"/.data.tlx.packing-??????

if [ -n "$packer" ]; then
  status=0
  "$packer" --check "$name" 2>/dev/null || status=$?
  case $status in
    0) ;;
    3) exit 0 ;;  # not playable yet: no archive
    *) echo "$packer --check $name failed ($status)" >&2; exit 1 ;;
  esac
  here=$(cd "$(dirname "$0")" && pwd)
  # On a virtual display of its own, never on the user's screen, and with
  # SDL's silent audio driver: the packing run shows nothing to anyone.
  if ! (cd "$run" && env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy \
          "$here/with-display.sh" timeout -k 5 120 "$packer" "$name") >"$run/pack.log" 2>&1; then
    cat "$run/pack.log" >&2
    rm -f "$run/data.tlx"
    echo "packing data.tlx of $name failed" >&2
    exit 1
  fi
  [ -f "$run/data.tlx" ] || { echo "$run/data.tlx was not written" >&2; exit 1; }
fi
