#!/bin/sh
# Installs what building and testing Tavora needs on Debian 12 (run as root).
set -eu
export DEBIAN_FRONTEND=noninteractive
if ! dpkg -s libxlsxwriter-dev libmatio-dev python3-openpyxl >/dev/null 2>&1; then
  apt-get update -q
  apt-get install -y -q --no-install-recommends \
    build-essential cmake ninja-build pkg-config ccache clang libclang-rt-14-dev \
    libgtest-dev libgmock-dev libbenchmark-dev \
    libzip-dev zlib1g-dev libpugixml-dev libxlsxwriter-dev libspdlog-dev libfmt-dev \
    libcli11-dev libasio-dev libcpp-httplib-dev nlohmann-json3-dev libpng-dev \
    libmatio-dev python3 python3-openpyxl
fi
