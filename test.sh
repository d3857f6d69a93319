#!/usr/bin/env bash
# Builds and runs every test twice: the normal build, then the address and
# undefined-behaviour sanitizer build (clang, with the fuzz targets' corpus replays).
# Both treat warnings as errors. Last, a release build with no options at all, as a
# packager or player types it.
set -eu -o pipefail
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
orchard_build build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORCHARD_WERROR=ON
ctest --test-dir build-test --output-on-failure -j "$jobs"

echo "== Sanitizer build =="
orchard_build build-asan -DCMAKE_BUILD_TYPE=Debug -DORCHARD_SANITIZE=ON -DORCHARD_WERROR=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== Plain release build =="
# It must need no option: warnings are not errors there. And since no other build here
# optimises at -O3, where GCC finds things it does not at -O2, nothing in it (tests and
# benchmarks too) may warn either. A fresh folder, so every compiler message is seen;
# ccache replays them and keeps this to seconds once warm.
rm -rf build-release
orchard_configure build-release -DCMAKE_BUILD_TYPE=Release
if grep -q -e '-Werror' build-release/compile_commands.json; then
  echo "the plain release build treats warnings as errors"
  exit 1
fi
cmake --build build-release 2>&1 | tee build-release/build.log
if grep -q 'warning:' build-release/build.log; then
  echo "the release build warns (above)"
  if grep -q 'Wrestrict' build-release/build.log; then
    # GCC 12's own false alarm (GCC bugzilla 105329), set off by a one-character literal.
    echo "for GCC 12's -Wrestrict: write '[' + text, not \"[\" + text, or build the string up"
  fi
  exit 1
fi
echo "plain release build: built without options and without warnings"
