#!/usr/bin/env bash
# Installs every Debian 12 package that building, testing and running Leafwright needs.
# Safe to run again: packages already present are skipped by apt-get.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang-format ccache
  qt6-base-dev qt6-base-dev-tools libqt6svg6 qt6-image-formats-plugins
  libqscintilla2-qt6-dev libgl-dev qt6-webengine-dev
  libxml2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libutf8proc-dev libxxhash-dev
  clang libclang-rt-14-dev
  libreoffice-writer-nogui
  fonts-dejavu fonts-liberation
  xvfb xauth imagemagick openbox xdotool x11-utils
  lintian appstream dpkg-dev file man-db bash-completion
  python3 hugo
  libxml2-utils
  chromium chromium-driver
  libcurl4-openssl-dev libssh-dev libssl-dev qtkeychain-qt6-dev
  openssh-server openssh-client openssl python3-pyftpdlib python3-openssl rsync
)

if [ "$(id -u)" -eq 0 ]; then SUDO=(); else SUDO=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
