#!/usr/bin/env bash
# Runs a league on a Slurm cluster: a job array of N tasks, task K running
# shard K/N of the league into its own database, then merges the shards and
# prints the ratings of the whole league.
#
#   scripts/slurm-league.sh LEAGUE.json N [options for league-merge, e.g. --plot league.png]
#
# Where things live:
# - quarvex-run (and quarvex-mindhost beside it) must be at the same path on
#   every node: set QUARVEX_RUN, or the script takes build/bin/quarvex-run of
#   this checkout, which then has to be on a shared folder.
# - The results go to LEAGUE.slurm/ next to the league file (QUARVEX_LEAGUE_OUT
#   to choose another shared folder): shard-K.db and shard-K.log per task,
#   then league.db (the merge) and results.json.
# - The plug-ins: by default every task reads them where the league file names
#   them, so the league's folder must be shared too. With QUARVEX_STAGE=local
#   each task copies the league file's folder (league and plug-ins) to its
#   node's scratch folder ($TMPDIR, else /tmp), runs there and copies its
#   database back to the results folder: only that folder needs to be shared.
#   The results are the same either way: a league is known by its plug-ins'
#   names and contents, not their paths.
#
# Cores: each task asks for QUARVEX_CPUS_PER_TASK cores and runs one battle
# per core it is given, each battle with its mind workers on a core of its
# own. Where the cluster binds tasks to their cores (TaskPlugin task/affinity
# or task/cgroup), the battles take exactly the task's cores.
# More settings: QUARVEX_CPUS_PER_TASK (cores per task, default 1),
# QUARVEX_SBATCH_ARGS (more sbatch options, e.g. "--partition=big"),
# QUARVEX_SLURM_TIMEOUT (seconds to wait for the array at most; default none).
# Exit status: that of the merge (0 all done, 1 some battle failed or is
# missing, 2 bad input), or the failing task's when the array fails.
set -euo pipefail

if (($# < 2)) || ! [[ $2 =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: $0 LEAGUE.json N [league-merge options]" >&2
    exit 2
fi
league=$(realpath "$1")
shards=$2
shift 2
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
run=$(realpath "${QUARVEX_RUN:-$root/build/bin/quarvex-run}")
[[ -f $league ]] || { echo "$0: no league file $league" >&2; exit 2; }
[[ -x $run ]] || { echo "$0: no quarvex-run at $run (set QUARVEX_RUN)" >&2; exit 2; }
out=${QUARVEX_LEAGUE_OUT:-$(dirname "$league")/$(basename "$league" .json).slurm}
mkdir -p "$out"
out=$(realpath "$out")
cpus=${QUARVEX_CPUS_PER_TASK:-1}
stage=${QUARVEX_STAGE:-shared}
case $stage in shared | local) ;; *) echo "$0: QUARVEX_STAGE is 'shared' or 'local', not '$stage'" >&2; exit 2 ;; esac

# Checked once here, before anything is queued: a bad file is better
# refused now than by every task.
"$run" league "$league" --check --yes >/dev/null

# The task: one shard, its database in the results folder.
cat >"$out/task.sh" <<TASK
#!/usr/bin/env bash
set -euo pipefail
k=\${SLURM_ARRAY_TASK_ID:?not run as a task of a job array}
# One battle per core granted.
jobs=\${SLURM_CPUS_PER_TASK:-$cpus}
league='$league'
if [[ '$stage' == local ]]; then
    scratch=\$(mktemp -d "\${TMPDIR:-/tmp}/quarvex-league.XXXXXX")
    trap 'rm -rf "\$scratch"' EXIT
    cp -r "\$(dirname "\$league")/." "\$scratch/"
    # The copy of the results folder, where it lies inside, is not needed.
    rm -rf "\$scratch/$(basename "$out")"
    status=0
    '$run' league "\$scratch/\$(basename "\$league")" --shard "\$k/$shards" --jobs "\$jobs" --yes \\
        --db "\$scratch/shard-\$k.db" || status=\$?
    cp "\$scratch/shard-\$k.db" '$out/'shard-\$k.db.part
    mv '$out/'shard-\$k.db.part '$out/'shard-\$k.db
    exit \$status
else
    exec '$run' league "\$league" --shard "\$k/$shards" --jobs "\$jobs" --yes --db '$out/'shard-\$k.db
fi
TASK
chmod +x "$out/task.sh"

wait_for=()
[[ -n ${QUARVEX_SLURM_TIMEOUT:-} ]] && wait_for=(timeout --foreground "$QUARVEX_SLURM_TIMEOUT")
echo "Submitting $shards tasks of $league; results in $out" >&2
# shellcheck disable=SC2086
"${wait_for[@]}" sbatch --wait --parsable --job-name=quarvex-league --array="1-$shards" \
    --ntasks=1 --cpus-per-task="$cpus" --output="$out/shard-%a.log" --chdir="$out" ${QUARVEX_SBATCH_ARGS:-} "$out/task.sh" >"$out/job-id" ||
    {
        status=$?
        echo "$0: the job array $(cat "$out/job-id" 2>/dev/null) failed (status $status); see $out/shard-*.log" >&2
        exit "$status"
    }

dbs=()
for k in $(seq 1 "$shards"); do dbs+=("$out/shard-$k.db"); done
rm -f "$out/league.db"
exec "$run" league-merge "${dbs[@]}" --db "$out/league.db" --results "$out/results.json" "$@"
