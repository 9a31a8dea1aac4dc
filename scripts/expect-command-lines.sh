#!/usr/bin/env bash
# Runs the program once for each line of a table and checks its exit status and what
# it prints (standard output and error together):
#   expect-command-lines.sh PROGRAM TABLE WORK_FOLDER
# A table line is STATUS<TAB>PATTERN<TAB>ARGUMENTS: PATTERN is an extended regular
# expression one line of the output must match, ARGUMENTS are split at blanks;
# @TMP@ in either stands for a fresh folder holding the fixtures below. `#` starts
# a comment line.
set -uo pipefail
program=$1
table=$2
work=$3
rm -rf "$work"
mkdir -p "$work/empty" "$work/blank/data"
: > "$work/blank/data/game.xml"
printf 'W = jump\n' > "$work/keys.txt"
printf 'E = none\n' > "$work/e-none.txt"
printf 'A\0B = B\n' > "$work/nul-keys.txt"
printf 'kestrel-input 1\n0 0 buttons=\n' > "$work/input.txt"
printf 'kestrel-input 1\n' > "$work/good-input.txt"
printf 'kestrel-input 1\n0 0 buttons=\033[2J\033[H%s\n' "$(head -c 100000 /dev/zero | tr '\0' x)" > "$work/hostile-input.txt"
# Copies of the disc beside the program whose first level's data path the disc
# refuses ("..", absolute, a link out of the disc) or that lies on another disc.
disc="$(cd "$(dirname "$program")" && pwd)/disc"
if [[ -f $disc/data/game.xml ]]; then
  level_path() {
    cp -al "$disc" "$work/$1" && rm "$work/$1/data/game.xml" &&
      sed "0,/<LevelType /s||<DataPath Value=\"$2\"/>\n    &|" "$disc/data/game.xml" > "$work/$1/data/game.xml"
  }
  level_path dotdot-disc 'data/../../dotdot-disc/data/2/2_1'
  level_path absolute-disc "$disc/data/2/2_1"
  level_path link-disc 'data/out/2/2_1'
  ln -s "$disc/data" "$work/link-disc/data/out"
  level_path other-disc 'data/9/9_1'
fi

failures=0
count=0
while IFS=$'\t' read -r status pattern arguments; do
  [[ -z "$status" || "$status" == \#* ]] && continue
  count=$((count + 1))
  pattern=${pattern//@TMP@/$work}
  arguments=${arguments//@TMP@/$work}
  read -r -a words <<<"$arguments"
  # The program reads no input; the table, which the loop reads, is kept from it.
  output=$("$program" "${words[@]}" 2>&1 </dev/null)
  got=$?
  if (( got != status )) || ! grep -Eq -- "$pattern" <<<"$output"; then
    echo "FAILED: kestrel $arguments: status $got (expected $status), output:"
    printf '%s\n' "$output" | head -c 2000
    echo "expected a line matching: $pattern"
    failures=$((failures + 1))
  fi
done <"$table"
echo "$((count - failures)) passed, $failures failed"
(( failures == 0 ))
