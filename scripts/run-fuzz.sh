#!/usr/bin/env bash
# Runs every fuzz target of a build for the given number of seconds each, from the
# corpus the repository keeps for it (fuzz/corpus/<target>) and its seed folder; the
# inputs that reach new code are added to that corpus, so fuzzing grows from run to
# run (commit them with the change that made them). Every target runs even when an
# earlier one found a fault; the run ends with status 1 naming the targets that did
# (their artifacts are in <build>/artifacts/<target>/), else 0.
set -uo pipefail
build=$1
seconds=$2
kept="$(cd "$(dirname "$0")/.." && pwd)/fuzz/corpus"
shopt -s nullglob
targets=("$build"/fuzzers/*)
if (( ${#targets[@]} == 0 )); then
  echo "fuzz: no fuzz targets in $build/fuzzers"
  exit 0
fi
"$build/make_fuzz_seeds" "$build/seeds" || exit 1
failed=()
for target in "${targets[@]}"; do
  name=$(basename "$target")
  corpus="$kept/$name"
  seeds="$build/seeds/${name%_fuzz}"
  artifacts="$build/artifacts/$name/"
  mkdir -p "$corpus" "$seeds" "$artifacts"
  echo "== $name for ${seconds}s"
  if ! "$target" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$artifacts" \
      "$corpus" "$seeds"; then
    failed+=("$name")
  fi
done
if (( ${#failed[@]} > 0 )); then
  echo "fuzz: faults found by ${failed[*]}"
  exit 1
fi
echo "fuzz: ${#targets[@]} targets, no fault"
