#!/usr/bin/env bash
# Installs what is missing, builds the optimized engine and runs it on the
# bundled example project. Extra arguments go to the engine.
set -euo pipefail
cd "$(dirname "$0")"
./tools/install_deps.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELVO_BENCH=ON >/dev/null
cmake --build "$build"

run=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
	run=(xvfb-run -a -s "-screen 0 1280x1024x24")
fi
exec "${run[@]}" "$build/bin/zelvo" --path examples/hello "$@"
