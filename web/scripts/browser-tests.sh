#!/usr/bin/env bash
# The browser build's tests: builds the site (web.sh's steps), records level 1 with the
# desktop build's record-level, serves the site on 127.0.0.1 and runs the tests in
# headless Chromium. The last line is "browser: N passed, N failed".
# Usage: web/scripts/browser-tests.sh DESKTOP_BUILD_DIR OUT_DIR
set -u -o pipefail
desktop=$1 out=$2
cd "$(dirname "$0")/../.."
source scripts/packages.sh
source scripts/setup.sh
source web/scripts/web-setup.sh
mkdir -p "$out"
t0=$SECONDS
orchard_ensure_packages "${ORCHARD_WEB_PACKAGES[@]}" >&2 || exit 1
orchard_web_ensure_npm >&2 || exit 1
prefix=$(orchard_web_deps) || exit 1
orchard_web_build "$prefix" build-web || exit 1
echo "  site built ($((SECONDS - t0)) s)"
# The test's own packages, as the lock file pins them.
if ! cmp -s web/tests/package-lock.json web/tests/node_modules/.package-lock.json 2>/dev/null; then
  (cd web/tests && npm ci --no-audit --no-fund --loglevel=error) >"$out/npm.log" 2>&1 ||
    { tail -n 20 "$out/npm.log"; echo "browser: 0 passed, 1 failed"; exit 1; }
fi
"$desktop/tools/record-level/record-level" "$out/level-one.rec" --screen 1170x2532 >"$out/record.log" 2>&1 ||
  { cat "$out/record.log"; echo "browser: 0 passed, 1 failed"; exit 1; }
port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
/usr/bin/python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web/site >"$out/server.log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null' EXIT
until /usr/bin/python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/')" 2>/dev/null; do
  kill -0 $server 2>/dev/null || { cat "$out/server.log"; echo "browser: 0 passed, 1 failed"; exit 1; }
  sleep 0.1
done
# Each test file ends with its own "NAME: N passed, N failed"; the step's line adds them up.
passed=0 failed=0
run() {
  local log counts
  log="$out/$(basename "$2" .mjs).log"
  "$@" 2>&1 | tee "$log"
  counts=$(tail -n 1 "$log")
  if [[ $counts =~ ^[a-z]+:\ ([0-9]+)\ passed,\ ([0-9]+)\ failed$ ]]; then
    passed=$((passed + BASH_REMATCH[1])) failed=$((failed + BASH_REMATCH[2]))
  else
    echo "FAILED $2 ended without its counts"
    failed=$((failed + 1))
  fi
}
run node web/tests/browser-tests.mjs "http://127.0.0.1:$port/" "$out/level-one.rec" "$out/screens"
run node web/tests/purchase-tests.mjs "http://127.0.0.1:$port/"
echo "browser: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
