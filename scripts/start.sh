#!/usr/bin/env bash
# Installs what is missing, builds, and starts the logic analyzer on the
# simulated pod's default scene.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
if [ -x build/bin/quelbqvla ]; then
  QUELBPOD_SIM=${QUELBPOD_SIM:-default} exec build/bin/quelbqvla
fi
echo "Built into build/bin:"; ls build/bin
