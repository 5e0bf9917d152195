#!/usr/bin/env bash
# The whole test suite on a fresh Debian 12 machine: installs what is missing,
# builds with warnings as errors, runs the unit tests, then the integration
# tests inside their services, then the sanitizer builds of the concurrency-
# heavy libraries.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
python3 scripts/check-layers.py

cmake --preset ci >/dev/null
cmake --build --preset ci
bash scripts/with-test-env.sh ctest --preset ci

# Sanitizers over the unit tests of the runtime kit and the threaded engine parts.
# QUENDIX_SKIP_SANITIZERS=1 skips this stage on a slow machine.
if [ "${QUENDIX_SKIP_SANITIZERS:-0}" != 1 ]; then
  targets=$(tr '\n' ' ' < scripts/sanitized-tests.txt)
  regex="^($(paste -sd'|' scripts/sanitized-tests.txt))\\."
  for preset in tsan asan; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" --target $targets
    ctest --preset "$preset" -L unit -R "$regex"
  done
fi
