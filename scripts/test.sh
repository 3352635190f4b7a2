#!/usr/bin/env bash
# Builds everything and runs every test: the release build, then the suite
# again under AddressSanitizer + UndefinedBehaviorSanitizer and under
# ThreadSanitizer.
#   scripts/test.sh            release, asan, then tsan
#   scripts/test.sh release    one preset only (release, asan or tsan)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
presets=("$@")
[ ${#presets[@]} -eq 0 ] && presets=(release asan tsan)
for p in "${presets[@]}"; do
  echo "=== $p"
  cmake --preset "$p" >/dev/null
  cmake --build --preset "$p"
  ctest --preset "$p" -j2
done
