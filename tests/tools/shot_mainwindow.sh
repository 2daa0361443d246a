#!/usr/bin/env bash
# Screenshot of the whole main window with three accounts, listed rows and a
# header, with the mail menu open: a demo database and a private Dovecot are
# made by shot_mainframe.
#   tests/tools/shot_mainwindow.sh BUILD_DIR OUTPUT.png
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
SHOT_DELAY=5 "$here/scripts/screenshot.sh" "$2" "$1/tests/shot_mainframe" 8
