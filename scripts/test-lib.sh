# Stage timing, the test runner and the closing summary of scripts/test.
# Sourced, not run.

jobs="$(nproc)"
summary_dir="$(mktemp -d)"
background_pid=""
in_background=""
trap 'stop_background; rm -rf "$summary_dir"' EXIT
: > "$summary_dir/stages"
: > "$summary_dir/tests"
: > "$summary_dir/isolated"
: > "$summary_dir/skipped"

# CPU seconds (user + system) of every child this shell has waited for.
# "times" runs in this shell, not in a command substitution's subshell,
# whose own children are none. The files are the calling shell's own: the
# background stages' subshell times its stages beside the main shell.
children_cpu() {
  local me="$BASHPID"
  times > "$summary_dir/times.$me"
  awk 'NR == 2 {
    split($1, u, /[ms]/); split($2, s, /[ms]/)
    printf "%.1f", u[1] * 60 + u[2] + s[1] * 60 + s[2] }' "$summary_dir/times.$me" > "$summary_dir/cpu.$me"
}

# stage <name> <command...>: runs the command and records its wall and CPU
# time; on failure prints the summary so far and stops with its status.
stage() {
  local name="$1"; shift
  local t0 c0 rc=0 me="$BASHPID"
  t0="$(date +%s.%N)"
  children_cpu; c0="$(cat "$summary_dir/cpu.$me")"
  echo "=== $name ($(cut -d' ' -f1-3 /proc/loadavg) load)"
  "$@" || rc=$?
  children_cpu
  awk -v n="$name" -v t0="$t0" -v t1="$(date +%s.%N)" -v c0="$c0" -v c1="$(cat "$summary_dir/cpu.$me")" \
      -v l="$(cut -d' ' -f1 /proc/loadavg)" -v rc="$rc" -v bg="$in_background" \
      'BEGIN { printf "%s\t%.0f\t%.0f\t%s\t%s\t%s\n", n, t1 - t0, c1 - c0, l, rc ? "FAILED" : "", bg }' \
      >> "$summary_dir/stages"
  if [ "$rc" -ne 0 ]; then
    [ -n "$in_background" ] || print_summary
    exit "$rc"
  fi
}

# in_background <function>: runs the function, whose steps are stages, in a
# subshell at the lowest CPU priority beside the stages that follow: it takes
# the cores their tests leave idle (a test waiting on its game, its sound
# device or its last shard) and yields them whenever a test wants them. Its
# output is kept and shown by wait_background.
in_background() {
  ( renice -n 19 -p "$BASHPID" > /dev/null; in_background=1; "$@" ) > "$summary_dir/background.log" 2>&1 &
  background_pid=$!
}

# wait_background: waits for the background stages; their output, then
# their status.
wait_background() {
  local rc=0
  wait "$background_pid" || rc=$?
  background_pid=""
  echo "--- background stages"
  cat "$summary_dir/background.log"
  return "$rc"
}

# Stops the background stages and every process they started (a stage of
# the main shell failed, or the run was interrupted).
stop_background() {
  [ -n "$background_pid" ] || return 0
  kill_tree "$background_pid"
  wait "$background_pid" 2> /dev/null || true
}

kill_tree() {
  local child
  for child in $(pgrep -P "$1"); do kill_tree "$child"; done
  kill "$1" 2> /dev/null || true
}

# Reads a ctest LastTest.log; prints "<test>\t<tracer>\t<gtest-failed>\t<seconds>"
# for every test in it.
scan_log() {
  awk '
    function flush() { if (name != "") printf "%s\t%d\t%d\t%s\n", name, tracer, failed, secs }
    /^[0-9]+\/[0-9]+ Testing: / { flush(); name = $0; sub(/^[0-9]+\/[0-9]+ Testing: /, "", name)
                                  tracer = 0; failed = 0; secs = "" }
    /Tracer caught signal/ { tracer = 1 }
    /\[  FAILED  \]/ { failed = 1 }
    /^Test time = / { secs = $4 }
    END { flush() }' "$1"
}

ctest_once() {
  xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --preset "$1" -j "$jobs" --test-output-truncation middle "${@:2}"
}

# run_tests <preset> [ctest options...]: every test of the preset once (or
# those the options select). The test processes side by side share one folder
# of what is made once per run (KOO_TEST_RUN_CACHE: the demo data, a game
# run that several tests read, test movies), removed after the run. A failed test is run
# again only when its output shows LeakSanitizer's own fault at exit
# ("Tracer caught signal": its stop-the-world pass now and then faults inside
# the GL driver's threads under full load, after the test has passed) and no
# failed test case; up to twice more. Any other failure fails the run at once.
run_tests() {
  local cache rc=0
  cache="$(mktemp -d)"
  KOO_TEST_RUN_CACHE="$cache" run_tests_once "$@" || rc=$?
  rm -rf "$cache"
  return "$rc"
}

