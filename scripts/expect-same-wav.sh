#!/usr/bin/env bash
# Plays an input file headless twice, with one GPU thread and with eight, each run
# writing its sound with --wav, and passes when both runs end with status 0 and wrote
# the same WAV file, byte for byte, holding the run's audio frames:
#   expect-same-wav.sh PROGRAM INPUT WORK_FOLDER FRAMES [ARGUMENTS...]
set -uo pipefail
program=$1 input=$2 work=$3 frames=$4
shift 4
rm -rf "$work" && mkdir -p "$work" || exit 1
for threads in 1 8; do
  if ! "$program" --frames "$frames" --input "$input" --gpu-threads "$threads" --wav "$work/run$threads.wav" "$@" \
      > "$work/run$threads.log" 2>&1; then
    cat "$work/run$threads.log"
    echo "expect-same-wav: the run with $threads GPU threads failed" >&2
    exit 1
  fi
done
size=$(stat -c %s "$work/run1.wav")
if (( size <= 44 )); then
  echo "expect-same-wav: the WAV file holds no samples" >&2
  exit 1
fi
if ! cmp "$work/run1.wav" "$work/run8.wav"; then
  echo "expect-same-wav: the two runs wrote different sound" >&2
  exit 1
fi
