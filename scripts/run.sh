#!/usr/bin/env bash
# Builds the recorder on a fresh Debian 12 machine and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev

app=build/dev/app/quendix-recorder
if [ -x "$app" ]; then
  exec "$app" "$@"
fi
echo "Built the engine libraries and developer tools in build/dev."
echo "The recorder's window program is not part of this build yet."
