#!/usr/bin/env bash
# Runs every fuzz target of a build for the given number of seconds each, from the
# corpus the repository keeps for it (fuzz/corpus/<target>) and its seed folder; the
# inputs that reach new code are added to that corpus, so fuzzing grows from run to
# run (commit them with the change that made them). A crash stops the run with the
# target's report.
set -euo pipefail
build=$1
seconds=$2
kept="$(cd "$(dirname "$0")/.." && pwd)/fuzz/corpus"
shopt -s nullglob
targets=("$build"/fuzzers/*)
if (( ${#targets[@]} == 0 )); then
  echo "fuzz: no fuzz targets in $build/fuzzers"
  exit 0
fi
"$build/make_fuzz_seeds" "$build/seeds"
for target in "${targets[@]}"; do
  name=$(basename "$target")
  corpus="$kept/$name"
  seeds="$build/seeds/${name%_fuzz}"
  artifacts="$build/artifacts/$name/"
  mkdir -p "$corpus" "$seeds" "$artifacts"
  echo "== $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$artifacts" \
    "$corpus" "$seeds"
done
