#!/usr/bin/env bash
# Builds and runs every test twice: the normal build, then the address and
# undefined-behaviour sanitizer build (clang, with the fuzz targets' corpus replays).
set -eu
cd "$(dirname "$0")"
source scripts/packages.sh
source scripts/setup.sh
orchard_ensure_packages "${ORCHARD_BUILD_PACKAGES[@]}" "${ORCHARD_TEST_PACKAGES[@]}"
jobs=$(nproc)

echo "== Style =="
# Every C++ file as clang-format writes it.
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
echo "clang-format: every file is formatted"

echo "== Normal build =="
orchard_build build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir build-test --output-on-failure -j "$jobs"

echo "== Sanitizer build =="
orchard_build build-asan -DCMAKE_BUILD_TYPE=Debug -DORCHARD_SANITIZE=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"
