#!/usr/bin/env bash
# What the test command shows: the tools' whole output goes to log files, the screen gets
# progress, one line a step with its counts, the failures with their output, and at the
# end one line "tests: N passed, N failed" that CI reads.
# Usage: source scripts/report.sh; then the orchard_* functions below.
orchard_passed=0
orchard_failed=0
orchard_started=$SECONDS
[ -t 1 ] && orchard_tty=1 || orchard_tty=0
# Lines of one failure's output shown on screen; the rest is in the log.
orchard_failure_lines=60
orchard_report_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

orchard_step() { echo "== $* =="; }

# Progress of a build (ninja's [n/N]) or a test run (ctest's n/N Test #), on one line that
# rewrites itself on a terminal, and at each quarter otherwise.
orchard_progress() {
  awk -v label="$1" -v tty="$orchard_tty" '
    function show(what, done, total,   quarter) {
      if (tty) {
        printf "\r\033[K  %s: %s %d/%d", label, what, done, total
        shown = 1
      } else {
        quarter = int(done * 4 / total)
        if (what != last_what || quarter > last_quarter) {
          if (quarter > 0) printf "  %s: %s %d/%d\n", label, what, done, total
          last_what = what
          last_quarter = quarter
        }
      }
      fflush()
    }
    match($0, /^\[[0-9]+\/[0-9]+\]/) {
      split(substr($0, 2, RLENGTH - 2), n, "/")
      show("building", n[1], n[2])
      next
    }
    match($0, /^ *[0-9]+\/[0-9]+ Test +#/) {
      line = $0
      sub(/^ */, "", line)
      split(line, words, " ")
      split(words[1], n, "/")
      show("testing", n[1], n[2])
    }
    END { if (tty && shown) printf "\r\033[K"; fflush() }'
}

# orchard_logged LOG LABEL COMMAND...: runs the command with all its output in LOG and
# its progress on screen; returns the command's status.
orchard_logged() {
  local log=$1 label=$2
  shift 2
  mkdir -p "$(dirname "$log")"
  "$@" 2>&1 | tee "$log" | orchard_progress "$label"
  return "${PIPESTATUS[0]}"
}

# orchard_count PASSED FAILED: adds to the closing line's sums.
orchard_count() {
  orchard_passed=$((orchard_passed + $1))
  orchard_failed=$((orchard_failed + $2))
}

# orchard_verdict LABEL STATUS [WHAT]: a step that is one check (style, a build's
# warnings) counted as one test.
orchard_verdict() {
  if [ "$2" -eq 0 ]; then
    orchard_count 1 0
    echo "$1: passed${3:+ ($3)}"
  else
    orchard_count 0 1
    echo "$1: FAILED${3:+ ($3)}"
  fi
}

# What a failed build printed, from ninja's first FAILED line on.
orchard_show_build_failure() {
  local log=$1
  if [ ! -f "$log" ]; then
    echo "    cmake could not configure it (above)"
    return
  elif grep -q '^FAILED: ' "$log"; then
    sed -n '/^FAILED: /,$p' "$log" | head -n "$orchard_failure_lines" | sed 's/^/    /'
  else
    tail -n 20 "$log" | sed 's/^/    /'
  fi
  echo "    (the whole output: $log)"
}

# Each failed test's own lines from a ctest log written with --output-on-failure: its
# name without gtest's parameter dump, why it failed, then the end of what it printed
# (where the assertion or the sanitizer's report is).
orchard_show_test_failures() {
  awk -v cap="$orchard_failure_lines" -v logfile="$1" '
    function close_failure(   i, first) {
      if (!capturing) return
      first = printed > cap ? printed - cap + 1 : 1
      if (first > 1) printf "    ... %d earlier lines in %s\n", first - 1, logfile
      for (i = first; i <= printed; i++) print "    " kept[i % cap]
      capturing = 0
    }
    /^ *Start +[0-9]+: / || /^[0-9]+% tests passed/ { close_failure(); next }
    /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
      close_failure()
      # A share of a test binary: its tests are named from its results instead.
      if ($0 ~ /\*\*\*/ && $0 !~ /\.shard-[0-9]+-of-[0-9]+ /) {
        name = $0
        sub(/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: /, "", name)
        sub(/ +# GetParam\(\) = .*/, "", name)
        sub(/ \.+\*\*\*.*/, "", name)
        why = substr($0, index($0, "***") + 3)
        gsub(/  +/, ", ", why)
        printf "  FAILED %s (%s)\n", name, why
        capturing = 1
        printed = 0
      }
      next
    }
    capturing && NF { kept[++printed % cap] = $0 }
    END { close_failure() }' "$1"
}

# orchard_ctest DIR LABEL [VAR=VALUE...] -- CTEST_ARGS...: runs a build folder's tests
# with the full log in DIR/ctest.log, then prints "LABEL: N passed, N failed" and the
# failures.
orchard_ctest() {
  local dir=$1 label=$2 start=$SECONDS env=()
  shift 2
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    env+=("$1")
    shift
  done
  [ "${1:-}" = "--" ] && shift
  local log="$dir/ctest.log" results="$dir/test-results"
  # No share's results of an earlier run may be counted for this one.
  rm -rf "$results"
  mkdir -p "$results"
  orchard_logged "$log" "$label" env "${env[@]}" ctest --test-dir "$dir" --output-on-failure "$@"
  local status=$? summary total failed shares
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [ -z "$summary" ]; then
    orchard_count 0 1
    echo "$label: FAILED, ctest ended (status $status) without its summary; see $log"
    tail -n 20 "$log" | sed 's/^/    /'
    return 1
  fi
  failed=$(echo "$summary" | sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/')
  total=$(echo "$summary" | sed -E 's/.* failed out of ([0-9]+).*/\1/')
  # The entries that ran a share of a test binary count its tests one by one.
  if ! shares=$(/usr/bin/python3 "$orchard_report_here/test-shares.py" "$log" "$results" "$orchard_failure_lines"); then
    orchard_count 0 1
    echo "$label: FAILED, its tests' results could not be read; see $log"
    return 1
  fi
  local share_entries share_failures share_passed share_failed
  read -r share_entries share_failures share_passed share_failed <<<"$(head -n 1 <<<"$shares")"
  total=$((total - share_entries + share_passed + share_failed))
  failed=$((failed - share_failures + share_failed))
  orchard_count $((total - failed)) "$failed"
  echo "$label: $((total - failed)) passed, $failed failed ($((SECONDS - start)) s; log: $log)"
  if [ "$failed" -gt 0 ] || [ "$status" -ne 0 ]; then
    orchard_show_test_failures "$log"
    tail -n +2 <<<"$shares"
    [ "$failed" -gt 0 ] || { orchard_count 0 1; echo "  ctest failed (status $status)"; }
    return 1
  fi
}

# The closing lines; the last is the one CI reads. Returns non-zero when anything failed.
orchard_closing() {
  echo "all steps in $((SECONDS - orchard_started)) s"
  echo "tests: $orchard_passed passed, $orchard_failed failed"
  [ "$orchard_failed" -eq 0 ]
}
