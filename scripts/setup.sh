#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those missing.
# Quiet and quick when everything is already there.
set -euo pipefail

packages=(
  cmake g++ make pkgconf ninja-build
  qt6-base-dev qt6-base-dev-tools libqt6printsupport6 qt6-charts-dev libqt6opengl6-dev
  libgtest-dev libgmock-dev libbenchmark-dev libsqlite3-dev sqlite3
  clang-14 libclang-rt-14-dev clang-format-14
  fonts-liberation fonts-liberation2
  xvfb xauth poppler-utils openbox xdotool desktop-file-utils imagemagick shared-mime-info
  cups printer-driver-cups-pdf
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
