#!/bin/sh
# Builds the solver, run-control, field, channel and server tests with ThreadSanitizer into
# build-tsan/ and runs them. Usage: sh scripts/tsan.sh [gtest filter]
# Slow (the solver runs about ten times slower under the sanitizer): not part of the usual run.
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
  -DCMAKE_C_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread"
cmake --build build-tsan -j2 --target solver_tests app_tests results_tests server_tests tavora
filter="${1:-*}"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
status=0
for t in solver_tests app_tests results_tests server_tests; do
  echo "== $t"
  ./build-tsan/tests/$t --gtest_filter="$filter" --gtest_brief=1 || status=1
done
exit $status
