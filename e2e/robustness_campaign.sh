#!/usr/bin/env bash
# Robustness campaign, run by hand (not by ctest): damaged worlds against the
# sanitizer build of gvedit, gvsort and gvconv.
#
#   e2e/robustness_campaign.sh SEED COUNT [--jobs N] [--bin DIR] [--out DIR]
#
# Each case copies a small sample world (gvworld, then gvsort), damages one or
# more of its files at random (truncations, byte flips, blocks, descriptors,
# type index entries, letter slots and list records, game file gates and
# numbers, block framing, a folder, a named pipe or a link in a file's place,
# an update file grown past block 65535), and runs gvedit headless with
# random key streams, gvconv, gvsort and gvedit once more on what gvsort
# wrote, each with a time limit. A case fails on a sanitizer report, an end
# by a signal, a time-out (gvedit ends with 75 when its keys run out, so a
# time-out is a loop), an exit code that is none of the programs' own,
# "internal error" on stderr, a run that printed no final screen, a run that
# changed a world file it must leave alone (gvedit without F8, gvsort outside
# its lists, gvconv outside the game files) or rewrote one without keeping
# its date and time, name lists that are not those of the update file, and
# game files that are not what the six passes make of the update file (both
# worked out here from the files as they were; where names sit in a record
# and the game files' shapes come from the programs' code, through the
# gvtables tool built beside the tests).
#
# Every failing case is kept in OUT/case-N: damaged/ (the files before the
# first run), keys-K.bin, what each run printed, damage.txt, and replay.sh,
# which runs the same commands again in a fresh copy. The damage is fixed by
# SEED and N, so the same SEED and COUNT give the same campaign.
# GV_RC_KEEP=1 keeps every case, to see what the runs did.
#
# Needs python3. BIN defaults to build-asan/bin (scripts/test builds it).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")

if [[ $# -lt 2 ]]; then
  sed -n '2,32p' "$0" | sed 's/^# \{0,1\}//'
  exit 64
fi
seed=$1 count=$2
shift 2
jobs=8 bin="$repo/build-asan/bin" out=""
while [[ $# -gt 0 ]]; do
  case $1 in
    --jobs) jobs=$2; shift 2 ;;
    --bin) bin=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    *) echo "unknown argument: $1" >&2; exit 64 ;;
  esac
done
[[ -n $out ]] || out="/tmp/gv-robustness-$seed"
# The runs change folder: a relative --bin must still name the programs.
[[ -d $bin ]] && bin=$(cd "$bin" && pwd)
for p in gvworld gvsort gvedit gvconv; do
  [[ -x "$bin/$p" ]] || { echo "robustness_campaign: $bin/$p is not built" >&2; exit 1; }
done
# The tables the checks need, from the programs' code: built beside the tests.
tables=$(dirname "$bin")/tests/gvtables
[[ -x $tables ]] || { echo "robustness_campaign: $tables is not built" >&2; exit 1; }
command -v python3 >/dev/null || { echo "robustness_campaign: needs python3" >&2; exit 1; }

exec python3 "$here/robustness_campaign.py" "$seed" "$count" "$jobs" "$bin" "$out" "$tables"
