#!/usr/bin/env bash
# Plays the demo disc with the first level's static sound bank cut to half its bytes
# or with its patch table pointing past its end, and passes when the run ends with
# status 0 after all its frames and the bank was refused once, naming it:
#   expect-sound-bank-fault.sh truncated|offsets DISC WORK_FOLDER PROGRAM
set -uo pipefail
fault=$1 disc=$2 work=$3 program=$4
bank="$work/disc/data/2/2_1/sound/Scr.abk"
rm -rf "$work" && mkdir -p "$work" && cp -r "$disc" "$work/disc" || exit 1
case $fault in
  truncated) truncate -s $(( $(stat -c %s "$bank") / 2 )) "$bank" ;;
  offsets) printf '\x7f\xff\xff\x00' | dd of="$bank" bs=1 seek=20 conv=notrunc status=none ;;
  *) echo "expect-sound-bank-fault: no fault $fault" >&2; exit 2 ;;
esac
output=$("$program" --disc "$work/disc" --no-reminders --frames 60 2>&1)
status=$?
printf '%s\n' "$output"
if (( status != 0 )); then
  echo "expect-sound-bank-fault: exit status $status" >&2
  exit 1
fi
grep -q "60 frames run, 1 levels loaded" <<<"$output" || { echo "expect-sound-bank-fault: the run did not end" >&2; exit 1; }
said=$(grep -c 'sound bank .*2_1.sound.Scr\.abk: ' <<<"$output")
if (( said != 1 )); then
  echo "expect-sound-bank-fault: the bank was named $said times, not once" >&2
  exit 1
fi
