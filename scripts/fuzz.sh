#!/usr/bin/env bash
# Builds the libFuzzer harnesses of tests/fuzz with clang into build-fuzz/ and runs each
# for the given number of seconds (default 60) on a working corpus grown from its seeds.
# A finding stops that harness, leaves its input in build-fuzz/findings/ and fails the run.
#   scripts/fuzz.sh [seconds] [harness ...]     e.g. scripts/fuzz.sh 600 fuzz_ini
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
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export QT_QPA_PLATFORM=offscreen
mkdir -p build-fuzz/findings
failed=0
for h in "${harnesses[@]}"; do
    name="${h#fuzz_}"
    work="build-fuzz/corpus/$name"
    mkdir -p "$work"
    log="build-fuzz/$h.log"
    if build-fuzz/tests/fuzz/"$h" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
        -artifact_prefix="build-fuzz/findings/$h-" "$work" "tests/fuzz/corpus/$name" >"$log" 2>&1; then
        echo "$h: no finding; $(grep -Eo 'Done [0-9]+ runs in [0-9]+ second' "$log" | tail -1)s," \
            "corpus of $(find "$work" -type f | wc -l) inputs"
    else
        echo "$h: FINDING (see $log)"
        tail -30 "$log"
        failed=1
    fi
done
exit $failed
