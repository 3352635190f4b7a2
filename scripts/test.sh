#!/usr/bin/env bash
# Builds everything and runs every test: the release build, then the suite
# again under AddressSanitizer + UndefinedBehaviorSanitizer and under
# ThreadSanitizer, and last a short run of every fuzz target on its corpus,
# so that an input that once crashed a parser keeps being tried.
#   scripts/test.sh            release, asan, tsan, then fuzz
#   scripts/test.sh release    one preset only (release, asan, tsan or fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
presets=("$@")
[ ${#presets[@]} -eq 0 ] && presets=(release asan tsan fuzz)
for p in "${presets[@]}"; do
  echo "=== $p"
  if [ "$p" = fuzz ]; then
    scripts/fuzz.sh 5
    continue
  fi
  cmake --preset "$p" >/dev/null
  cmake --build --preset "$p"
  ctest --preset "$p" -j2
done
