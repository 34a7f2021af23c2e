#!/usr/bin/env bash
# scripts/slurm-league.sh on a real Slurm: a single-node cluster started here
# as root from a temporary folder (free non-default ports, loopback only, no
# cgroups, no munge), a small league run through the script with plug-ins
# read in place and copied per task, the merged results compared with an
# unsharded run, and every process of the cluster stopped by its PID.
#
#   slurm_league_test.sh SOURCE_DIR QUARVEX_RUN GRELLOX_SO
# Exit 77 (skipped) only where it cannot run as root.
set -euo pipefail
source_dir=$1
run=$2
grellox=$3

if ((EUID != 0)); then
    echo "skipped: starting a Slurm cluster needs root (the daemons run as SlurmUser=root)"
    exit 77
fi

missing=()
for p in slurmctld slurmd slurm-client sqlite3; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "Installing ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null ||
        { DEBIAN_FRONTEND=noninteractive apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null; }
fi

# Short paths: the daemons' socket paths are limited to 108 bytes.
cluster=$(mktemp -d /tmp/qsl.XXXXXX)
conf=$cluster/slurm.conf
export SLURM_CONF=$conf
pids=()

# Every process of this cluster: the daemons, and whatever carries this
# cluster's configuration in its environment (slurmstepd and the tasks,
# which outlive slurmd), with their children.
cluster_pids() {
    local found=() p
    for p in "${pids[@]}"; do kill -0 "$p" 2>/dev/null && found+=("$p"); done
    for p in $(grep -lzxF "SLURM_CONF=$conf" /proc/[0-9]*/environ 2>/dev/null); do
        p=${p#/proc/}
        p=${p%/environ}
        # This test's own shells carry it too.
        [[ $p == "$$" || $p == "$BASHPID" || $p == "$PPID" ]] && continue
        found+=("$p")
    done
    local more=("${found[@]}")
    while ((${#more[@]})); do
        local next=()
        for p in "${more[@]}"; do
            for c in $(cat /proc/"$p"/task/*/children 2>/dev/null); do found+=("$c"); next+=("$c"); done
        done
        more=("${next[@]}")
    done
    ((${#found[@]})) && printf '%s\n' "${found[@]}" | sort -un
    return 0
}

stop_cluster() {
    local left
    left=$(cluster_pids)
    [[ -n $left ]] && kill -TERM $left 2>/dev/null
    for _ in $(seq 1 20); do
        left=$(cluster_pids)
        [[ -z $left ]] && break
        sleep 0.1
    done
    [[ -n $left ]] && kill -KILL $left 2>/dev/null
    sleep 0.2
    left=$(cluster_pids)
    if [[ -n $left ]]; then
        echo "FAILED: processes of the cluster are still running:"
        ps -o pid,cmd -p $left || true
        return 1
    fi
    if ps -o pid=,cmd= -p "$(IFS=,; echo "${pids[*]}")"; then
        echo "FAILED: a daemon of the cluster is still running"
        return 1
    fi
    echo "Cluster stopped: no process of it is left (daemons checked with ps)"
    return 0
}

finish() {
    local status=$?
    set +e
    stop_cluster || status=1
    # The daemons' logs help when it failed.
    if ((status != 0)); then
        for f in "$cluster"/*.log "$cluster"/work/*.slurm/*.log; do
            [[ -f $f ]] && { echo "== $f"; tail -n 20 "$f"; }
        done
    fi
    rm -rf "$cluster"
    exit "$status"
}
trap finish EXIT

free_port() {
    local port
    while :; do
        port=$((20000 + RANDOM % 20000))
        ss -Hltn "sport = :$port" 2>/dev/null | grep -q . || { echo "$port"; return; }
    done
}
host=$(hostname -s)
ctld_port=$(free_port)
slurmd_port=$(free_port)
while ((slurmd_port == ctld_port)); do slurmd_port=$(free_port); done
mkdir -p "$cluster/state" "$cluster/spool" "$cluster/work"
cat >"$conf" <<CONF
ClusterName=q$(basename "$cluster" | tr -dc 'a-z0-9' | tr 'A-Z' 'a-z')
SlurmctldHost=$host(127.0.0.1)
SlurmUser=root
SlurmdUser=root
AuthType=auth/none
CredType=cred/none
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
CommunicationParameters=NoInAddrAny,NoCtldInAddrAny
StateSaveLocation=$cluster/state
SlurmdSpoolDir=$cluster/spool
SlurmctldPidFile=$cluster/slurmctld.pid
SlurmdPidFile=$cluster/slurmd.pid
SlurmctldLogFile=$cluster/slurmctld.log
SlurmdLogFile=$cluster/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
MpiDefault=none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
MinJobAge=5
SchedulerParameters=batch_sched_delay=0,bf_interval=1
NodeName=$host NodeAddr=127.0.0.1 CPUs=$(nproc)
PartitionName=quarvex Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF

slurmctld -D -i -f "$conf" >"$cluster/slurmctld.out" 2>&1 &
pids+=($!)
slurmd -D -N "$host" -f "$conf" >"$cluster/slurmd.out" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do
    [[ $(sinfo -h -o %T 2>/dev/null) == idle ]] && break
    sleep 0.2
done
state=$(sinfo -h -o %T 2>/dev/null || true)
[[ $state == idle ]] || { echo "FAILED: the node is not idle ($state)"; exit 1; }
echo "Cluster up: node $host idle, ports $ctld_port and $slurmd_port on 127.0.0.1"

# A small league: four copies of grellox in 3-kind battles, 24 battles.
work=$cluster/work
for m in a b c d; do cp "$grellox" "$work/$m.so"; done
cat >"$work/league.json" <<'LEAGUE'
{"minds": ["a.so", "b.so", "c.so", "d.so"], "kinds_per_battle": 3, "robots_per_kind": 6, "energy": 300,
 "width": 400, "height": 300, "ticks": 1500, "rounds": 2, "seed": 5}
LEAGUE
"$run" league "$work/league.json" --jobs 2 --db "$work/whole.db" --results "$work/whole.json" >"$work/whole.out"

dump() { sqlite3 "$1" "SELECT * FROM battles ORDER BY battle; SELECT * FROM placements ORDER BY battle, mind;"; }
failed=0
for stage in shared local; do
    rm -rf "$work/league.slurm"
    status=0
    QUARVEX_RUN=$run QUARVEX_STAGE=$stage QUARVEX_SLURM_TIMEOUT=180 \
        bash "$source_dir/scripts/slurm-league.sh" "$work/league.json" 3 >"$work/slurm.out" 2>"$work/slurm.err" || status=$?
    if ((status != 0)); then
        echo "FAILED ($stage): slurm-league.sh exited $status"
        cat "$work/slurm.err"
        failed=1
        continue
    fi
    for k in 1 2 3; do
        n=$(sqlite3 "$work/league.slurm/shard-$k.db" "SELECT count(*) FROM battles")
        [[ $n == 8 ]] || { echo "FAILED ($stage): shard $k holds $n battles, not 8"; failed=1; }
    done
    if ! cmp -s <(dump "$work/league.slurm/league.db") <(dump "$work/whole.db"); then
        echo "FAILED ($stage): the merged battles differ from the unsharded run's"
        failed=1
    fi
    if ! cmp -s "$work/league.slurm/results.json" "$work/whole.json"; then
        echo "FAILED ($stage): the merged ratings differ from the unsharded run's"
        failed=1
    fi
    if ! cmp -s "$work/slurm.out" "$work/whole.out"; then
        echo "FAILED ($stage): the merged table differs from the unsharded run's"
        diff "$work/slurm.out" "$work/whole.out" || true
        failed=1
    fi
    ((failed)) || echo "Plug-ins $stage: 3 tasks merged equal the unsharded league"
done
exit "$failed"
