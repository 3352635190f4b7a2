#!/usr/bin/env bash
# Installs the Debian packages the build, the demo and the tests need, only when
# something is missing. Usage: scripts/deps.sh [build|test|package]
#   package   what scripts/package.sh needs: the console's own build, dpkg-dev
#             (dpkg-shlibdeps for the exact library dependencies,
#             dpkg-buildflags for the hardening flags) and git (the version)
#   build     that, plus the test and benchmark libraries and what the demo runs on
#   test      that, plus the tools the tests drive
set -euo pipefail
what=${1:-build}
pkgs=(cmake ninja-build g++ pkg-config libsdl2-dev libcairo2-dev librtmidi-dev
      libjack-jackd2-dev dpkg-dev git)
if [ "$what" != package ]; then
  pkgs+=(fonts-liberation2 fontconfig libgtest-dev libgmock-dev libbenchmark-dev)
  # Yardsticks of the MIDI file reader's benchmark (bench/midifile_read.cpp, bench/mido_read.py).
  pkgs+=(libsmf-dev python3-mido)
fi
# The remote's embedded HTTP server (its library comes with the package).
pkgs+=(libcpp-httplib-dev)
if [ "$what" = test ]; then
  pkgs+=(xvfb xdotool jackd2 x11-apps x11-utils python3 groff-base clang libclang-rt-14-dev)
  # The package test checks the .deb as an administrator would.
  pkgs+=(lintian desktop-file-utils)
  # The remote's page, driven in a real browser.
  pkgs+=(chromium chromium-driver python3-selenium)
fi
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi
