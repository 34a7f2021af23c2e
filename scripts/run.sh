#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quarvex from the folder that
# holds the executables and grellox.so, so the New dialog lists the plug-in.
# Without a display it runs the bundled sample battle headless instead.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_missing
build "$QUARVEX_ROOT/build" -DCMAKE_BUILD_TYPE=Release
cd "$QUARVEX_ROOT/build/bin"
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" && -x ./quarvex ]]; then
    exec ./quarvex "$@"
fi
echo "No display: running the sample battle headless (quarvex-run battle.json)."
exec ./quarvex-run battle.json "$@"
