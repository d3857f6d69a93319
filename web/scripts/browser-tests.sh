#!/usr/bin/env bash
# The browser build's tests: builds the site (web.sh's steps), records level 1 with the
# desktop build's record-level, serves the site on 127.0.0.1 and runs the tests in
# headless Chromium. The last line is "browser: N passed, N failed".
# Usage: web/scripts/browser-tests.sh DESKTOP_BUILD_DIR OUT_DIR
#        web/scripts/browser-tests.sh --prepare OUT_DIR
# --prepare does the set-up alone (the packages, the libraries, the site, the test's own
# packages), for a caller that runs it beside other work; the tests' run then finds it
# done and repeats only what is cheap to check.
set -u -o pipefail
prepare=0
[ "${1:-}" = --prepare ] && { prepare=1; shift; set -- "" "$@"; }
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
[ "$prepare" -eq 1 ] && exit 0
"$desktop/tools/record-level/record-level" "$out/level-one.rec" --screen 390x844 >"$out/record.log" 2>&1 ||
  { cat "$out/record.log"; echo "browser: 0 passed, 1 failed"; exit 1; }
# The server says its port once it listens on it: nothing to poll, no port to race for.
serve='
import functools, http.server, sys
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
print(server.server_address[1], flush=True)
server.serve_forever()
'
coproc server { exec /usr/bin/python3 -u -c "$serve" build-web/site 2>"$out/server.log"; }
trap 'kill $server_PID 2>/dev/null' EXIT
# The limit only catches a server that hangs before it listens.
read -r -t 120 port <&"${server[0]}" ||
  { cat "$out/server.log"; echo "browser: 0 passed, 1 failed"; exit 1; }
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
run node web/tests/host-tests.mjs "http://127.0.0.1:$port/" "$out/screens"
echo "browser: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
