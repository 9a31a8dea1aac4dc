#!/usr/bin/env bash
# Plays an input file headless while recording it, then plays the recording twice:
#   expect-replay.sh KESTREL INPUT WORK_FOLDER FRAMES [OPTION...]
# (the options go to every run). Passes when the three runs present the same pictures,
# bit for bit, and a replay records exactly the recording it plays.
set -euo pipefail
kestrel=$1
input=$2
work=$3
frames=$4
shift 4
options=("$@")
rm -rf "$work"
mkdir -p "$work"
run() {  # name input record
  if ! "$kestrel" --frames "$frames" --input "$2" --record "$work/$3" --dump-frames "$work/$1" ${options[@]+"${options[@]}"} \
      >"$work/$1.log" 2>&1; then
    cat "$work/$1.log"
    echo "expect-replay: the $1 run failed" >&2
    exit 1
  fi
  (cd "$work/$1" && sha256sum -- *.png) >"$work/$1.hashes"
}
run played "$input" recorded.txt
run replay1 "$work/recorded.txt" replay1.txt
run replay2 "$work/recorded.txt" replay2.txt
status=0
for replay in replay1 replay2; do
  if ! cmp -s "$work/played.hashes" "$work/$replay.hashes"; then
    echo "expect-replay: $replay presented other pictures than the recorded run:" >&2
    diff "$work/played.hashes" "$work/$replay.hashes" >&2 || true
    status=1
  fi
  if ! cmp -s "$work/recorded.txt" "$work/$replay.txt"; then
    echo "expect-replay: $replay recorded other input than it played:" >&2
    diff "$work/recorded.txt" "$work/$replay.txt" >&2 || true
    status=1
  fi
done
echo "expect-replay: $(wc -l <"$work/played.hashes") pictures, the same in all three runs"
exit $status
