#!/usr/bin/env bash
# Builds the test executables whose code runs on more than one thread (the HTTP client and
# the lookup on top of it, the mail transport, the optimizer's analysis, new files written
# from two threads at once, saves and reports written while the start-up sweep runs, the
# reading of an import file on its own thread, a program folder's lock taken over by starts at
# once) with
# ThreadSanitizer into build-tsan/ and runs them; any report fails the run. Qt's own internals
# are left out (scripts/tsan.supp). The write queue hands its jobs over under a standard
# mutex, and a lookup's result files hand their outcomes back the same way (the lookup's tests
# run here); other jobs give theirs through Qt's futures, whose locking the checker cannot
# see, so the keyword window's tests are not run here.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
flags="-fsanitize=thread -fno-omit-frame-pointer"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=g++ \
    -DCMAKE_CXX_FLAGS_DEBUG="-O1" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" -DZO_BENCH=OFF >/dev/null
tests=(platform_tst_httpclient platform_tst_filemodes platform_tst_atomicfile lookup_tst_connectionpool
    lookup_tst_pagefetcher lookup_tst_lookuprun lookup_tst_proxy reports_tst_mailtransport
    reports_tst_spreadsheetreport tools_tst_optimizerwindow keywordwindow_tst_keywordimportjob
    platform_tst_folderlock)
cmake --build build-tsan -j "$(nproc)" --target "${tests[@]}"
# Tests that start helper processes fork after threads exist; the child only calls exec.
export TSAN_OPTIONS="halt_on_error=1:exitcode=66:die_after_fork=0:suppressions=$PWD/scripts/tsan.supp"
export QT_QPA_PLATFORM=offscreen
# The logs in a folder of this run, so that two runs on one machine keep their own.
logs=$(mktemp -d "${TMPDIR:-/tmp}/tsan-logs.XXXXXX")
failed=0
for test in "${tests[@]}"; do
    if build-tsan/tests/"$test" >"$logs/$test.log" 2>&1; then
        echo "passed: $test"
    else
        echo "FAILED: $test (log in $logs/$test.log)"
        failed=1
    fi
done
echo "logs in $logs"
exit $failed
