#!/usr/bin/env bash
# Prints a sha256 of the full trace of a few long battles, for comparing the
# engine before and after a change that must not alter any result:
#
#   bash scripts/trace_digests.sh build > before.txt
#   ... change, rebuild ...
#   bash scripts/trace_digests.sh build | diff before.txt -
#
# The battles: the sample battle (60 grellox, default arena), 200 grellox on
# the default arena and on 1200 x 900, and 200 robots that stay alive and turn
# every tick. Minds run unguarded: the results are the same either way.
set -euo pipefail
build=${1:-build}
ticks=${TICKS:-3000}
run="$build/bin/quarvex-run"
minds="$build/bench/minds"

digest() {
    local name=$1
    shift
    printf '%s  %s\n' "$("$run" "$@" --unguarded --ticks "$ticks" --trace - 2>/dev/null | sha256sum | cut -d' ' -f1)" "$name"
}

digest sample-battle "$build/bin/battle.json" --seed 7
digest grellox-200 "$minds/grellox_200.json" --seed 7
digest grellox-1200x900 "$minds/grellox_1200x900.json" --seed 7
digest turners-200 "$minds/turners_200.json" --seed 7
