#!/bin/bash
# Tournament throughput with 8 jobs against its ceiling: the same total work
# as 8 independent single-job tournaments started at once on the same
# machine. Both are timed in the same invocation, one after the other, so
# their ratio holds even on a machine that others are using.
#
#   bash bench/guard/tournament_throughput.sh BUILD/bin [RUNS_PER_JOB] [TICKS] [EXTRA quarvex-run OPTIONS]
set -euo pipefail
bin=$(cd "$1" && pwd)
per=${2:-4}
ticks=${3:-2000}
extra=${4:-}
jobs=8
cd "$bin"

now() { date +%s.%N; }

start=$(now)
./quarvex-run battle.json --runs $((jobs * per)) --no-rotate --jobs $jobs --seed 1 --ticks "$ticks" $extra > /dev/null
tournament=$(awk -v a="$(now)" -v b="$start" 'BEGIN { print a - b }')

start=$(now)
for ((i = 0; i < jobs; ++i)); do
  ./quarvex-run battle.json --runs "$per" --no-rotate --jobs 1 --seed $((1 + i * per)) --ticks "$ticks" $extra > /dev/null &
done
wait
ceiling=$(awk -v a="$(now)" -v b="$start" 'BEGIN { print a - b }')

printf '8-job tournament: %.2f s; 8 single-job tournaments at once: %.2f s; %d runs of at most %d ticks each\n' \
  "$tournament" "$ceiling" $((jobs * per)) "$ticks"
awk -v c="$ceiling" -v t="$tournament" 'BEGIN { printf "throughput against the ceiling: %.0f%%\n", 100 * c / t }'
