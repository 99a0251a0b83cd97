#!/usr/bin/env bash
# Builds and runs every benchmark (each reports its baseline beside it).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
for b in build/bench/*_bench; do
  [ -x "$b" ] && "$b" "$@"
done
