#!/usr/bin/env bash
# Runs a program and passes when it exits 0 and its output matches a pattern:
#   expect-output.sh PATTERN PROGRAM [ARGUMENTS...]
set -uo pipefail
pattern=$1
shift
output=$("$@" 2>&1)
status=$?
printf '%s\n' "$output"
if (( status != 0 )); then
  echo "expect-output: exit status $status" >&2
  exit 1
fi
if ! grep -Eq -- "$pattern" <<<"$output"; then
  echo "expect-output: output does not match: $pattern" >&2
  exit 1
fi
