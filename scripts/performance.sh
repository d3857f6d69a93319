#!/usr/bin/env bash
# Measures the figures of docs/performance.md on this machine and prints them.
#
#   scripts/performance.sh              the game's own figures (a few minutes)
#   scripts/performance.sh --test-command
#                                       also the test command's time on 2 cores and on
#                                       all of them, each in a fresh clone (long)
#
# Builds build-perf (RelWithDebInfo, as play.sh builds the game) if needed. The
# window figures need a display: DISPLAY, or Xvfb, which is started for the run. What an
# untouched window costs, and the peers' figures, are scripts/idle-performance.sh's.
set -eu
cd "$(dirname "$0")/.."
repo=$PWD
source scripts/packages.sh
source scripts/setup.sh
orchard_ensure_packages "${ORCHARD_BUILD_PACKAGES[@]}" "${ORCHARD_TEST_PACKAGES[@]}"

runs=10
build=build-perf
orchard_build "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
game="$repo/$build/orchard-tiles"
work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export SDL_AUDIODRIVER=dummy

# The median, lowest and highest of the numbers on standard input.
spread() {
  sort -n | awk '{ v[NR] = $1 } END { printf "median %s (%s to %s)", v[int((NR + 1) / 2)], v[1], v[NR] }'
}

# first_frames ARGS...: the "first frame in N ms" of $runs launches, and their wall time.
first_frames() {
  local shown=() walls=()
  for _ in $(seq "$runs"); do
    local start end line
    start=$(date +%s%N)
    line=$("$game" --frames 1 --data-dir "$work/data" "$@" 2>&1 | grep -o 'first frame in [0-9]* ms' | grep -o '[0-9]*')
    end=$(date +%s%N)
    shown+=("$line")
    walls+=($(((end - start) / 1000000)))
  done
  echo "  first frame shown, ms: $(printf '%s\n' "${shown[@]}" | spread)"
  echo "  whole run (launch, one frame, save, exit), ms: $(printf '%s\n' "${walls[@]}" | spread)"
}

peak_kib() {
  /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -n 1
}

echo "== Machine =="
echo "  $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), load $(cut -d' ' -f1-3 /proc/loadavg)"

echo "== Launch to the first drawn main-menu frame, offscreen ($runs runs) =="
first_frames --offscreen

if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
  display=:$((90 + RANDOM % 100))
  # Tall enough for the game's 720 x 1280 window at its real size (a smaller screen shrinks
  # the window to fit, and every window figure with it).
  Xvfb "$display" -screen 0 1600x1400x24 >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=$display
  sleep 1
fi
if [ -n "${DISPLAY:-}" ]; then
  echo "== Launch to the first drawn main-menu frame, in a window on $DISPLAY ($runs runs) =="
  first_frames
fi

echo "== A full frame of the largest stage in play (update, actions, drawing) =="
"$repo/$build/bench/screens/bench_play" --benchmark_filter=PlayFrame --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true 2>/dev/null | grep -E '_(median|stddev)' | sed 's/^/  /'
echo "== Blending over a whole frame at phone sizes (time per pixel) =="
"$repo/$build/bench/engine/draw/bench_engine_draw" --benchmark_filter=blendOverTheFrame \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null |
  grep -E '_median' | sed 's/^/  /'

echo "== Peak memory (maximum resident set) =="
echo "  offscreen, main menu, 120 frames: $(peak_kib "$game" --offscreen --frames 120 --data-dir "$work/data") KiB"
echo "  offscreen, level 120 in play, 600 frames: $(peak_kib "$game" --offscreen --frames 600 --level 120 --seed 1 --data-dir "$work/data") KiB"
echo "  offscreen, 1080x2340, level 120, 600 frames: $(peak_kib "$game" --offscreen --screen 1080x2340 --frames 600 --level 120 --seed 1 --data-dir "$work/data") KiB"
echo "  offscreen, the 200-tile stage (level 109, stage 3), 600 frames: $(peak_kib "$game" --offscreen --frames 600 --level 109 --stage 3 --seed 1 --data-dir "$work/data") KiB"
if [ -n "${DISPLAY:-}" ]; then
  echo "  window, main menu, 120 frames: $(peak_kib "$game" --frames 120 --data-dir "$work/data") KiB"
fi

echo "== A whole level simulated offscreen, as a multiple of real time =="
autoplay="$repo/$build/tools/autoplay/autoplay"
for level in 1 60 120; do
  start=$(date +%s%N)
  seconds=$("$autoplay" --levels "$level-$level" --models slow --deals 0 2>/dev/null |
    awk -F'|' -v level="$level" '$2 + 0 == level && NF > 5 { print $5 + 0 }')
  end=$(date +%s%N)
  wall_ms=$(((end - start) / 1000000))
  awk -v s="$seconds" -v w="$wall_ms" -v l="$level" \
    'BEGIN { printf "  level %d, slow player: %.1f s of play in %d ms of wall time (process included): %.0fx\n", l, s, w, s * 1000 / w }'
done
start=$(date +%s%N)
"$game" --offscreen --frames 3600 --level 120 --seed 1 --data-dir "$work/data" >/dev/null 2>&1
end=$(date +%s%N)
awk -v w="$(((end - start) / 1000000))" \
  'BEGIN { printf "  the game itself, drawing every frame: 60 s of level 120 in %d ms: %.1fx\n", w, 60000 / w }'

monkey="$repo/$build/tools/monkey/monkey"
if [ -x "$monkey" ]; then
  echo "== The monkey test's events per second =="
  (cd "$work" && "$monkey" --events 20000 --seed 1 2>/dev/null | grep -iE 'events per second|events/s|wall' | sed 's/^/  /')
fi

if [ "${1:-}" = "--test-command" ]; then
  for cores in 2 "$(nproc)"; do
    clone="$work/clone-$cores"
    git clone -q "$repo" "$clone"
    echo "== The test command on $cores cores (a fresh clone; ccache as it is) =="
    start=$SECONDS
    (cd "$clone" && taskset -c "0-$((cores - 1))" ./test.sh 2>&1 | tail -n 1 | sed 's/^/  /')
    echo "  $((SECONDS - start)) s"
    rm -rf "$clone"
  done
fi
