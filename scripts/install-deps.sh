#!/bin/sh
# Installs what building and testing Tavora needs on Debian 12 (run as root).
set -eu
export DEBIAN_FRONTEND=noninteractive
cd "$(dirname "$0")/.."
if ! dpkg -s libxlsxwriter-dev libmatio-dev python3-openpyxl libcairo2-dev libjpeg62-turbo-dev libpng-dev openmpi-bin libopenmpi-dev >/dev/null 2>&1; then
  apt-get update -q
  apt-get install -y -q --no-install-recommends \
    build-essential cmake ninja-build pkg-config ccache clang libclang-rt-14-dev \
    libgtest-dev libgmock-dev libbenchmark-dev \
    libzip-dev zlib1g-dev libpugixml-dev libxlsxwriter-dev libspdlog-dev libfmt-dev \
    libcli11-dev libasio-dev libcpp-httplib-dev nlohmann-json3-dev libpng-dev \
    libmatio-dev python3 python3-openpyxl libcairo2-dev libjpeg62-turbo-dev \
    openmpi-bin libopenmpi-dev
fi
# The front end and its browser tests: Node.js and npm (those of the machine when present) and
# Debian's Chromium, which the browser tests drive headless; no test tool downloads a browser.
missing=""
command -v node >/dev/null 2>&1 || missing="$missing nodejs"
command -v npm >/dev/null 2>&1 || missing="$missing npm"
[ -x /usr/bin/chromium ] || missing="$missing chromium"
if [ -n "$missing" ]; then
  apt-get update -q
  # shellcheck disable=SC2086 # one word per package
  apt-get install -y -q --no-install-recommends $missing fonts-dejavu-core
fi
(cd web && npm ci --no-audit --no-fund)
# The plant link's OPC UA gateway and simulator (TypeScript on Node.js), from its committed lock.
(cd link && npm ci --no-audit --no-fund)
