#!/usr/bin/env bash
# Installs what is missing, builds the program and its tests twice (a plain
# optimised build, and one with the address and undefined-behaviour
# sanitizers) and runs every test of both.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_missing
export QT_QPA_PLATFORM=offscreen

build "$QUARVEX_ROOT/build" -DCMAKE_BUILD_TYPE=Release
(cd "$QUARVEX_ROOT/build" && ctest --output-on-failure -j "$JOBS")

# Benchmarks are measurements, not tests: the sanitizer build skips them.
build "$QUARVEX_ROOT/build-asan" -DCMAKE_BUILD_TYPE=Debug -DQUARVEX_SANITIZE=ON -DQUARVEX_BUILD_BENCH=OFF
# Leaks are checked everywhere but in the one test whose plug-in calls exit()
# inside its sandboxed worker: the leak check at exit needs system calls that
# the sandbox refuses, so that worker would be reported as refused instead.
(cd "$QUARVEX_ROOT/build-asan" &&
    ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j "$JOBS" -E 'BadMind.*/exit' &&
    ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -R 'BadMind.*/exit')
