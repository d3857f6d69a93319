#!/usr/bin/env bash
# Builds the game if needed and plays it. Arguments go to the game (try --help).
set -eu
# Relative paths in the arguments (--screenshot, --data-dir, --assets) are the player's:
# the build runs in the repository, the game in the folder play.sh was started from.
caller=$PWD
cd "$(dirname "$0")"
repo=$PWD
source scripts/packages.sh
source scripts/setup.sh
orchard_ensure_packages "${ORCHARD_BUILD_PACKAGES[@]}"
orchard_build_game build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORCHARD_TESTS=OFF
cd "$caller"
exec "$repo/build/orchard-tiles" "$@"
