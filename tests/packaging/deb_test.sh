#!/usr/bin/env bash
# Makes the .deb, installs it with apt-get as a user would, runs the
# installed programs, checks that the package's Depends name the package of
# every library the installed files link, and removes it again.
# Usage: deb_test.sh BUILD_DIR CPACK SANITIZED(0|1)
set -euo pipefail
build=$1
cpack=$2
sanitized=$3

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $(date +%T) $*"; }

[[ $sanitized == 1 ]] && skip "a sanitized build is not packaged; the optimised build's test installs the .deb"
[[ $(id -u) == 0 ]] || skip "installing the .deb with apt-get needs root (CI runs this test as root)"
command -v apt-get >/dev/null || skip "no apt-get on this machine"
if dpkg-query -W -f='${Status}' quarvex 2>/dev/null | grep -q 'install ok installed'; then
    skip "a quarvex package is installed already; this test would replace and then remove it"
fi

tmp=$(mktemp -d /tmp/quarvex-deb-test-XXXXXX)
installed=0
cleanup() {
    if ((installed)); then
        DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq -o DPkg::Lock::Timeout=300 quarvex >/dev/null || true
    fi
    rm -rf "$tmp"
}
trap cleanup EXIT
apt() { DEBIAN_FRONTEND=noninteractive apt-get -y -qq --no-install-recommends -o DPkg::Lock::Timeout=300 "$@"; }

step "make the package"
(cd "$build" && "$cpack" -G DEB -B "$tmp/package" >/dev/null)
debs=("$tmp"/package/quarvex_*.deb)
[[ -f ${debs[0]} ]] || fail "cpack made no quarvex_*.deb"
deb=${debs[0]}
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"

step "apt-get install ./$(basename "$deb")"
cp "$deb" "$tmp/"
(cd "$tmp" && apt install "./$(basename "$deb")" >/dev/null)
installed=1
dpkg-query -W -f='${Status}' quarvex | grep -q 'install ok installed' || fail "not installed"

step "every library the installed files link belongs to a package in Depends"
# The libraries each file names itself (not what those pull in), resolved
# to files as the loader finds them.
direct_libraries() {
    local needed
    needed=$(readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    ldd "$1" | awk -v names="$needed" 'BEGIN { split(names, n, "\n"); for (i in n) want[n[i]] = 1 }
                                       $1 in want && $3 ~ /^\// { print $3 }'
}
# dpkg -S is slow: each library is looked up once. Merged /usr means dpkg
# may know a library under either of its names.
declare -A owner_of
find_owner() {  # sets package
    local lib=$1
    if [[ -z ${owner_of[$lib]:-} ]]; then
        owner_of[$lib]=$({ dpkg -S "$lib" 2>/dev/null || dpkg -S "$(readlink -f "$lib")" 2>/dev/null || true; } |
                         head -1 | cut -d: -f1)
    fi
    package=${owner_of[$lib]}
}
missing=()
while read -r file; do
    [[ -f $file ]] && head -c 4 "$file" | grep -q 'ELF' || continue
    while read -r lib; do
        find_owner "$lib"
        [[ -n $package ]] || fail "$file links $lib, which no package holds"
        [[ ", $depends," == *", $package"[,\ ]* ]] || missing+=("$package (for $lib in $file)")
    done < <(direct_libraries "$file")
done < <(dpkg -L quarvex)
((${#missing[@]} == 0)) || fail "Depends lacks: ${missing[*]}"

step "the installed runner on the installed battle"
out=$(cd "$tmp" && quarvex-run /usr/share/quarvex/battle/battle.json --seed 7 --ticks 300)
echo "$out"
[[ $out == *grellox_rosso.so* && $out == *grellox_blu.so* && $out == *grellox_verde.so* ]] || fail "no ranking"
[[ $(command -v quarvex-run) == /usr/bin/quarvex-run ]] || fail "quarvex-run is not the installed one"

step "the installed desktop program on the offscreen platform"
export XDG_DATA_HOME=$tmp/data
(cd "$tmp" && QT_QPA_PLATFORM=offscreen exec quarvex --user-minds) &
gui=$!
for _ in $(seq 300); do [[ -f $XDG_DATA_HOME/quarvex/minds/grellox.so ]] && break; sleep 0.1; done
sleep 1
kill "$gui" 2>/dev/null || fail "quarvex ended by itself"
wait "$gui" 2>/dev/null || true
[[ -f $XDG_DATA_HOME/quarvex/minds/grellox.so ]] || fail "quarvex made no folder of minds"

step "man pages and the menu entry"
for page in quarvex quarvex-run quarvex-replay; do
    [[ -f /usr/share/man/man1/$page.1.gz ]] || fail "man page $page.1"
done
[[ -f /usr/share/applications/quarvex.desktop ]] || fail "menu entry"

step "the documents and the header as the package installs them"
for f in README.md rules.md guard.md replay-format.md league.md benchmarks.md; do
    [[ -f /usr/share/doc/quarvex/$f ]] || fail "/usr/share/doc/quarvex/$f"
done
cflags=$(pkg-config --cflags quarvex)
include=${cflags#-I}
[[ $(realpath "${include%% *}") == /usr/include/quarvex ]] || fail "pkg-config --cflags said: $cflags"

step "apt-get remove quarvex"
apt remove quarvex >/dev/null
installed=0
[[ ! -e /usr/bin/quarvex && ! -e /usr/bin/quarvex-run && ! -e /usr/libexec/quarvex ]] || fail "files left behind"
echo "the package installs, runs and goes"
