#!/usr/bin/env bash
# Every C and C++ file of the tree is as .clang-format lays it out.
# Usage: format_test.sh SOURCE_DIR
set -euo pipefail
cd "$1"
command -v clang-format >/dev/null || { echo "SKIPPED: no clang-format on this machine"; exit 77; }
git rev-parse --is-inside-work-tree >/dev/null 2>&1 || { echo "SKIPPED: not a git checkout"; exit 77; }
files=$(git ls-files '*.cpp' '*.h' '*.c' | grep -v '^tests/replay/data/' || true)
if ! out=$(echo "$files" | xargs clang-format --dry-run --Werror 2>&1); then
    echo "$out" | grep -E '^[^ ].*(warning|error):' | cut -d: -f1 | sort -u | sed 's/^/not formatted: /'
    echo "FAIL: run clang-format -i on the files above"
    exit 1
fi
