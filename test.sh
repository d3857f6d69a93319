#!/usr/bin/env bash
# Builds and runs every test twice: the normal build, then the address and
# undefined-behaviour sanitizer build (clang, with the fuzz targets' corpus replays).
# Both treat warnings as errors. Then a release build with no options at all, as a
# packager or player types it, and last the Debian package, built as Debian builds one
# and checked by Debian's tools, and (as root) installed, started and removed.
#
# The tools' whole output goes to files (each build folder's build.log and ctest.log,
# build-package/package.log); the screen shows progress, a line a step with its counts,
# and the failures with their output. The last line, "tests: N passed, N failed", sums
# every test and check; the exit status is non-zero when anything failed.
set -u -o pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
source scripts/setup.sh
source scripts/report.sh
orchard_ensure_packages "${ORCHARD_BUILD_PACKAGES[@]}" "${ORCHARD_TEST_PACKAGES[@]}" \
  "${ORCHARD_WEB_PACKAGES[@]}" || exit 1
jobs=$(nproc)

# The browser step's set-up (Debian's sources of its libraries and npm's packages
# fetched, the libraries and the site built) waits on the network and on long serial
# configure checks: it starts now, at the lowest priority, so that it takes what the
# desktop steps leave idle. The browser step waits for it and checks it again. The
# browser's tests stay at the end, alone: Chromium draws in software on a pool of threads
# that wait on each other every frame, and beside the desktop steps on two cores its
# level-1 play took 300 s, not 66 s.
mkdir -p build-web
nice -n 19 web/scripts/browser-tests.sh --prepare build-web/tests >build-web/prepare.log 2>&1 &
web_prepare=$!
sanitizer_env=(ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1)

# The plain release build compiles what the normal build compiles, with the same flags
# but -Werror. Told to hash neither -Werror nor the clone's own path (the paths are
# made relative to each build folder), ccache serves the normal build's objects, and
# their compiler output, to the release build. A compile that warned without -Werror
# may then be served to a build with it: that build's log shows the warning, and
# warns_in below fails the build for it.
export CCACHE_IGNOREOPTIONS=-Werror
shared_cache=(CCACHE_BASEDIR="$PWD")

# warns_in LOG LABEL: fails (and shows them) when a build's output has warnings.
warns_in() {
  local log=$1 label=$2
  grep -q 'warning:' "$log" || return 1
  orchard_verdict "$label" 1 "it warns"
  # Each warning, and where in our code the compiler was when it warned.
  grep -E "warning:|(In function|inlined from|required from) .* at ($PWD|\.\.)/|^$PWD/[^ ]*: In |^\.\./[^ ]*: In " \
    "$log" | cut -c1-240 | uniq | head -n "$orchard_failure_lines" | sed 's/^/    /'
  echo "    (the whole output: $log)"
  if grep -q 'Wrestrict' "$log"; then
    # GCC 12's own false alarm (GCC bugzilla 105329), set off by a one-character literal.
    echo "    for GCC 12's -Wrestrict: write '[' + text, not \"[\" + text, or build the string up"
  fi
}

# build DIR LABEL [VAR=VALUE...] -- CMAKE_ARGS...: configures and builds with the
# variables in the build's environment, the output in DIR/build.log. A build that
# treats warnings as errors must show none either.
build() {
  local dir=$1 label=$2 start=$SECONDS env=()
  shift 2
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    env+=("$1")
    shift
  done
  [ "${1:-}" = "--" ] && shift
  rm -f "$dir/build.log"
  if ! orchard_configure "$dir" "$@" ||
    ! orchard_logged "$dir/build.log" "$label" env "${env[@]}" cmake --build "$dir"; then
    orchard_verdict "$label" 1 "it does not build"
    orchard_show_build_failure "$dir/build.log"
    return 1
  fi
  if grep -q -e '-Werror' "$dir/compile_commands.json" && warns_in "$dir/build.log" "$label"; then
    return 1
  fi
  echo "$label: built ($((SECONDS - start)) s)"
}

orchard_step "Style"
# Every C++ file as clang-format writes it.
mkdir -p build-test
if git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror >build-test/style.log 2>&1; then
  orchard_verdict "style" 0 "every C++ file is formatted"
else
  orchard_verdict "style" 1 "run clang-format -i on these"
  grep -o '^[^:]*\.\(cpp\|h\):' build-test/style.log | sort -u | sed 's/:$//; s/^/    /'
fi

orchard_step "Normal build"
# Optimised as the plain release build is, so that the two compile the same.
if build build-test "normal build" "${shared_cache[@]}" -- -DCMAKE_BUILD_TYPE=Release -DORCHARD_WERROR=ON; then
  orchard_ctest build-test "normal build" -- -j "$jobs"
fi

orchard_step "Sanitizer build"
if build build-asan "sanitizer build" -- -DCMAKE_BUILD_TYPE=Debug -DORCHARD_SANITIZE=ON \
  -DORCHARD_WERROR=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++; then
  orchard_ctest build-asan "sanitizer build" "${sanitizer_env[@]}" -- -j "$jobs"
fi

orchard_step "Plain release build"
# It must need no option: warnings are not errors there. Nothing in it (tests and
# benchmarks too) may warn either, at -O3, where GCC finds things it does not at -O2. A
# fresh folder, so every compiler message is seen; ccache replays them, and it serves
# the normal build's objects (above).
rm -rf build-release
if ! orchard_configure build-release -DCMAKE_BUILD_TYPE=Release; then
  orchard_verdict "plain release build" 1 "cmake could not configure it"
elif grep -q -e '-Werror' build-release/compile_commands.json; then
  orchard_verdict "plain release build" 1 "it treats warnings as errors"
elif ! orchard_logged build-release/build.log "plain release build" \
  env "${shared_cache[@]}" cmake --build build-release; then
  orchard_verdict "plain release build" 1 "it does not build"
  orchard_show_build_failure build-release/build.log
elif warns_in build-release/build.log "plain release build"; then
  :
else
  orchard_verdict "plain release build" 0 "built without options and without warnings"
fi

orchard_step "Debian package"
# A fresh folder, as a clean clone would give; ccache keeps it quick.
rm -rf build-package
if orchard_configure_package build-package && build build-package "package build" --; then
  tests/install/check-package.sh build-package | tee build-package/checks.log
  counts=$(tail -n 1 build-package/checks.log)
  if [[ "$counts" =~ ^package:\ ([0-9]+)\ passed,\ ([0-9]+)\ failed$ ]]; then
    orchard_count "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}"
  else
    orchard_verdict "package checks" 1 "they ended without their counts"
  fi
fi

orchard_step "Browser build"
# The site built with emscripten (the libraries once, into a cache) and played in headless
# Chromium; it needs the normal build's record-level for its replay test.
start=$SECONDS
wait "$web_prepare"
echo "  browser set-up waited for: $((SECONDS - start)) s"
web/scripts/browser-tests.sh build-test build-web/tests 2>&1 | tee build-web/tests.log |
  grep -E '^FAILED' | sed 's/^/  /'
counts=$(tail -n 1 build-web/tests.log)
if [[ "$counts" =~ ^browser:\ ([0-9]+)\ passed,\ ([0-9]+)\ failed$ ]]; then
  orchard_count "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}"
  echo "browser build: ${BASH_REMATCH[1]} passed, ${BASH_REMATCH[2]} failed ($((SECONDS - start)) s; log: build-web/tests.log)"
else
  orchard_verdict "browser build" 1 "it ended without its counts; see build-web/tests.log"
  tail -n 20 build-web/tests.log | sed 's/^/    /'
fi

orchard_closing
