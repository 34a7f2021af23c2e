#!/usr/bin/env bash
# Installs the build into a temporary prefix and uses it from there as a
# user would: the programs find their worker and data relative to
# themselves, the menu's folder of minds is made on first start, and a new
# mind builds against the installed header with CMake and with pkg-config.
# Usage: install_test.sh BUILD_DIR CMAKE
set -euo pipefail
build=$1
cmake=$2

tmp=$(mktemp -d /tmp/quarvex-install-test-XXXXXX)
gui=
cleanup() {
    [[ -n $gui ]] && kill "$gui" 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $*"; }

step "install under a temporary prefix"
prefix=$tmp/prefix
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
for f in bin/quarvex bin/quarvex-run bin/quarvex-replay libexec/quarvex/quarvex-mindhost \
         share/quarvex/grellox.so share/quarvex/battle/battle.json \
         share/quarvex/battle/grellox_rosso.so share/quarvex/battle/grellox_blu.so \
         share/quarvex/battle/grellox_verde.so include/quarvex/quarvex_brain.h \
         share/quarvex/sentry.so share/quarvex/scavenger.so share/quarvex/packhunter.so share/quarvex/warden.so \
         share/quarvex/samples/sentry.c share/quarvex/samples/scavenger.c share/quarvex/samples/packhunter.c \
         share/quarvex/samples/warden.c share/quarvex/samples/mind.map share/quarvex/samples/league.json \
         share/cmake/Quarvex/QuarvexConfig.cmake share/cmake/Quarvex/QuarvexConfigVersion.cmake \
         share/pkgconfig/quarvex.pc share/applications/quarvex.desktop \
         share/icons/hicolor/scalable/apps/quarvex.svg \
         share/man/man1/quarvex.1.gz share/man/man1/quarvex-run.1.gz share/man/man1/quarvex-replay.1.gz; do
    [[ -f $prefix/$f ]] || fail "not installed: $f"
done
# Each PNG is the size its folder says (width and height from the IHDR chunk).
for size in 16 24 32 48 64 128 256; do
    png=$prefix/share/icons/hicolor/${size}x${size}/apps/quarvex.png
    [[ -f $png ]] || fail "no ${size}x${size} icon"
    dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')
    [[ $dims == "${size}x${size}" ]] || fail "the ${size}x${size} icon is $dims"
done

step "--version on every program"
for p in bin/quarvex bin/quarvex-run bin/quarvex-replay libexec/quarvex/quarvex-mindhost; do
    name=$(basename "$p")
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/$p" --version)
    [[ $out =~ ^$name\ [0-9]+\.[0-9]+ ]] || fail "$p --version said: $out"
done

step "quarvex --help prints its options without a display"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/quarvex" --help)
[[ $out == *--user-minds* && $out == *--version* ]] || fail "quarvex --help said: $out"
# Qt's own options may stand before it.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/quarvex" -platform offscreen --version)
[[ $out =~ ^quarvex\ [0-9] ]] || fail "quarvex -platform offscreen --version said: $out"

step "the installed runner on the installed battle, guarded, as in the build tree"
(cd "$tmp" && "$prefix/bin/quarvex-run" "$prefix/share/quarvex/battle/battle.json" --seed 7 --ticks 400) \
    > "$tmp/installed.txt"
(cd "$build/bin" && ./quarvex-run battle.json --seed 7 --ticks 400) > "$tmp/built.txt"
grep -q "grellox_verde.so" "$tmp/installed.txt" || fail "no ranking: $(cat "$tmp/installed.txt")"
# The first line names the scenario as given; the rest must match.
diff <(tail -n +2 "$tmp/installed.txt") <(tail -n +2 "$tmp/built.txt") || fail "installed and built runs differ"

step "the man pages"
for page in quarvex quarvex-run quarvex-replay; do
    zcat "$prefix/share/man/man1/$page.1.gz" | grep -q "^$page - " || fail "$page.1 has no NAME line"
done
# The pages that point at the rules name a document that is installed.
for page in quarvex quarvex-run; do
    zcat "$prefix/share/man/man1/$page.1.gz" | sed 's/\\&//g' | grep -q "share/doc/quarvex/rules.md" || fail "$page.1 does not name the rules"
done

step "the documents, every page of docs/ with its pictures"
docs=$prefix/share/doc/quarvex
[[ -f $docs/README.md ]] || fail "README.md not installed"
source_docs=$(dirname "$0")/../../docs
for f in "$source_docs"/*.md "$source_docs"/*.png; do
    cmp -s "$f" "$docs/$(basename "$f")" || fail "$(basename "$f") not installed as it is"
done
# Every document a page of docs/ links to is installed beside it.
for link in $(grep -ohE '\]\([a-z-]+\.md' "$source_docs"/*.md | sed 's/^](//' | sort -u); do
    [[ -f $docs/$link ]] || fail "a document links to $link, which is not installed"
done

step "the menu entry starts the program with the user's folder of minds"
desktop=$prefix/share/applications/quarvex.desktop
grep -qx 'Exec=quarvex --user-minds' "$desktop" || fail "Exec line"
grep -qx 'Icon=quarvex' "$desktop" || fail "Icon line"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$desktop"; fi

step "started so, quarvex makes that folder with copies of grellox, once"
export XDG_DATA_HOME=$tmp/data
minds=$XDG_DATA_HOME/quarvex/minds
start_gui() {
    (cd "$tmp" && QT_QPA_PLATFORM=offscreen exec "$prefix/bin/quarvex" --user-minds) &
    gui=$!
}
stop_gui() {
    kill "$gui" 2>/dev/null || fail "quarvex ended by itself"
    wait "$gui" 2>/dev/null || true
    gui=
}
start_gui
for _ in $(seq 300); do [[ -f $minds/grellox_verde.so ]] && break; sleep 0.1; done
sleep 1
stop_gui
for f in grellox.so grellox_rosso.so grellox_blu.so grellox_verde.so; do
    cmp -s "$minds/$f" "$prefix/share/quarvex/grellox.so" || fail "$f in the folder of minds is not grellox"
done
[[ ! -e $minds.partial ]] || fail "a partial folder was left behind"
# What the user removes stays removed.
rm "$minds/grellox_verde.so"
start_gui
sleep 2
stop_gui
[[ ! -e $minds/grellox_verde.so ]] || fail "the folder was filled again"
unset XDG_DATA_HOME

step "a new mind in C and in C++ builds against the installed Quarvex and fights"
for lang in c c++; do
    name=kit_${lang/++/xx}
    (cd "$tmp" && "$prefix/bin/quarvex-run" --new-mind "$name" --lang "$lang") >/dev/null
    (
        cd "$tmp/$name"
        "$cmake" -B build -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
        "$cmake" --build build >/dev/null
        "$prefix/bin/quarvex-run" battle.json --seed 3 --ticks 500 > run.txt
        grep -q " $name.so\$" run.txt || fail "$name is not in the ranking: $(cat run.txt)"
        grep -q " grellox.so\$" run.txt || fail "grellox is not in the ranking: $(cat run.txt)"
        "$prefix/bin/quarvex-run" --check-mind "build/$name.so" > check.txt ||
            fail "$name is not a valid mind: $(cat check.txt)"
        grep -q "other exports: none" check.txt || fail "$name exports more than mind: $(cat check.txt)"
    )
done

step "the league of the sample minds checks out where they are installed"
(cd "$tmp" && "$prefix/bin/quarvex-run" league "$prefix/share/quarvex/samples/league.json" --check) > "$tmp/league.txt" ||
    fail "the sample league does not check out: $(cat "$tmp/league.txt")"

if command -v cargo >/dev/null; then
    step "a new mind in Rust builds offline against the installed header and fights"
    (cd "$tmp" && "$prefix/bin/quarvex-run" --new-mind kit_rust --lang rust) >/dev/null
    (
        cd "$tmp/kit_rust"
        cargo build --release --offline --quiet || fail "the Rust mind does not build"
        "$prefix/bin/quarvex-run" battle.json --seed 3 --ticks 500 > run.txt
        grep -q " libkit_rust.so\$" run.txt || fail "the Rust mind is not in the ranking: $(cat run.txt)"
        grep -q " sentry.so\$" run.txt || fail "sentry is not in the ranking: $(cat run.txt)"
        "$prefix/bin/quarvex-run" --check-mind target/release/libkit_rust.so > check.txt ||
            fail "the Rust mind is not valid: $(cat check.txt)"
    )
else
    echo "cargo is not installed: the Rust mind is not built"
fi

step "pkg-config gives the header"
cat > "$tmp/pc_mind.c" <<'MIND'
#include <quarvex_brain.h>
QUARVEX_MIND_EXPORT void mind(void *block) { ((QuarvexBrain *)block)->fwd = 1; }
MIND
# The include folder pkg-config names is the installed header's, under
# whatever prefix the tree lies (checked again after the move below).
pc_builds() {
    local root=$1
    local cflags dir
    cflags=$(PKG_CONFIG_PATH=$root/share/pkgconfig pkg-config --cflags quarvex)
    dir=${cflags#-I}
    dir=${dir%% *}
    [[ $(realpath "$dir") == $(realpath "$root/include/quarvex") ]] || fail "pkg-config --cflags under $root said: $cflags"
    # shellcheck disable=SC2086
    cc -std=c11 -fPIC -shared -fvisibility=hidden $cflags -o "$tmp/pc_mind.so" "$tmp/pc_mind.c"
    "$root/bin/quarvex-run" --check-mind "$tmp/pc_mind.so" >/dev/null || fail "the pkg-config mind is not valid"
}
pc_builds "$prefix"

step "the programs need not stay under the prefix they were installed to"
mv "$prefix" "$tmp/moved"
(cd "$tmp" && "$tmp/moved/bin/quarvex-run" "$tmp/moved/share/quarvex/battle/battle.json" --seed 7 --ticks 400) \
    > "$tmp/moved.txt"
diff <(tail -n +2 "$tmp/moved.txt") <(tail -n +2 "$tmp/built.txt") || fail "the moved tree's run differs"

step "a moved tree's pkg-config file and CMake package find its header"
pc_builds "$tmp/moved"
(
    cd "$tmp/kit_c"
    rm -rf build
    "$cmake" -B build -DCMAKE_PREFIX_PATH="$tmp/moved" >/dev/null
    "$cmake" --build build >/dev/null
    grep -q "$tmp/moved/include/quarvex" build/CMakeFiles/kit_c.dir/flags.make ||
        fail "the kit's build does not take the moved header: $(cat build/CMakeFiles/kit_c.dir/flags.make)"
)

echo "installed tree works"
