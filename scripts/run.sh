#!/usr/bin/env bash
# Installs what is missing, builds Mailbrake and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh" "$root/build/release" Release -DMAILBRAKE_BUILD_TESTS=OFF -DMAILBRAKE_BUILD_BENCH=OFF
exec "$root/build/release/src/mailbrake" "$@"
