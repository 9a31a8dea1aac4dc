#!/usr/bin/env bash
# Presses power the way a user does: runs a program on a terminal (so its output
# arrives line by line), sends it a signal once a line matches READY, and passes when
# it then exits 0 and its output matches PATTERN:
#   expect-power.sh SIGNAL READY PATTERN PROGRAM [ARGUMENTS...]
set -uo pipefail
signal=$1 ready=$2 pattern=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf -v command '%q ' "$@"
script -qefc "echo \$\$ >$work/pid; exec $command" "$work/output" >/dev/null </dev/null &
runner=$!
for (( waited = 0; waited < 1200; ++waited )); do
  [[ -s "$work/pid" ]] && grep -Eq -- "$ready" "$work/output" && break
  kill -0 "$runner" 2>/dev/null || break
  sleep 0.5
done
[[ -s "$work/pid" ]] && kill -s "$signal" "$(cat "$work/pid")" 2>/dev/null
for (( waited = 0; waited < 600; ++waited )); do
  kill -0 "$runner" 2>/dev/null || break
  sleep 0.5
done
if kill -0 "$runner" 2>/dev/null; then
  kill -s KILL "$(cat "$work/pid")" "$runner"
  wait "$runner"
  cat "$work/output"
  echo "expect-power: still running 300 s after SIG$signal" >&2
  exit 1
fi
wait "$runner"
status=$?
cat "$work/output"
if (( status != 0 )); then
  echo "expect-power: exit status $status after SIG$signal" >&2
  exit 1
fi
if ! grep -Eq -- "$pattern" "$work/output"; then
  echo "expect-power: output does not match: $pattern" >&2
  exit 1
fi
