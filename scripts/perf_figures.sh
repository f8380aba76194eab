#!/bin/sh
# Every figure of the performance note in one run, on the built tree (build/):
#   1. the step benchmark: node updates per second on one thread, on two, and on two with the
#      other core kept busy (the solver's own choice of threads, and two threads fixed);
#   2. the solver's step against the reference implementation, taking turns in one process
#      (speed_ratio = the solver's speed over the reference's), per vector unit;
#   3. the cost of a simulated second on the default mesh and on meshes twice as fine through the
#      thickness and along the strand;
#   4. the whole 1800 s study of the built-in plant: wall time, and with BEFORE=<older tavora
#      binary> the same study by that binary, its files compared byte for byte;
#   5. where the time goes in the study: the solver thread's own timers (message 131) and, when
#      perf is installed, the top of a sampled profile (for BEFORE too).
# Usage: [BEFORE=/path/to/old/tavora] sh scripts/perf_figures.sh
# Run it on a quiet machine: the figures are wall-clock rates.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
bench=build/bench/konti_step_bench
tavora=build/tavora
seconds=${SECONDS_OF_CASTING:-1800}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== machine: $(nproc) processors, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2), load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "== 1-3. step benchmark"
"$bench" --benchmark_filter='BM_Step_|BM_VersusReference|BM_SimulatedSecond' \
  --benchmark_counters_tabular=true 2>/dev/null

study() {  # binary, folder: one study in a fresh folder, its summary's first line and timers
  mkdir -p "$2"
  (cd "$2" && "$1" run --time "$seconds" | head -1)
  grep -h "M131" "$2"/Temp/*.log 2>/dev/null | sed 's/^.*\[M131\] /  /' || true
}

profile() {  # binary, folder: the study under perf, the 25 hottest functions
  mkdir -p "$2"
  (cd "$2" && perf record -q -F 499 -o perf.data "$1" run --time "$seconds" >/dev/null 2>&1)
  perf report -i "$2/perf.data" --no-children --sort sym --percent-limit 0.7 2>/dev/null |
    grep -v '^#' | grep -v '^$' | head -25
}

echo "== 4. the ${seconds} s study of the built-in plant"
echo "after ($tavora):"
study "$root/$tavora" "$work/after"
if [ -n "${BEFORE:-}" ]; then
  echo "before ($BEFORE):"
  study "$BEFORE" "$work/before"
  echo "files of a whole study, before against after:"
  python3 scripts/compare_study.py "$BEFORE" "$root/$tavora" "$seconds" | grep -v ' s wall for '
fi

if command -v perf >/dev/null 2>&1; then
  echo "== 5. profile of the study (share of all samples of the process)"
  echo "after:"
  profile "$root/$tavora" "$work/prof-after"
  if [ -n "${BEFORE:-}" ]; then
    echo "before:"
    profile "$BEFORE" "$work/prof-before"
  fi
fi
