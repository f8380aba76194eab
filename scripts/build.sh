#!/bin/sh
# Configures and builds everything into build/ (Release with debug information), and the front
# end into web/dist/, which `tavora serve` serves, and the plant link into link/dist/.
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
(cd web && npm run build)
(cd link && npm run build)
