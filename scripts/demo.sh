#!/usr/bin/env bash
# Installs what is missing, builds, and starts Mailbrake on a demo database
# against a private Dovecot holding a sample mailbox of ordinary mail and
# spam. Press F5 in the window: the rows arrive and the spam is ticked.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
# Only the program and the demo launcher, not the whole test tree.
"$root/scripts/build.sh" "$root/build/test" Debug -- mailbrake mailbrake_demo
exec "$root/build/test/tests/mailbrake_demo" "$root/build/test/src/mailbrake" "$@"
