#!/usr/bin/env bash
# Builds the browser version of the game into build-web/site/ (a static site any web
# server can serve), and with --serve [PORT] serves it on 127.0.0.1 (default port 8765).
# The libraries are built once from Debian's sources into a cache outside the repository,
# keyed by their recipe, so only the first build takes minutes.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
source scripts/setup.sh
source web/scripts/web-setup.sh

serve=0
port=8765
while [ $# -gt 0 ]; do
  case $1 in
    --serve)
      serve=1
      if [[ ${2:-} =~ ^[0-9]+$ ]]; then port=$2; shift; fi ;;
    -h | --help)
      echo "usage: $0 [--serve [PORT]]"; exit 0 ;;
    *)
      echo "$0: unknown argument $1 (usage: $0 [--serve [PORT]])" >&2; exit 2 ;;
  esac
  shift
done

orchard_ensure_packages "${ORCHARD_WEB_PACKAGES[@]}"
prefix=$(orchard_web_deps) || exit 1
orchard_web_build "$prefix" build-web || exit 1
echo "site: build-web/site ($(du -sh build-web/site | cut -f1))"
if [ "$serve" -eq 1 ]; then
  echo "serving http://127.0.0.1:$port/ (Ctrl-C stops)"
  exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web/site
fi
