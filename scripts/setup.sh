#!/usr/bin/env bash
# Installs the Debian packages the project needs. Idempotent: a warm machine skips apt entirely.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ ccache lld pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-httpserver-dev qt6-websockets-dev qt6-image-formats-plugins
  libqt6sql6-sqlite qcoro-qt6-dev qtkeychain-qt6-dev nlohmann-json3-dev clang-tidy-16 clang-tools-16
  libssl-dev openssl libgl-dev libxkbcommon-dev libicu-dev
  libx11-dev dbus gnome-keyring libsecret-tools xvfb xauth x11-utils trayer fonts-wqy-microhei fonts-roboto-unhinted fonts-noto-color-emoji imagemagick
  qt6-multimedia-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
  qt6-translations-l10n
)

missing=()
for p in "${PACKAGES[@]}"; do
  if [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" != "install ok installed" ]; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then SUDO=(); else SUDO=(sudo); fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
