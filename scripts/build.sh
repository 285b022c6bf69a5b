#!/usr/bin/env bash
# Configures and builds into ./build: optimised, without debug information, which would
# add a fifth to the build time of the suite.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" >/dev/null
cmake --build build -j "$(nproc)"
