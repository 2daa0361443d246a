#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
#   scripts/test.sh              the ordinary build
#   scripts/test.sh --sanitize   the same under AddressSanitizer and UBSan
# Extra arguments go to ctest, e.g. scripts/test.sh -R tst_database
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir="$root/build/test"
options=()
if [ "${1:-}" = "--sanitize" ]; then
  shift
  dir="$root/build/sanitize"
  options+=(-DMAILBRAKE_SANITIZE=ON)
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp"
fi
"$root/scripts/deps.sh"
"$root/scripts/build.sh" "$dir" Debug "${options[@]}"
cd "$dir"
ctest --output-on-failure --timeout 600 "$@"
