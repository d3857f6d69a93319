#!/usr/bin/env bash
# The browser build's figures of docs/performance.md, beside their desktop twins measured
# in the same run: the site's transfer size gzipped, navigation to the first drawn frame,
# the frame of the largest stage at a phone's size (the same recorded play replayed by the
# desktop offscreen and by the page), and the page's memory.
# Usage: web/scripts/benchmark.sh [RUNS]   (builds build-perf and the site if needed)
set -eu -o pipefail
cd "$(dirname "$0")/../.."
repo=$PWD
runs=${1:-10}
source scripts/packages.sh
source scripts/setup.sh
source web/scripts/web-setup.sh
orchard_ensure_packages "${ORCHARD_BUILD_PACKAGES[@]}" "${ORCHARD_TEST_PACKAGES[@]}" "${ORCHARD_WEB_PACKAGES[@]}"
orchard_web_ensure_npm
# Other builds share the machine: at most four jobs unless told otherwise.
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-4}
orchard_build build-perf -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
prefix=$(orchard_web_deps)
orchard_web_build "$prefix" build-web
(cd web/tests && [ -d node_modules/playwright-core ] || npm ci --no-audit --no-fund --loglevel=error)
work=$(mktemp -d)
server=
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

echo "== The site's transfer size, each file gzipped (-9) =="
total=0
for file in build-web/site/*.* build-web/site/icons/*; do
  bytes=$(gzip -9 -c "$file" | wc -c)
  total=$((total + bytes))
  printf '  %-28s %9d bytes, %9d gzipped\n' "${file#build-web/site/}" "$(stat -c %s "$file")" "$bytes"
done
echo "  total gzipped: $total bytes ($(awk -v b="$total" 'BEGIN { printf "%.2f", b / 1048576 }') MB)"

# The largest stage (level 120, 200 tiles) played through by record-level at a phone's
# pixel size; both shells replay the very same passes.
level=120
echo "== Level $level recorded at 1170x2532 =="
"build-perf/tools/record-level/record-level" "$work/bench.rec" --level "$level" --seed 1 --screen 1170x2532 | tail -n 1
passes=$(awk '/^end /{ print $2 }' "$work/bench.rec")
start=$(date +%s%N)
build-perf/orchard-tiles --offscreen --replay "$work/bench.rec" >/dev/null 2>&1
desktop_ms=$(( ($(date +%s%N) - start) / 1000000 ))
echo "  desktop, offscreen replay: $passes passes in $desktop_ms ms: $(awk -v t="$desktop_ms" -v n="$passes" 'BEGIN { printf "%.2f", t / n }') ms a pass (launch included)"

port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
/usr/bin/python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web/site >/dev/null 2>&1 &
server=$!
until /usr/bin/python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/')" 2>/dev/null; do sleep 0.1; done
echo "== In headless Chromium at 390x844, 3 pixels a point ($runs navigations) =="
node web/tests/benchmark.mjs "http://127.0.0.1:$port/" "$work/bench.rec" "$runs" | sed 's/^/  /'
