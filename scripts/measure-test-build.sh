#!/usr/bin/env bash
# Measures what CI pays for `make test` on a small machine: a fresh clone of a commit,
# no compiler cache, the build pinned to a few cores. Prints wall and CPU seconds of
# each step (configure, build, tests) and the slowest build edges.
#
#   scripts/measure-test-build.sh [--cores 0,1] [--demo] [--keep] [REVISION]
#
#   --cores LIST   the CPUs the run may use (taskset list; default 0,1); JOBS is their count
#   --demo         measure `make demo` (the release game and its 600 frames) instead
#   --keep         keep the clone (its path is printed) instead of removing it
#   REVISION       the commit to clone (default HEAD; uncommitted changes are not measured)
set -euo pipefail

cores=0,1
mode=test
keep=0
revision=HEAD
while (( $# > 0 )); do
  case $1 in
    --cores) cores=$2; shift 2 ;;
    --demo) mode=demo; shift ;;
    --keep) keep=1; shift ;;
    -h|--help) sed -n '2,11p' "$0"; exit 0 ;;
    *) revision=$1; shift ;;
  esac
done

top=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
commit=$(git -C "$top" rev-parse --verify "$revision^{commit}")
jobs=$(taskset -c "$cores" nproc)
clone=$(mktemp -d "${TMPDIR:-/tmp}/kestrel-measure.XXXXXX")
if (( keep == 0 )); then trap 'rm -rf "$clone"' EXIT; fi

git clone -q --no-checkout "$top" "$clone"
git -C "$clone" checkout -q "$commit"
make -C "$clone" deps >/dev/null

export CCACHE_DISABLE=1
echo "measure: $(git -C "$clone" log -1 --format='%h %s' | cut -c1-72)"
echo "measure: cores $cores ($jobs jobs), no compiler cache, load $(cut -d' ' -f1-3 /proc/loadavg)"

# Runs one make target pinned to the cores and prints "step wall user+sys".
total_wall=0
total_cpu=0
step() {
  local name=$1 target=$2 times status=0
  shift 2
  times=$(mktemp)
  /usr/bin/time -f '%e %U %S' -o "$times" \
    taskset -c "$cores" make -C "$clone" "$target" JOBS="$jobs" "$@" >"$clone/measure-$name.log" 2>&1 \
    || status=$?
  read -r wall user sys <"$times"
  rm -f "$times"
  cpu=$(echo "$user + $sys" | bc)
  printf 'measure: %-10s %8.1f s wall %9.1f s CPU (%.0f user, %.0f sys)\n' "$name" "$wall" "$cpu" "$user" "$sys"
  total_wall=$(echo "$total_wall + $wall" | bc)
  total_cpu=$(echo "$total_cpu + $cpu" | bc)
  if (( status != 0 )); then
    echo "measure: $target failed (status $status); the end of its output:"
    tail -n 30 "$clone/measure-$name.log"
    exit "$status"
  fi
}

if [[ $mode == demo ]]; then
  step demo demo
  build_dir=$clone/build/release
else
  step configure test-configure
  step build test-build
  step tests test-run
  build_dir=$clone/build/test
fi
printf 'measure: %-10s %8.1f s wall %9.1f s CPU = %.1f min on %s cores\n' total "$total_wall" "$total_cpu" \
  "$(echo "$total_wall / 60" | bc -l)" "$jobs"

# The slowest edges of the build, from ninja's log (start and end in ms).
if [[ -f $build_dir/.ninja_log ]]; then
  echo "measure: slowest build edges (s):"
  awk -F'\t' '!/^#/ { printf "%8.1f  %s\n", ($2 - $1) / 1000, $4 }' "$build_dir/.ninja_log" \
    | sort -rn | sed -n 1,15p  # sed reads to the end: no broken pipe under pipefail
fi
if (( keep )); then echo "measure: clone kept in $clone"; fi
