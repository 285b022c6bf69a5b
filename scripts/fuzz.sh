#!/usr/bin/env bash
# Builds the libFuzzer harnesses of tests/fuzz with clang into build-fuzz/ and runs each
# for the given number of seconds (default 60) on a working corpus grown from its seeds.
# A finding stops that harness, leaves its input in build-fuzz/findings/ and fails the run.
#   scripts/fuzz.sh [seconds] [harness ...]     e.g. scripts/fuzz.sh 600 fuzz_ini
# ZO_FUZZ_JOBS=n runs n harnesses at a time (default 1). Harnesses that write files do so in
# a temporary folder of their own under ZO_FUZZ_TMPDIR (default /dev/shm when it is there):
# on a disk, every synced save costs milliseconds and a run covers little.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
scripts/deps.sh
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2" \
    -DCMAKE_CXX_COMPILER=clang++ \
    -DZO_FUZZ=ON >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target fuzzers
harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
    for f in tests/fuzz/fuzz_*.cpp; do harnesses+=("$(basename "$f" .cpp)"); done
fi
if [ -z "${ZO_FUZZ_TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
    ZO_FUZZ_TMPDIR=/dev/shm
fi
tmproot="${ZO_FUZZ_TMPDIR:-${TMPDIR:-/tmp}}"
jobs="${ZO_FUZZ_JOBS:-1}"
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export QT_QPA_PLATFORM=offscreen
mkdir -p build-fuzz/findings

# One harness: its verdict in build-fuzz/<harness>.result.
run_one() {
    local h="$1" name="${1#fuzz_}"
    local work="build-fuzz/corpus/$name" log="build-fuzz/$1.log" result="build-fuzz/$1.result"
    mkdir -p "$work"
    local tmp
    tmp="$(mktemp -d "$tmproot/zo-fuzz-$name-XXXXXX")"
    if TMPDIR="$tmp" build-fuzz/tests/fuzz/"$h" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
        -artifact_prefix="build-fuzz/findings/$h-" "$work" "tests/fuzz/corpus/$name" >"$log" 2>&1; then
        echo "$h: no finding; $(grep -Eo 'Done [0-9]+ runs in [0-9]+ second' "$log" | tail -1)s," \
            "corpus of $(find "$work" -type f | wc -l) inputs" >"$result"
        rm -rf "$tmp"
        return 0
    fi
    { echo "$h: FINDING (see $log)"; tail -30 "$log"; } >"$result"
    rm -rf "$tmp"
    return 1
}

for h in "${harnesses[@]}"; do
    rm -f "build-fuzz/$h.result"
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    run_one "$h" &
done
wait || true
failed=0
for h in "${harnesses[@]}"; do
    if [ -f "build-fuzz/$h.result" ]; then
        cat "build-fuzz/$h.result"
        if grep -q '^[a-z_]*: FINDING' "build-fuzz/$h.result"; then failed=1; fi
    else
        echo "$h: did not run"
        failed=1
    fi
done
exit $failed
