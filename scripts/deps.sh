#!/usr/bin/env bash
# Installs the Debian 12 packages Mailbrake needs to build, run and test,
# skipping those already present. Uses sudo when not run as root.
set -euo pipefail

packages=(
  g++ cmake ninja-build qt6-base-dev   # build
  libqt6sql6-sqlite                    # the deletion record (Qt SQL over SQLite)
  fonts-noto-cjk                       # Traditional Chinese glyphs
  dovecot-pop3d dovecot-imapd          # the real POP3 and IMAP server the tests use
  openssl                              # the tests' throw-away certificate authority
  xvfb imagemagick trayer              # screenshots, and a tray host for the tray tests
  libxcb-cursor0                       # the xcb platform of Qt under Xvfb
  python3                              # the POP3 benchmark's reference client
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
# Installing dovecot-pop3d must not start the system's own mail server.
DEBIAN_FRONTEND=noninteractive RUNLEVEL=1 $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
