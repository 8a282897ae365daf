#!/usr/bin/env bash
# Names the tests that passed only at a retry, from what
# `ctest --repeat until-pass:N` printed (its console output, in the file
# given or on standard input): a test with a result line that says it failed
# (or timed out, or crashed) and a later one that says it passed. Prints
# nothing when there is none. The test command runs it on its own ctest run,
# so that a run that passed still shows a test that failed once.
#
#   tools/passed-at-retry.sh [ctest output]
set -euo pipefail
awk '
  # A result line, as ctest prints one when a try of a test ends (a retry
  # without the "k/n " count):
  #   12/40 Test #7: Suite.Name ..........   Passed    1.00 sec
  #         Test #7: Suite.Name ..........***Failed    2.00 sec
  # The name is one word (ctest names have no blank); after its dots come
  # "Passed", or "***" and how the try ended ("Failed", "Timeout",
  # "Exception: ...", "Skipped", "Not Run").
  match($0, /^ *([0-9]+\/[0-9]+ +)?Test +#[0-9]+: [^ ]+ /) {
    split(substr($0, RSTART, RLENGTH), words, " ")
    n = words[1] == "Test" ? 2 : 3
    id = words[n]
    name = words[n + 1]
    rest = substr($0, RSTART + RLENGTH)
    if (rest ~ /^\.* *Passed /) {
      if (id in failed) retried[name] = 1
    } else if (rest ~ /^\.* *\*\*\*/ && rest !~ /^\.* *\*\*\*Skipped/) {
      failed[id] = 1
    }
  }
  END {
    for (name in retried) print "  " name | "sort"
  }
' "$@" | {
  names=$(cat)
  if [ -n "$names" ]; then
    echo "Tests that passed only at the retry (their first try failed; its output is above):"
    echo "$names"
  fi
}
