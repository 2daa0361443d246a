#!/usr/bin/env bash
# Fails when a file includes from a layer above its own, or when a core file
# (one built into mailbrake_core) includes a Qt Widgets header.
#   check_layers.sh SOURCE_DIR QT_WIDGETS_INCLUDE_DIR
set -euo pipefail
src=$1; widgets=$2
failed=0

# Which of our folders each folder may include (its own always).
declare -A allowed=(
  [common]=""
  [data]="common"
  [pop3]="common data"
  [imap]="common data pop3"
  [analysis]="common data pop3 imap"
  [preview]="common data pop3 imap analysis uikit"
  [uikit]="common data"
  [dialogs]="common data pop3 imap uikit"
  [mainwnd]="common data pop3 imap analysis preview dialogs uikit"
  [app]="common data pop3 imap analysis preview dialogs uikit mainwnd"
)

for folder in "${!allowed[@]}"; do
  for file in "$src/$folder"/*.h "$src/$folder"/*.cpp; do
    [ -e "$file" ] || continue
    while read -r included; do
      top=${included%%/*}
      [ "$top" = "$folder" ] && continue
      if [[ " ${allowed[$folder]} " != *" $top "* ]]; then
        echo "layer: ${file#$src/} includes $included"
        failed=1
      fi
    done < <(sed -n 's/^#include "\([a-z0-9]*\/[^"]*\)".*/\1/p' "$file")
  done
done

# The core library: the sources listed in its add_library, and their headers.
core=$(sed -n '/add_library(mailbrake_core/,/)/p' "$src/CMakeLists.txt" | sed -n 's/^ *\([a-z0-9]*\/[A-Za-z0-9]*\)\.cpp$/\1/p')
for base in $core; do
  for file in "$src/$base.cpp" "$src/$base.h"; do
    [ -e "$file" ] || continue
    for header in $(sed -n 's/^#include <\(Q[A-Za-z]*\)>.*/\1/p' "$file"); do
      if [ -e "$widgets/$header" ]; then
        echo "core: ${file#$src/} includes the Widgets header <$header>"
        failed=1
      fi
    done
    if grep -q '^#include "\(preview/SkimmerView\|mainwnd/\|dialogs/\|uikit/\|app/\)' "$file"; then
      echo "core: ${file#$src/} includes an interface file"
      failed=1
    fi
  done
done

[ $failed -eq 0 ] && echo "layers: fine"
exit $failed
