#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan + UBSan) and runs each one
# for SECONDS (default 60) on its seed corpus in tests/fuzz/corpus/NAME. The
# corpus in the repository is only read: inputs found on the way go to
# build/fuzz/corpus/NAME, and a crashing input to build/fuzz/artifacts/.
# A crash stops the script with the target's report and exit code; to keep the
# crasher, copy it into the target's corpus once it is fixed.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#   FUZZ_NICE=19 scripts/fuzz.sh 600 organ_file   (at the lowest priority)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-60}
shift || true
scripts/deps.sh test
cmake --preset fuzz >/dev/null
nice -n "${FUZZ_NICE:-10}" cmake --build --preset fuzz
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in tests/fuzz/fuzz_*.cpp; do
    n=$(basename "$f" .cpp)
    targets+=("${n#fuzz_}")
  done
fi
# Font caches live for the whole process; the allocator's quarantine is kept
# small so that freed pictures are reused rather than fresh pages faulted in.
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS="quarantine_size_mb=32:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
mkdir -p build/fuzz/artifacts
for t in "${targets[@]}"; do
  found=$root/build/fuzz/corpus/$t
  mkdir -p "$found"
  echo "=== fuzz $t (${seconds} s)"
  # Standard output and error of the console (its boxes) are closed; the
  # fuzzer's own report and the sanitizers' still reach the terminal.
  set +e
  nice -n "${FUZZ_NICE:-10}" "build/fuzz/fuzz_$t" -max_total_time="$seconds" -close_fd_mask=3 \
    -rss_limit_mb=6144 -print_final_stats=1 -artifact_prefix="$root/build/fuzz/artifacts/$t-" \
    "$found" "$root/tests/fuzz/corpus/$t" 2>&1 |
    grep -Ev '^INFO: (Running with|Seed|Loaded|-max_len)|^#[0-9]+\s+(NEW|REDUCE|pulse)'
  status=${PIPESTATUS[0]}
  set -e
  if [ "$status" -ne 0 ]; then
    echo "fuzz $t: stopped on an error (exit code $status), input in build/fuzz/artifacts/" >&2
    exit "$status"
  fi
done
