#!/usr/bin/env bash
# Builds and runs every benchmark (each reports its baseline beside it), also
# after one of them fails; the end lists the ones that failed, and the exit
# status is non-zero when any did. Arguments go to every benchmark.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
failed=()
for b in build/bench/*_bench; do
  [ -x "$b" ] || continue
  status=0
  "$b" "$@" || status=$?
  [ "$status" -eq 0 ] || failed+=("$(basename "$b") (exit status $status)")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Benchmarks that failed:"
  printf '  %s\n' "${failed[@]}"
  exit 1
fi
echo "Every benchmark ran to its end."
