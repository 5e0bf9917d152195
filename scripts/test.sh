#!/usr/bin/env bash
# The whole test suite on a fresh Debian 12 machine: installs what is missing,
# builds with warnings as errors, runs the unit tests, then the integration
# tests inside their services, then the sanitizer builds.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
# Compiler-cache entries keyed on paths inside this checkout, so that a fresh
# clone in another folder reuses what an earlier build compiled.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
bash scripts/check-layers.sh
bash scripts/check-linux-texts.sh

cmake --preset ci >/dev/null
cmake --build --preset ci
bash scripts/with-test-env.sh ctest --preset ci

# The engine and the Qt-free cores (the sanitizer presets leave the widgets
# and the program out): every test program under AddressSanitizer and
# UndefinedBehaviorSanitizer; under ThreadSanitizer every unit program and
# the integration programs that run our code on several threads
# (scripts/sanitized-tests.txt).
# QUENDIX_SKIP_SANITIZERS=1 skips this stage on a slow machine.
if [ "${QUENDIX_SKIP_SANITIZERS:-0}" != 1 ]; then
  cmake --preset asan >/dev/null
  cmake --build --preset asan
  bash scripts/with-test-env.sh ctest --preset asan

  threaded=$(grep -v -e '^#' -e '^$' scripts/sanitized-tests.txt | paste -sd'|')
  cmake --preset tsan >/dev/null
  cmake --build --preset tsan
  bash scripts/with-test-env.sh bash -c \
    'ctest --preset tsan -L unit && ctest --preset tsan -L integration -R "$1"' \
    tsan "^($threaded)\\."
fi
