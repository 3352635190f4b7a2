#!/usr/bin/env bash
# Builds the Debian package, left in build/package: only what it holds (the
# console, midi-dump, their manual pages), with only the packages that build
# needs; no tests, no benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh package
cmake --preset package >/dev/null
cmake --build --preset package
(cd build/package && cpack -G DEB)
ls build/package/orgue_*.deb
