#!/usr/bin/env bash
# Builds the game if needed and plays it. Arguments go to the game (try --help).
set -eu
cd "$(dirname "$0")"
source scripts/packages.sh
source scripts/setup.sh
orchard_ensure_packages "${ORCHARD_BUILD_PACKAGES[@]}"
orchard_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORCHARD_TESTS=OFF
exec ./build/orchard-tiles "$@"
