#!/usr/bin/env bash
# Makes sure the Debian packages are there: installs them when run as root,
# otherwise names the one command to run and stops.
# Usage: source scripts/setup.sh; orchard_ensure_packages PACKAGE...
orchard_missing_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  echo "${missing[@]}"
}

orchard_ensure_packages() {
  local missing
  missing=$(orchard_missing_packages "$@")
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing Debian packages: $missing"
    export DEBIAN_FRONTEND=noninteractive
    # dpkg takes one caller at a time: wait for another (an automatic upgrade) to finish.
    apt-get -o DPkg::Lock::Timeout=600 update -qq || return 1
    # shellcheck disable=SC2086
    apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends $missing || return 1
  else
    echo "Some Debian packages are missing. Run:"
    echo "  sudo apt-get install -y $missing"
    return 1
  fi
}

# Configures and builds one build folder. Extra arguments go to cmake; configuring every
# time (well under a second once done) lets an option given here reach an older folder.
orchard_build() {
  local dir=$1; shift
  orchard_configure "$dir" "$@" || return 1
  cmake --build "$dir" || return 1
}

# The same, building only the game itself (what play.sh needs): the tools, tests and
# benchmarks are left for the test command.
orchard_build_game() {
  local dir=$1; shift
  orchard_configure "$dir" "$@" || return 1
  cmake --build "$dir" --target orchard-tiles || return 1
}

# The configure half alone, for a folder whose build is checked step by step.
orchard_configure() {
  local dir=$1; shift
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  cmake -S . -B "$dir" -G Ninja "${launcher[@]}" "$@" >/dev/null || return 1
}

# Configures a folder as Debian builds a package: dpkg-buildflags' hardening and path
# mapping, no tests, the binary in games/. Then `cmake --build DIR && (cd DIR && cpack)`.
orchard_configure_package() {
  local dir=$1; shift
  local cppflags
  local -x DEB_BUILD_MAINT_OPTIONS=hardening=+all
  cppflags=$(dpkg-buildflags --get CPPFLAGS) || return 1
  CFLAGS="$(dpkg-buildflags --get CFLAGS) $cppflags" \
    CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $cppflags" \
    LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    orchard_configure "$dir" -DCMAKE_BUILD_TYPE=Release -DORCHARD_TESTS=OFF \
    -DCMAKE_INSTALL_BINDIR=games "$@"
}
