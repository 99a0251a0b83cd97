#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the whole suite, then
# the library again under AddressSanitizer + UndefinedBehaviorSanitizer, and
# the capture engine under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=$(nproc)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0

run_ctest() { # build folder, extra ctest arguments...
  local dir=$1; shift
  (cd "$dir" && ctest --output-on-failure --no-tests=error -j "$jobs" "$@") 2>&1 | tee -a "$log" || status=1
}

bash scripts/build.sh
run_ctest build

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUELB_WITH_QT=OFF \
  -DQUELB_WITH_BENCH=OFF -DQUELB_SANITIZE=address,undefined >/dev/null
cmake --build build-asan
run_ctest build-asan -L library

if grep -rqs 'LABELS.*capture' --include=CMakeLists.txt pod; then
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUELB_WITH_QT=OFF \
    -DQUELB_WITH_BENCH=OFF -DQUELB_SANITIZE=thread >/dev/null
  cmake --build build-tsan
  run_ctest build-tsan -L capture
fi

# One closing line over all runs.
passed=0; failed=0
while read -r pass fail; do
  passed=$((passed + pass - fail)); failed=$((failed + fail))
done < <(sed -nE 's/.*tests passed, ([0-9]+) tests? failed out of ([0-9]+).*/\2 \1/p' "$log")
echo "$passed passed, $failed failed"
[ "$status" -eq 0 ] && [ "$failed" -eq 0 ]
