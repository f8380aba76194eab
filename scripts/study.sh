#!/bin/sh
# The off-line study on the built-in plant: an hour of casting at 1 m/min, long enough for the
# strand to reach steady state. Works in study/ so that its folders and files stay together.
set -eu
cd "$(dirname "$0")/.."
mkdir -p study
cd study
exec ../build/tavora run --time 3600 "$@"
