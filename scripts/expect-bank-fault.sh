#!/usr/bin/env bash
# Plays the demo disc with the first level's streamed clip bank archive missing, cut
# to half its bytes, or damaged (every key value 0.1 of its clips made NaN, the rest
# whole), and passes when the run ends with status 0 after presenting all its frames
# and the fault was said, naming the archive, each line once. The input answers the
# level's tutorial pop-up, so the play goes on:
#   expect-bank-fault.sh missing|truncated|damaged DISC WORK_FOLDER PROGRAM INPUT
set -uo pipefail
fault=$1 disc=$2 work=$3 program=$4 input=$5
archive="$work/disc/data/2/2_1/animbank.rez"
rm -rf "$work" && mkdir -p "$work" && cp -r "$disc" "$work/disc" || exit 1
case $fault in
  missing) rm "$archive" ;;
  truncated) truncate -s $(( $(stat -c %s "$archive") / 2 )) "$archive" ;;
  damaged)
    # 0.1 as a big-endian float is 3D CC CC CD; NaN is 7F C0 00 00.
    offsets=$(LC_ALL=C grep -obUaP '\x3d\xcc\xcc\xcd' "$archive" | cut -d: -f1)
    [[ -n $offsets ]] || { echo "expect-bank-fault: no key value 0.1 in $archive to damage" >&2; exit 1; }
    for offset in $offsets; do
      printf '\x7f\xc0\x00\x00' | dd of="$archive" bs=1 seek="$offset" conv=notrunc status=none
    done ;;
  *) echo "expect-bank-fault: no fault $fault" >&2; exit 2 ;;
esac
output=$("$program" --disc "$work/disc" --no-reminders --frames 120 --input "$input" --dump-frames "$work/frames" 2>&1)
status=$?
printf '%s\n' "$output"
if (( status != 0 )); then
  echo "expect-bank-fault: exit status $status" >&2
  exit 1
fi
grep -q "120 frames run, 1 levels loaded" <<<"$output" || { echo "expect-bank-fault: the run did not end" >&2; exit 1; }
said=$(grep 'data.2.2_1.animbank\.rez' <<<"$output")
if [[ -z $said ]]; then
  echo "expect-bank-fault: nothing names the archive" >&2
  exit 1
fi
if [[ -n $(sort <<<"$said" | uniq -d) ]]; then
  echo "expect-bank-fault: a line about the archive is said more than once" >&2
  exit 1
fi
# Every frame is presented: the world never goes.
frames=$(ls "$work/frames" | wc -l)
if (( frames < 120 )); then
  echo "expect-bank-fault: $frames frames presented of 120" >&2
  exit 1
fi
