#!/usr/bin/env bash
# Kills a recording with SIGKILL at 20 random moments (four kills a pass: a
# moving screen, a still one, one that falls still after a second, a still
# one) and checks that every file left behind plays to within half a second
# of its kill. Prints each kill.
#   bench/capture_screen/kill-run.sh [build dir, default build/dev]
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build/dev}"
exec bash scripts/with-test-env.sh "$build/tests/capture/screen/capture_screen_integration_tests" \
  --gtest_filter='ScreenRecordingTest.AKillAtAnyMomentLeavesAFileThatPlaysToWithinHalfASecondOfIt' \
  --gtest_repeat=5
