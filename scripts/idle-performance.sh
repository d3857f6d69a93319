#!/usr/bin/env bash
# Measures what a window costs while nobody touches it, how soon it shows its first
# pixels and how soon the game exits, for the game and, the same way in the same run, for
# two peers (GNOME Mahjongg and KMahjongg, Debian's gnome-mahjongg and kmahjongg), and
# prints the figures of docs/performance.md's window sections.
#
#   scripts/idle-performance.sh                  the game of build-perf and the peers
#   scripts/idle-performance.sh --game BINARY    another build of the game (before/after)
#   scripts/idle-performance.sh --no-peers       the game alone
#
# Every program runs on an X server of its own (Xvfb, 1600 x 1400, so that the game's
# 720 x 1280 window keeps its real size), inside one D-Bus session as on a desktop, one
# program at a time. Times are taken from outside the process (scripts/window-probe.cpp):
# from the fork to the first window contents that are not one flat colour; CPU is the
# process's user and system time (all threads) and the X server's, over a window of
# seconds. Sound goes to SDL's dummy driver.
set -eu
cd "$(dirname "$0")/.."
repo=$PWD

game=
peers=1
while [ $# -gt 0 ]; do
  case $1 in
    --game) game=$(realpath "$2"); shift 2 ;;
    --no-peers) peers=0; shift ;;
    *) echo "usage: $0 [--game BINARY] [--no-peers]" >&2; exit 2 ;;
  esac
done

source scripts/packages.sh
source scripts/setup.sh
orchard_ensure_packages "${ORCHARD_BUILD_PACKAGES[@]}" xvfb xauth libx11-dev dbus strace
if [ "$peers" = 1 ]; then
  orchard_ensure_packages gnome-mahjongg kmahjongg || peers=0
fi

if [ -z "$game" ]; then
  orchard_build build-perf -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  game="$repo/build-perf/orchard-tiles"
fi
# One session bus for every program, as on a desktop (KMahjongg will not start without
# one); what the bus's services say goes to a log, not between the figures.
if [ -z "${ORCHARD_IN_SESSION:-}" ]; then
  log=$(mktemp)
  args=(--game "$game")
  [ "$peers" = 1 ] || args+=(--no-peers)
  # (The accessibility bus's registry announces itself on standard output.)
  set +e
  ORCHARD_IN_SESSION=$log dbus-run-session -- "$0" "${args[@]}" 2>"$log" | grep -v '^SpiRegistry'
  status=${PIPESTATUS[0]}
  set -e
  [ "$status" = 0 ] || tail -n 20 "$log" >&2
  rm -f "$log"
  exit "$status"
fi
runs=${ORCHARD_RUNS:-10}
idle_seconds=${ORCHARD_IDLE_SECONDS:-10}
work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export SDL_AUDIODRIVER=dummy
c++ -O2 -std=c++20 -o "$work/window-probe" scripts/window-probe.cpp -lX11
probe="$work/window-probe"

median() {
  sort -n | awk '{ v[NR] = $1 } END { if (NR) printf "median %s (%s to %s)", v[int((NR + 1) / 2)], v[1], v[NR] }'
}

# A fresh X server for one program: its CPU is then all that program's doing.
start_server() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
  local number=$((200 + RANDOM % 200))
  Xvfb ":$number" -screen 0 1600x1400x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=:$number
  for _ in $(seq 50); do
    [ -e "/tmp/.X11-unix/X$number" ] && return 0
    sleep 0.1
  done
  echo "Xvfb did not start on :$number" >&2
  exit 1
}

# first_pixels NAME COMMAND...: the fork to the first non-uniform window contents.
first_pixels() {
  local name=$1; shift
  local times=() size=
  for _ in $(seq "$runs"); do
    rm -rf "$work/data"
    local line
    line=$("$probe" first-pixels -- "$@" 2>/dev/null | tail -n 1) || continue
    times+=("$(echo "$line" | cut -d' ' -f2)")
    size=$(echo "$line" | cut -d' ' -f3)
  done
  echo "  $name: first pixels, ms: $(printf '%s\n' "${times[@]}" | median) (window $size)"
}

# idle NAME COMMAND...: CPU over $idle_seconds seconds, 4 s after the first pixels.
idle() {
  local name=$1; shift
  rm -rf "$work/data"
  local line
  line=$("$probe" idle --settle 4 --seconds "$idle_seconds" --server-pid "$xvfb_pid" -- "$@" \
    2>/dev/null | tail -n 1)
  echo "$line" | awk -v n="$name" '{ printf "  %s: %s%% of a core, X server %s%%, window %s, resident %s MB\n", n, $2, $3, $4, $5 }'
}

echo "== Machine =="
echo "  $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "  game: $game"

start_server
echo "== Orchard Tiles =="
first_pixels "window" "$game" --data-dir "$work/data"
idle "idle main menu" "$game" --data-dir "$work/data"
idle "idle in play, level 1 between moves" "$game" --data-dir "$work/data" --level 1 --seed 1
if "$game" --help | grep -q -- --stage; then
  idle "idle in play, the 200-tile stage (level 109, stage 3)" \
    "$game" --data-dir "$work/data" --level 109 --stage 3 --seed 1
fi
shown=()
for _ in $(seq "$runs"); do
  rm -rf "$work/data"
  shown+=("$("$game" --frames 1 --data-dir "$work/data" 2>&1 | grep -o 'first frame in [0-9]* ms' | grep -o '[0-9]*')")
done
echo "  the first frame's line in a window, ms: $(printf '%s\n' "${shown[@]}" | median)"
# From the last save of the player's data (its rename into place) to the process's end.
exits=()
for _ in $(seq "$runs"); do
  rm -rf "$work/data"
  exits+=("$(strace -f -ttt -e trace=rename,exit_group "$game" --offscreen --frames 1 \
    --data-dir "$work/data" 2>&1 >/dev/null | sed 's/^\[pid *[0-9]*\] //' |
    awk '/^[0-9.]+ rename\(/ { r = $1 } /^[0-9.]+ exit_group/ { e = $1 } END { printf "%.1f", (e - r) * 1000 }')")
done
echo "  exit after the last save (offscreen, one frame), ms: $(printf '%s\n' "${exits[@]}" | median)"

if [ "$peers" = 1 ]; then
  start_server
  echo "== GNOME Mahjongg =="
  first_pixels "window" /usr/games/gnome-mahjongg
  idle "idle in play (its first screen is a game)" /usr/games/gnome-mahjongg
  start_server
  echo "== KMahjongg =="
  first_pixels "window" /usr/games/kmahjongg
  idle "idle in play (its first screen is a game)" /usr/games/kmahjongg
fi
echo "  load at the end $(cut -d' ' -f1-3 /proc/loadavg)"
