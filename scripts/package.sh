#!/usr/bin/env bash
# Builds the console and its Debian package, left in build/release.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh package
cmake --preset release >/dev/null
cmake --build --preset release
(cd build/release && cpack -G DEB)
ls build/release/orgue_*.deb
