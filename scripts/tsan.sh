#!/bin/sh
# Builds the solver, run-control, field, channel, server and user-interface tests with
# ThreadSanitizer into build-tsan/ and runs them. Usage: sh scripts/tsan.sh [gtest filter]
# Slow (the solver runs about ten times slower under the sanitizer): not part of the usual run.
# The tests that start the program (built with the sanitizer too, so a race in it ends it with
# status 66 and fails its test) run too; only the long studies of the run command are left out
# by default, as their time limits are set for the normal build.
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
  -DCMAKE_C_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread"
cmake --build build-tsan -j2 --target solver_tests app_tests results_tests server_tests ui_tests \
  tavora
filter="${1:-*-RunCommand.*:BadCasterWorkbook.*:FullFileSystem.*}"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(pwd)/scripts/tsan.supp ${TSAN_OPTIONS:-}"
status=0
for t in solver_tests app_tests results_tests server_tests ui_tests; do
  echo "== $t"
  ./build-tsan/tests/$t --gtest_filter="$filter" --gtest_brief=1 || status=1
done
exit $status
