#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need.
# Safe to run again: packages already present are left alone.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git python3
  googletest libgtest-dev libgmock-dev libbenchmark-dev clang-format
  # the log redaction's fuzz target (clang with its libFuzzer)
  clang libclang-rt-14-dev
  # engine and platform libraries
  nlohmann-json3-dev libicu-dev libcurl4-openssl-dev libcpp-httplib-dev libssl-dev
  libsystemd-dev libudev-dev libsecret-1-dev libglib2.0-dev libpulse-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev libx264-dev
  libxcb1-dev libxcb-shm0-dev libxcb-damage0-dev libxcb-randr0-dev libxcb-composite0-dev
  libxcb-xfixes0-dev libxcb-record0-dev libxcb-image0-dev libxcb-ewmh-dev libxcb-icccm4-dev
  libxcb-keysyms1-dev libxcb-xtest0-dev libxcb-screensaver0-dev libjpeg62-turbo-dev libarchive-dev
  qt6-base-dev qt6-multimedia-dev gsettings-desktop-schemas fonts-dejavu-core
  # the desktop entry that opens quendix:// links
  xdg-utils
  # integration tests: display, window manager, audio, keyring, media checks
  xvfb openbox xcompmgr trayer xdotool x11-utils xclip pulseaudio pulseaudio-utils dbus dbus-x11
  gnome-keyring libsecret-tools ffmpeg curl
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
# A fresh machine has no package lists; refresh them once before installing.
if [ -z "$(ls -A /var/lib/apt/lists 2>/dev/null | grep -v -e lock -e partial)" ] \
   || ! $SUDO apt-get install -y --no-install-recommends "${missing[@]}"; then
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
