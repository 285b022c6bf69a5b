#!/usr/bin/env bash
# Builds the suite with AddressSanitizer and UndefinedBehaviorSanitizer (gcc) into
# build-asan/ and runs it with leak detection; the first finding stops its test, which
# then fails, and so does this script. Unoptimised and without line tables: the suite runs
# as fast as at -O1 and builds in three quarters of the time; reports still name functions.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=g++ \
    -DCMAKE_CXX_FLAGS_DEBUG="-O0" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" -DZO_BENCH=OFF >/dev/null
cmake --build build-asan -j "$(nproc)"
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0:detect_stack_use_after_return=1:strict_string_checks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
cd build-asan
# The X11 test runs Qt's xcb platform, whose system libraries (xkbcommon, D-Bus) trip the
# checker on their own; the windows it checks are tested here offscreen.
ctest --output-on-failure -j "$(nproc)" --timeout 900 -E '^mainwindow_tst_x11windows$'
