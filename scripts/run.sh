#!/usr/bin/env bash
# Builds the recorder on a fresh Debian 12 machine and starts it, with the
# local stand-in of the Quendix service that a developer build talks to.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev

service=build/dev/tools/local_service/quendix-local-service
app=build/dev/app/quendix-recorder
data=build/dev/local-service-data

if [ -x "$app" ]; then
  "$service" --port 8787 --data-dir "$data" &
  service_pid=$!
  trap 'kill $service_pid 2>/dev/null' EXIT
  "$app" "$@"
else
  echo "The recorder's windows are not part of this build yet; starting the local service."
  echo "Stop it with Ctrl-C."
  exec "$service" --port 8787 --data-dir "$data"
fi
