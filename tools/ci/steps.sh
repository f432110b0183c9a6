# shellcheck shell=bash
# What .ci/run's steps stand on: each step's time and CPU time, the table of them at the end, the
# background that sets up and builds the later steps' parts ahead (tools/ci/background.sh) and
# clang-tidy beside the steps (tools/ci/tidy-beside.sh). Sourced by .ci/run, from the project root.
#   step NAME COMMAND...     runs one step (standard input closed), printing its start, length
#                            and CPU time; a failure ends CI, the table of the steps so far printed
#   suite COMMAND...         runs a test suite's command, prints ctest's summary, fails on a skip
#   start_background         starts the background, in a session of its own, at low priority
#   start_tidy               starts clang-tidy beside the steps, at the lowest priority
#   after PART COMMAND...    waits for the background's PART, then runs the command (which does
#                            the part itself where the background failed there)
#   mark PART                tells the background that CI has done PART (desktop-build)
#   tidy_result              waits for clang-tidy's result, prints its findings, fails on any

log=$(mktemp)
cpu_times=$(mktemp)
run_start=$(date +%s)
step_name=""
step_start=0
step_cpu=0
step_times=""
background=""
background_log=$(mktemp)
background_state=$(mktemp -d)
tidy=""
tidy_state=$(mktemp -d)

# Sets cpu_now to the CPU seconds (user + system) of the commands this shell has waited for: the
# steps', not the background's. Called as it stands, never in $(...): times must run in this
# shell, as a subshell counts its own children only.
cpu_now=0
children_cpu() {
  times >"$cpu_times"
  cpu_now=$(cpu_of "$cpu_times")
}
# The children's CPU seconds in what bash's times printed (its second line: user, system).
cpu_of() {
  awk 'NR == 2 { t = 0; for (i = 1; i <= 2; i++) { split($i, p, /[ms]/); t += p[1] * 60 + p[2] }
                 printf "%d\n", t }' "$1"
}
end_step() {
  [ -n "$step_name" ] || return 0
  local seconds=$(($(date +%s) - step_start)) cpu
  children_cpu
  cpu=$((cpu_now - step_cpu))
  step_times+=$(printf '%6d s %6d s  %s' "$seconds" "$cpu" "$step_name")$'\n'
  echo "== $step_name: done in $seconds s ($cpu s of CPU)"
  step_name=""
}
step() {
  step_name=$1
  shift
  step_start=$(date +%s)
  children_cpu
  step_cpu=$cpu_now
  echo "== [$(date -u +%H:%M:%S)] $step_name"
  "$@" </dev/null
  end_step
}

# Whether the background (or the session of the given process id) still runs. Not this shell's
# child, it is reaped by whoever adopted it; one that ended but was not reaped yet counts as ended.
background_running() {
  local state
  state=$(cut -d ' ' -f 3 "/proc/${1:-$background}/stat" 2>/dev/null) || return 1
  [ -n "$state" ] && [ "$state" != Z ]
}

# The step table, also when a step fails (it is the last in the table then); the background and
# clang-tidy are ended if they still run.
finish() {
  local status=$?
  if [ -n "$background" ] && background_running; then
    kill -- -"$background" 2>/dev/null || true
  fi
  if [ -n "$tidy" ] && background_running "$tidy"; then
    kill -- -"$tidy" 2>/dev/null || true
    kill -CONT -- -"$tidy" 2>/dev/null || true # a paused one ends once it runs again
  fi
  end_step
  echo "== step times: wall, CPU (load average $(cut -d ' ' -f 1-3 /proc/loadavg))"
  printf '%s' "$step_times"
  # The background's parts that were done, each with its own CPU seconds.
  local part before=0 after
  for part in packages windows-libraries windows-build web-libraries web-page; do
    [ -f "$background_state/cpu.$part" ] || break
    after=$(cpu_of "$background_state/cpu.$part")
    printf '%6s   %6d s  background: %s (at low priority)\n' "" "$((after - before))" "$part"
    before=$after
  done
  if [ -f "$tidy_state/cpu" ]; then
    printf '%6s   %6d s  clang-tidy (beside the steps, at the lowest priority)\n' \
      "" "$(cpu_of "$tidy_state/cpu")"
  fi
  printf '%6d s %6s    total (exit status %d)\n' "$(($(date +%s) - run_start))" "" "$status"
  rm -rf "$log" "$cpu_times" "$background_log" "$background_state" "$tidy_state"
}
trap finish EXIT

# In a session of its own, so that it can be ended as a whole; started from a subshell, so that
# it is not this shell's child and its CPU time is not counted in a step's (it records its own).
start_background() {
  (
    setsid tools/ci/background.sh "$background_state" </dev/null >"$background_log" 2>&1 &
    echo $! >"$background_state/pid"
  )
  background=$(cat "$background_state/pid")
}

# clang-tidy needs only compile commands of its own, so it can start beside every later step; in
# a session of its own as the background is.
start_tidy() {
  (
    setsid tools/ci/tidy-beside.sh "$tidy_state" </dev/null >/dev/null 2>&1 &
    echo $! >"$tidy_state/pid"
  )
  tidy=$(cat "$tidy_state/pid")
}

# Waits until the background has done <part> (or stopped), then runs the command. clang-tidy is
# paused meanwhile: the step needs the background's part, tidy's result only at the end.
after() {
  local part=$1 waited paused=""
  shift
  waited=$(date +%s)
  if [ ! -e "$background_state/$part" ] && [ -n "$tidy" ] && background_running "$tidy"; then
    kill -STOP -- -"$tidy" 2>/dev/null && paused=1
  fi
  while [ ! -e "$background_state/$part" ] && background_running; do
    sleep 2
  done
  if [ -n "$paused" ]; then
    kill -CONT -- -"$tidy" 2>/dev/null || true
  fi
  if [ -e "$background_state/$part" ]; then
    echo "== background: $part ready (waited $(($(date +%s) - waited)) s)"
  else
    echo "== background: $part failed; the step does it itself. Its log:"
    tail -n 40 "$background_log"
  fi
  "$@"
}

mark() {
  touch "$background_state/$1"
}

# ctest marks a skipped test (GTEST_SKIP included) "***Skipped" and lists it at the end.
suite() {
  "$@" 2>&1 | tee "$log"
  echo "== test summary"
  grep -E "tests passed|tests failed|Total Test time" "$log" || true
  if grep -E '\*\*\*Skipped|The following tests did not run' "$log"; then
    echo "== tests were skipped: install what they need (tools/setup-deps.sh test)" >&2
    return 1
  fi
}

tidy_result() {
  while [ ! -e "$tidy_state/status" ] && background_running "$tidy"; do
    sleep 2
  done
  cat "$tidy_state/log" 2>/dev/null || true
  if [ "$(cat "$tidy_state/status" 2>/dev/null)" != 0 ]; then
    echo "== clang-tidy failed (make tidy runs it alone)" >&2
    return 1
  fi
}
