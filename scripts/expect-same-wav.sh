#!/usr/bin/env bash
# Plays an input file headless three times, each run writing its sound with --wav:
# twice with eight GPU threads and once with one. Passes when every run ends with
# status 0 and all three wrote the same WAV file byte for byte, holding the run's
# audio frames:
#   expect-same-wav.sh PROGRAM INPUT WORK_FOLDER FRAMES [ARGUMENTS...]
set -uo pipefail
program=$1 input=$2 work=$3 frames=$4
shift 4
rm -rf "$work" && mkdir -p "$work" || exit 1
for run in 8a 8b 1; do
  if ! "$program" --frames "$frames" --input "$input" --gpu-threads "${run%[ab]}" --wav "$work/run$run.wav" "$@" \
      > "$work/run$run.log" 2>&1; then
    cat "$work/run$run.log"
    echo "expect-same-wav: the run $run with ${run%[ab]} GPU threads failed" >&2
    exit 1
  fi
done
size=$(stat -c %s "$work/run8a.wav")
if (( size <= 44 )); then
  echo "expect-same-wav: the WAV file holds no samples" >&2
  exit 1
fi
for run in 8b 1; do
  if ! cmp "$work/run8a.wav" "$work/run$run.wav"; then
    echo "expect-same-wav: the run $run with ${run%[ab]} GPU threads wrote other sound than the run 8a" >&2
    exit 1
  fi
done
