#!/usr/bin/env bash
# The browser build's steps, shared by web.sh, the test command and the benchmark.
# Usage: source scripts/packages.sh scripts/setup.sh web/scripts/web-setup.sh

orchard_web_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# Debian's emscripten runs on Debian's Python, as packaged, not on whichever python3 comes
# first on PATH: a version manager's shim there costs a chain of processes on each of the
# thousands of emcc calls (a fifth of the time of SDL2's configure checks).
export EMSDK_PYTHON=${EMSDK_PYTHON:-/usr/bin/python3}

# A deb-src entry for each archive entry already configured, so that Debian's own
# sources of the libraries can be fetched from the same mirror. Prints nothing when one
# exists; needs root to write it.
orchard_web_deb_src() {
  local out=/etc/apt/sources.list.d/orchard-deb-src.sources
  if grep -Eqs '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
    /etc/apt/sources.list.d/*.sources; then
    return 0
  fi
  if [ "$(id -u)" -ne 0 ]; then
    echo "Fetching the libraries' Debian sources needs a deb-src entry. Run:" >&2
    echo "  sudo $0" >&2
    return 1
  fi
  local f stanzas="" lines=""
  # deb822 files: each stanza of type deb again, as deb-src
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    stanzas+=$(awk 'BEGIN { RS = ""; ORS = "\n\n" }
      /(^|\n)Types:([^\n]* )?deb( [^\n]*)?(\n|$)/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f")
  done
  # one-line files: each "deb ..." line again, as "deb-src ..."
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    lines+=$(grep -E '^deb ' "$f" | sed 's/^deb /deb-src /')
  done
  if [ -z "$stanzas$lines" ]; then
    echo "No Debian archive entry is configured to derive a deb-src entry from" >&2
    return 1
  fi
  [ -n "$stanzas" ] && printf '%s\n' "$stanzas" >"$out"
  [ -n "$lines" ] && printf '%s\n' "$lines" >"${out%.sources}.list"
  echo "Added a deb-src entry for the configured archive; updating the package lists" >&2
  apt-get -o DPkg::Lock::Timeout=600 update -qq >&2
}

# The recipe's key: the build script, the compiler and the libraries' Debian versions.
orchard_web_deps_key() {
  {
    cat "$orchard_web_here/build-deps.sh"
    emcc --version 2>/dev/null | head -n 1
    apt-cache policy libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev \
      libfreetype-dev libpng-dev zlib1g-dev libjsoncpp-dev 2>/dev/null | grep -E '^[^ ]|Candidate'
  } | sha256sum | cut -c1-16
}

# Prints the prefix of the built libraries, building them first when the cache has none.
orchard_web_deps() {
  local key cache work
  key=$(orchard_web_deps_key)
  cache=${XDG_CACHE_HOME:-$HOME/.cache}/orchard-tiles/web-deps
  work=$cache/$key
  if [ -f "$work/prefix/.complete" ]; then
    echo "$work/prefix"
    return 0
  fi
  orchard_web_deb_src || return 1
  echo "Building the libraries for the browser once (a few minutes) into $work" >&2
  rm -rf "$work/prefix"
  if ! "$orchard_web_here/build-deps.sh" "$work" >&2; then
    echo "The libraries did not build; the logs are in $work/logs" >&2
    return 1
  fi
  touch "$work/prefix/.complete"
  echo "$work/prefix"
}

# npm comes with Node.js from Debian's nodejs on its own only through the npm package.
orchard_web_ensure_npm() {
  command -v npm >/dev/null && return 0
  orchard_ensure_packages npm
}

# The colours of the art: the tile's cream behind the page, the apple's red for the bar.
ORCHARD_WEB_THEME_COLOUR="#dc0d28"
ORCHARD_WEB_BACKGROUND_COLOUR="#f6ebcc"

# orchard_web_build PREFIX OUT: the program built with em++ (in OUT/cmake) and the site put
# together in OUT/site: the page, the program, its content, the manifest, the icons and
# the service worker, whose cache is named by a hash of everything it serves.
orchard_web_build() {
  local prefix=$1 out=$2 repo
  repo=$(cd "$orchard_web_here/../.." && pwd)
  export NODE_PATH=/usr/share/nodejs # emcc's JavaScript optimiser needs acorn from there
  mkdir -p "$out/fonts"
  /usr/bin/python3 "$orchard_web_here/subset-font.py" "$repo" "$out/fonts/orchard-sans.otf" || return 1
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  emcmake cmake -S "$repo" -B "$out/cmake" -G Ninja "${launcher[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DORCHARD_TESTS=OFF -DORCHARD_WEB_PREFIX="$prefix" -DORCHARD_WEB_FONTS="$(cd "$out/fonts" && pwd)" \
    >"$out/configure.log" 2>&1 ||
    { tail -n 20 "$out/configure.log"; echo "web: cmake could not configure (see $out/configure.log)"; return 1; }
  if ! cmake --build "$out/cmake" -j "${ORCHARD_WEB_JOBS:-4}" >"$out/build.log" 2>&1; then
    grep -A 12 -m 3 '^FAILED' "$out/build.log" || tail -n 30 "$out/build.log"
    echo "web: the build failed (see $out/build.log)"
    return 1
  fi
  local site=$out/site
  rm -rf "$site"
  mkdir -p "$site/icons"
  cp "$out/cmake/site/orchard-tiles.js" "$out/cmake/site/orchard-tiles.wasm" \
    "$out/cmake/site/orchard-tiles.data" "$site/"
  for size in 192 512; do
    cp "$repo/packaging/icons/hicolor/${size}x${size}/apps/com.quenbrook.orchardtiles.png" \
      "$site/icons/icon-$size.png"
  done
  sed -e "s/@THEME_COLOUR@/$ORCHARD_WEB_THEME_COLOUR/g" \
    -e "s/@BACKGROUND_COLOUR@/$ORCHARD_WEB_BACKGROUND_COLOUR/g" \
    "$repo/web/page/index.html" >"$site/index.html"
  sed -e "s/@THEME_COLOUR@/$ORCHARD_WEB_THEME_COLOUR/g" \
    -e "s/@BACKGROUND_COLOUR@/$ORCHARD_WEB_BACKGROUND_COLOUR/g" \
    "$repo/web/page/manifest.webmanifest" >"$site/manifest.webmanifest"
  # The service worker last: its cache name is the hash of every other file it serves.
  local files version
  files=$(cd "$site" && find . -type f ! -name sw.js | sed 's|^\./||' | sort)
  version=$(cd "$site" && echo "$files" | xargs sha256sum | sha256sum | cut -c1-16)
  {
    echo "const VERSION = \"$version\";"
    echo "const FILES = ["
    echo "  \"./\","
    echo "$files" | sed 's/.*/  "&",/'
    echo "];"
    cat "$repo/web/page/sw.js"
  } >"$site/sw.js"
}
