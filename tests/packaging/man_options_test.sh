#!/bin/bash
# Every option a program's --help offers is described in its man page, and
# every option a man page describes is one the program takes; quarvex-run's
# --help names its two subcommands.
# Usage: man_options_test.sh BIN_DIR MAN_SOURCE_DIR
set -u
bin=$1
man=$2
export QT_QPA_PLATFORM=offscreen
failed=0

# The long options of a --help text: CLI11 writes "  --name ..." and
# "  -h,--help", Qt "  -h, --help" and "  --png <CYCLE>".
options_of() {
    grep -oE '^ +(-[a-zA-Z], ?)?--[a-z0-9][a-z0-9-]*' | grep -oE -- '--[a-z0-9-]+' | sort -u
}

# The options a man page describes: the *--name* of its definition lines,
# those that start with an option in bold.
described_in() {
    grep -E '^\*-' "$1" | grep -oE -- '\*--[a-z0-9][a-z0-9-]*\*' | tr -d '*' | sort -u
}

check_page() {
    local page=$1
    shift
    local offered
    offered=$(for args in "$@"; do
        # shellcheck disable=SC2086
        "$bin"/$args --help | options_of
    done | sort -u)
    if [ -z "$offered" ]; then
        echo "FAIL: no options read from the --help of: $*"
        failed=1
        return
    fi
    local described
    described=$(described_in "$man/$page.1.scd")
    local missing extra
    missing=$(comm -23 <(echo "$offered") <(echo "$described"))
    extra=$(comm -13 <(echo "$offered") <(echo "$described"))
    if [ -n "$missing" ]; then
        echo "FAIL: $page.1 does not describe:" $missing
        failed=1
    fi
    if [ -n "$extra" ]; then
        echo "FAIL: $page.1 describes options its program does not take:" $extra
        failed=1
    fi
    [ -z "$missing$extra" ] && echo "$page.1: the $(echo "$offered" | wc -l) options of its program, all described"
}

check_page quarvex-run "quarvex-run" "quarvex-run league" "quarvex-run league-merge"
check_page quarvex "quarvex"
check_page quarvex-replay "quarvex-replay"

help=$("$bin"/quarvex-run --help)
for sub in "quarvex-run league LEAGUE.json" "quarvex-run league-merge SHARD.db"; do
    if ! grep -qF "$sub" <<<"$help"; then
        echo "FAIL: quarvex-run --help does not name: $sub"
        failed=1
    fi
done
exit $failed
