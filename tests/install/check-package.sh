#!/usr/bin/env bash
# Makes the Debian package in a built folder and checks it as Debian's own tools and a
# player's system see it. One line a check on screen, the failures with their output,
# then "package: N passed, N failed"; everything the tools said goes to BUILD/package.log.
# As root, and with no orchard-tiles package installed already, it also installs the
# package with apt, starts the game, and removes it again.
# Usage: tests/install/check-package.sh BUILD_DIR
set -u -o pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd -P)
log="$build/package.log"
work=$(mktemp -d)
installed_by_us=
# dpkg takes one caller at a time: wait for another (an automatic upgrade, another
# install) to finish rather than fail for it.
apt_get=(apt-get -o DPkg::Lock::Timeout=600)
cleanup() {
  [ -n "$installed_by_us" ] && "${apt_get[@]}" purge -y -qq orchard-tiles >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
: >"$log"
passed=0
failed=0

# check NAME COMMAND...: runs one check, its output kept in the log.
check() {
  local name=$1 out="$work/check.out"
  shift
  "$@" >"$out" 2>&1
  local status=$?
  { echo "== $name (exit $status)"; cat "$out"; } >>"$log"
  if [ "$status" -eq 0 ]; then
    passed=$((passed + 1))
    echo "  ok      $name"
  else
    failed=$((failed + 1))
    echo "  FAILED  $name"
    tail -n 40 "$out" | sed 's/^/          /'
  fi
}

cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
bindir=$(cache_value CMAKE_INSTALL_BINDIR)
deb=
root="$work/root"

make_package() {
  rm -f "$build"/orchard-tiles_*.deb
  (cd "$build" && cpack -G DEB) || return 1
  deb=$(ls "$build"/orchard-tiles_*.deb) || return 1
  mkdir -p "$root" && dpkg-deb -x "$deb" "$root"
}

# Exactly the files the install rules name: the content whole, and nothing else.
has_its_files() {
  dpkg-deb -c "$deb"
  local expected="$work/expected" actual="$work/actual"
  {
    echo "usr/$bindir/orchard-tiles"
    (cd "$source_dir/assets" && find . -type f ! -name LICENSES.md ! -name README.md) |
      sed 's|^\./|usr/share/orchard-tiles/|'
    echo usr/share/applications/com.quenbrook.orchardtiles.desktop
    echo usr/share/metainfo/com.quenbrook.orchardtiles.metainfo.xml
    for icon in "$source_dir"/packaging/icons/hicolor/*/apps/*.png; do
      echo "usr/share/icons/${icon#"$source_dir/packaging/icons/"}"
    done
    echo usr/share/man/man6/orchard-tiles.6.gz
    echo usr/share/doc/orchard-tiles/copyright
    echo usr/share/doc/orchard-tiles/changelog.gz
  } | sort >"$expected"
  (cd "$root" && find . -type f | sed 's|^\./||' | sort) >"$actual"
  diff "$expected" "$actual"
}

# The package that ships a library file, under whichever of its names (/lib or /usr/lib,
# the soname link or the file) dpkg knows it by.
owner_of() {
  local name
  for name in "$1" "$(readlink -f "$1")" "${1#/usr}" "$(readlink -f "$1" | sed 's|^/usr||')"; do
    dpkg -S "$name" 2>/dev/null | head -n 1 | cut -d: -f1 | grep . && return 0
  done
  echo "no package ships $1" >&2
}

# The Depends field names the packages of the libraries the binary links, no more.
depends_on_what_it_links() {
  local depends linked soname path
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "Depends: $depends"
  depends=$(echo "$depends" | tr ',' '\n' | sed 's/(.*//; s/ //g' | sort -u)
  linked=$(readelf -d "$root/usr/$bindir/orchard-tiles" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' |
    while read -r soname; do
      path=$(ldconfig -p | awk -v so="$soname" '$1 == so {print $NF; exit}')
      [ -n "$path" ] && owner_of "$path"
    done | sort -u)
  echo "linked:" $linked
  [ -n "$linked" ] && [ "$depends" = "$linked" ]
}

no_build_path_inside() {
  ! grep -rlF -e "$source_dir" -e "$build" "$root"
}

desktop_entry_valid() {
  desktop-file-validate "$root/usr/share/applications/com.quenbrook.orchardtiles.desktop"
}

# The metadata, and that it agrees with the menu entry and the icons beside it.
appstream_valid() {
  appstreamcli validate --no-net "$root/usr/share/metainfo/com.quenbrook.orchardtiles.metainfo.xml" &&
    appstreamcli validate-tree --no-net "$root"
}

lintian_clean() {
  lintian --fail-on error --display-info "$deb"
}

# A picture of the menu: a PNG of the frame's size, and far from blank (a cleared
# 720x1280 frame packs into a few kilobytes).
screenshot_has_content() {
  local header size
  size=$(stat -c %s "$1") || return 1
  # The PNG's IHDR chunk: its name, then width 720 and height 1280.
  header=$(od -An -tx1 -j12 -N12 "$1" | tr -d ' \n')
  echo "$1: $size bytes, IHDR $header"
  [ "$header" = 49484452000002d000000500 ] && [ "$size" -gt 50000 ]
}

# run_game PROGRAM: the game offscreen from a folder of its own, with a home of its own.
run_game() {
  local folder="$work/player-$RANDOM"
  mkdir -p "$folder/home"
  (cd "$folder" && HOME="$folder/home" SDL_AUDIODRIVER=dummy "$1" --offscreen --frames 30 \
    --data-dir progress --screenshot menu.png) &&
    [ -f "$folder/progress/settings.json" ] && screenshot_has_content "$folder/menu.png"
}

runs_from_the_unpacked_tree() { run_game "$root/usr/$bindir/orchard-tiles"; }

installs_starts_and_leaves_nothing() {
  local files
  "${apt_get[@]}" install -y -qq "$deb" || return 1
  installed_by_us=1
  dpkg -s orchard-tiles | grep -q '^Status: install ok installed' || return 1
  run_game "/usr/$bindir/orchard-tiles" || return 1
  files=$(dpkg -L orchard-tiles | while read -r f; do [ -f "$f" ] && echo "$f"; done)
  "${apt_get[@]}" purge -y -qq orchard-tiles || return 1
  installed_by_us=
  local left=0
  for f in $files; do
    [ -e "$f" ] && echo "left behind: $f" && left=1
  done
  [ -e /usr/share/orchard-tiles ] && echo "left behind: /usr/share/orchard-tiles" && left=1
  [ "$left" -eq 0 ]
}

check "the package builds (cpack)" make_package
if [ -n "$deb" ]; then
  echo "  package: ${deb#"$build/"}, $(stat -c %s "$deb") bytes"
  check "its files are the installed tree" has_its_files
  check "its dependencies are the libraries it links" depends_on_what_it_links
  check "no build folder named inside" no_build_path_inside
  check "desktop-file-validate" desktop_entry_valid
  check "appstreamcli validate --no-net" appstream_valid
  check "lintian: no errors" lintian_clean
  check "the packaged game runs from another folder" runs_from_the_unpacked_tree
  if [ "$(id -u)" -ne 0 ]; then
    echo "  skipped apt install and removal (needs root)"
  elif dpkg -s orchard-tiles >/dev/null 2>&1; then
    echo "  skipped apt install and removal (orchard-tiles is installed here already)"
  else
    check "apt installs it, the game starts, removal leaves nothing" installs_starts_and_leaves_nothing
  fi
fi
echo "package: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
