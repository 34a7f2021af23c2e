# Shared by run.sh and test.sh: install what is missing, configure, build.
set -euo pipefail

QUARVEX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
QUARVEX_PACKAGES=(g++ cmake make libgtest-dev libbenchmark-dev nlohmann-json3-dev libcli11-dev
                  qt6-base-dev qt6-qpa-plugins libseccomp-dev fonts-liberation2 pkg-config libsqlite3-dev
                  libzstd-dev libwebp-dev libboost-math-dev libcairo2-dev
                  # the toolkit's own dialogs in Italian
                  qt6-translations-l10n
                  # man pages, icon sizes; the install tests' readelf and menu entry check
                  scdoc librsvg2-bin binutils desktop-file-utils
                  # the style test
                  clang-format)
JOBS=$(nproc 2>/dev/null || echo 2)

install_missing() {
    local missing=()
    for p in "${QUARVEX_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    if ((${#missing[@]})); then
        echo "Installing: ${missing[*]}"
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq
        apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

# build DIR [cmake options...]
build() {
    local dir=$1
    shift
    cmake -S "$QUARVEX_ROOT" -B "$dir" "$@" >/dev/null
    cmake --build "$dir" -j "$JOBS"
}