run_tests_once() {
  local preset="$1" dir="build/$1/Testing/Temporary" attempt=1 name tracer failed real
  shift
  ctest_once "$preset" "$@"
  local rc=$?
  scan_log "$dir/LastTest.log" | awk -F'\t' -v p="$preset" '{ print $4 "\t" p "\t" $1 }' \
    >> "$summary_dir/tests"
  # The tests an executable ran each in its own process (--koo_isolate).
  awk -v p="$preset" '/^\[ ISOLATED \] (ok|FAILED|SKIPPED) +[^ ]+ [0-9.]+ s$/ { print $(NF - 1) "\t" p "\t" $(NF - 2) }' \
    "$dir/LastTest.log" >> "$summary_dir/isolated"
  # Tests skipped for want of a GL context or a loopback device (a
  # developer's machine: in CI each of them fails instead).
  awk -v p="$preset" '/^\[  SKIPPED \] [^ ]+ \([0-9]+ ms\)$/ || /^\[ ISOLATED \] SKIPPED +[^ ]+ [0-9.]+ s$/ {
      print p "\t" ($2 == "ISOLATED" ? $5 : $4) }' "$dir/LastTest.log" >> "$summary_dir/skipped"
  while [ "$rc" -ne 0 ]; do
    [ -s "$dir/LastTestsFailed.log" ] || { echo "FAILED: ctest failed with no failed test listed"; return 1; }
    scan_log "$dir/LastTest.log" > "$summary_dir/scan"
    cut -d: -f2- "$dir/LastTestsFailed.log" > "$summary_dir/failed"
    real=0
    while IFS= read -r name; do
      tracer=0 failed=0
      IFS=$'\t' read -r _ tracer failed _ < <(awk -F'\t' -v n="$name" '$1 == n' "$summary_dir/scan") || true
      if [ "$tracer" != 1 ] || [ "$failed" != 0 ]; then
        echo "FAILED: $name: a real failure (not LeakSanitizer's tracer fault), not run again"
        real=1
      fi
    done < "$summary_dir/failed"
    [ "$real" -eq 0 ] || return 1
    if [ "$attempt" -ge 3 ]; then
      sed 's/^/FAILED: /; s/$/: LeakSanitizer'"'"'s tracer fault on all 3 runs/' "$summary_dir/failed"
      return 1
    fi
    sed 's/^/RETRY: /; s/$/: LeakSanitizer'"'"'s tracer faulted at exit ("Tracer caught signal") and no test case failed/' \
      "$summary_dir/failed"
    attempt=$((attempt + 1))
    ctest_once "$preset" "$@" --rerun-failed
    rc=$?
  done
}

print_summary() {
  echo
  echo "=== Stages (seconds; CPU = user + system of every process; load at the end)"
  echo "(stages marked ~ ran in the background beside those after them; the stage"
  echo " \"background\" is the wait for them and holds all of their CPU)"
  printf "%-16s %8s %8s %6s\n" stage wall CPU load
  awk -F'\t' '$6 { printf "~ %-14s %8d %8d %6s %s\n", $1, $2, $3, $4, $5; next }
    { printf "%-16s %8d %8d %6s %s\n", $1, $2, $3, $4, $5; w += $2; c += $3 }
    END { printf "%-16s %8d %8d\n", "total", w, c }' "$summary_dir/stages"
  if [ -s "$summary_dir/tests" ]; then
    echo "=== Test seconds per run (sum of every test's wall time; whole = the .whole tests)"
    awk -F'\t' '{ s[$2] += $1; if ($3 ~ /\.whole(\.[0-9]+)?$/) w[$2] += $1 }
      END { for (p in s) printf "%-8s %8.0f  whole %6.0f\n", p, s[p], w[p] }' "$summary_dir/tests"
    echo "=== The 15 slowest tests (seconds)"
    # awk reads to the end: an early "head" would stop sort with SIGPIPE,
    # which pipefail turns into a failed run.
    sort -t$'\t' -k1,1 -g -r "$summary_dir/tests" |
      awk -F'\t' 'NR <= 15 { printf "%8.1f  %-8s %s\n", $1, $2, $3 }'
  fi
  if [ -s "$summary_dir/skipped" ]; then
    echo "=== Skipped tests: this machine lacks what they need (in CI, CI=true, each fails instead)"
    sort -u "$summary_dir/skipped" | awk -F'\t' '{ printf "%-8s %s\n", $1, $2 }'
  fi
  if [ -s "$summary_dir/isolated" ]; then
    echo "=== The 15 slowest tests in a process of their own (seconds)"
    sort -t$'\t' -k1,1 -g -r "$summary_dir/isolated" |
      awk -F'\t' 'NR <= 15 { printf "%8.1f  %-8s %s\n", $1, $2, $3 }'
  fi
}
