#!/usr/bin/env bash
# Builds the recorder on a fresh Debian 12 machine and starts it, with the
# local stand-in of the Quendix service that a developer build talks to.
# quendix:// links open in the running program through the desktop entry
# installed here for the current user.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset dev >/dev/null
# Only what runs: the tests and benchmarks are the test command's to build.
cmake --build --preset dev --target quendix-recorder quendix-local-service

service=build/dev/tools/local_service/quendix-local-service
app=build/dev/app/quendix-recorder
entry=build/dev/app/com.quendix.recorder.desktop
data=build/dev/local-service-data

applications="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
mkdir -p "$applications"
install -m 0644 "$entry" "$applications/com.quendix.recorder.desktop"
xdg-mime default com.quendix.recorder.desktop x-scheme-handler/quendix || \
  echo "Could not make the recorder the handler of quendix:// links (xdg-mime failed)."

"$service" --port 8787 --data-dir "$data" &
service_pid=$!
trap 'kill $service_pid 2>/dev/null' EXIT
"$app" "$@"
