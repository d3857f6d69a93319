#!/usr/bin/env bash
# Times the test command as docs/performance.md reports it: a fresh clone, pinned to a
# few cores, first cold (an empty compiler cache and an empty library cache), then warm
# (the same caches, the clone made again at the same path). Each line of the command's
# output is stamped with the seconds since its start, and each run's logs are kept.
#
#   scripts/time-test-command.sh [--cores LIST] [--work DIR] [--warm-only | --keep-libraries]
#                                [REPO [BRANCH]]
#
# LIST is taskset's (default 0,1); DIR (default /tmp/orchard-time) holds the clone, the
# caches and the results: DIR/cold and DIR/warm, each with output.log (the stamped
# output), time.log (/usr/bin/time -v) and the build folders' logs. REPO defaults to
# this repository, BRANCH to its current branch; both runs test the commit BRANCH names
# when this starts. The compiler cache, the library cache and npm's cache are the run's
# own (in DIR), so the cold run starts from none of them; with --keep-libraries the cold
# run keeps the browser libraries DIR holds from an earlier run (a machine that has built
# them once for this recipe) and starts with an empty compiler cache all the same.
set -eu
cores=0,1 work=/tmp/orchard-time warm_only=0 keep_libraries=0
while [ $# -gt 0 ]; do
  case $1 in
    --cores) cores=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --warm-only) warm_only=1; shift ;;
    --keep-libraries) keep_libraries=1; shift ;;
    -h | --help) sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) break ;;
  esac
done
here=$(cd "$(dirname "$0")/.." && pwd)
repo=${1:-$here}
branch=${2:-$(git -C "$here" rev-parse --abbrev-ref HEAD)}
commit=$(git -C "$repo" rev-parse "$branch")
mkdir -p "$work"
work=$(cd "$work" && pwd)
clone=$work/clone

# run NAME: one run of ./test.sh in a fresh clone, its results in $work/NAME.
run() {
  local name=$1 out=$work/$1
  rm -rf "$clone" "$out"
  mkdir -p "$out"
  git clone -q -b "$branch" "$repo" "$clone"
  git -C "$clone" checkout -q "$commit"
  git -C "$clone" log -1 --format='%H %s' >"$out/commit.txt"
  cut -d' ' -f1-3 /proc/loadavg >"$out/load-before.txt"
  local start
  start=$(date +%s)
  (cd "$clone" && CCACHE_DIR=$work/ccache XDG_CACHE_HOME=$work/xdg npm_config_cache=$work/npm \
    /usr/bin/time -v -o "$out/time.log" taskset -c "$cores" ./test.sh 2>&1) |
    while IFS= read -r line; do
      printf '%5d %s\n' $(($(date +%s) - start)) "$line"
    done | tee "$out/output.log"
  cut -d' ' -f1-3 /proc/loadavg >"$out/load-after.txt"
  local dir
  for dir in build-test build-asan build-release build-package; do
    mkdir -p "$out/$dir"
    cp "$clone/$dir/.ninja_log" "$clone/$dir/ctest.log" "$clone/$dir/build.log" "$out/$dir/" 2>/dev/null || true
  done
  mkdir -p "$out/build-web"
  cp -r "$clone/build-web/tests" "$clone/build-web/tests.log" "$clone/build-web/build.log" \
    "$clone/build-web/prepare.log" "$out/build-web/" 2>/dev/null || true
  cp "$clone/build-web/cmake/.ninja_log" "$out/build-web/ninja_log" 2>/dev/null || true
  CCACHE_DIR=$work/ccache ccache -s >"$out/ccache.txt" 2>&1 || true
  echo "== $name: $(grep -E 'Elapsed|User time|System time' "$out/time.log" | sed 's/^\s*//' | paste -sd';')"
}

if [ "$warm_only" -eq 0 ]; then
  rm -rf "$work/ccache" "$work/npm"
  [ "$keep_libraries" -eq 1 ] || rm -rf "$work/xdg"
  mkdir -p "$work/ccache" "$work/xdg"
  run cold
fi
run warm
