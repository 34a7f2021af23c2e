#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quarvex from the folder that
# holds the executables and grellox.so, so the New dialog lists the plug-in.
# Without a display it runs the bundled sample battle headless instead.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_missing
# A build of its own, without tests: their plug-ins would crowd the New dialog.
build "$QUARVEX_ROOT/build-app" -DCMAKE_BUILD_TYPE=Release -DQUARVEX_BUILD_TESTS=OFF -DQUARVEX_BUILD_BENCH=OFF
cd "$QUARVEX_ROOT/build-app/bin"
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" && -x ./quarvex ]]; then
    exec ./quarvex "$@"
fi
echo "No display: running the sample battle headless (quarvex-run battle.json)."
exec ./quarvex-run battle.json "$@"
