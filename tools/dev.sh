#!/usr/bin/env bash
# Build and run QVMP, or build and run every test.
#   tools/dev.sh run [program arguments]   build, then start the game
#   tools/dev.sh test                      build, check the maths' determinism, run the
#                                          suites of tests/sanitized_suites.txt under the
#                                          sanitizers and the render-thread hand-over
#                                          under ThreadSanitizer (natively built), all
#                                          tests but the end-to-end scenarios shuffled in
#                                          four processes, each a share (QV_TEST_SHARDS=n:
#                                          n processes), then every test in its own process
# Set-up (packages, 32-bit support) is done first and is quick when in place.
# The test command prints a line per phase with its duration, and at the end
# the phases, the slowest tests and the end-to-end runs' share of the time.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build="${QV_BUILD:-$top/build}"
cmd="${1:-run}"
shift || true
jobs=$(nproc)
screen="-screen 0 1280x1024x24"

# --- Phases and their times ----------------------------------------------------------

phase_names=()
phase_secs=()
phase_name=""
phase_start=0

phase_line() { printf '== phase %-26s %5d s  (%d:%02d)%s\n' "$1" "$2" $(($2 / 60)) $(($2 % 60)) "${3:-}"; }

# Runs one phase: its name, then the command. A failing command ends the
# script (set -e); the exit trap then names the phase that failed.
phase() {
  phase_name=$1
  shift
  phase_start=$SECONDS
  "$@"
  local secs=$((SECONDS - phase_start))
  phase_line "$phase_name" "$secs"
  phase_names+=("$phase_name")
  phase_secs+=("$secs")
  phase_name=""
}

# The end-to-end runs' X servers, shared by the test processes in turn (one
# per slot, see tests/e2e/e2e_util.cpp). Each stops itself half a minute
# after its last test; at the end of the command the free ones stop at once.
xpool="$build/xpool"
stop_xpool() {
  local rec lock pid start display
  for rec in "$xpool"/slot*.x; do
    [ -f "$rec" ] || continue
    lock="${rec%.x}.lock"
    read -r pid start display <"$rec" || continue
    case "$pid" in '' | *[!0-9]*) continue ;; esac
    # Only a slot no test holds, and only the process the record names.
    if [ "$(awk '{ print $22 }' "/proc/$pid/stat" 2>/dev/null)" = "$start" ]; then
      flock -n "$lock" sh -c 'rm -f "$1"; kill "$2"' sh "$rec" "$pid" || true
    fi
  done
}

on_exit() {
  local rc=$?
  if [ -n "$phase_name" ]; then
    phase_line "$phase_name" $((SECONDS - phase_start)) "  FAILED (exit $rc)"
  fi
  [ "$cmd" != test ] || stop_xpool
}
trap on_exit EXIT

install_step() { bash "$top/tools/install-deps.sh"; }
install_step_timed() {
  if [ "$cmd" = test ]; then phase install install_step; else install_step; fi
}
install_step_timed

# Under qemu's user-mode emulator, llvmpipe's generated SSE4 code crashes (in
# glGenerateMipmap and on the first frame of a stage); its scalar code runs
# but draws a stage frame five times slower than SSE2 code. Cap it at SSE2;
# a real machine keeps the driver's own choice.
bf_i386=/proc/sys/fs/binfmt_misc/qemu-i386
emulated=0
if [ -r "$bf_i386" ] && [ "$(head -n 1 "$bf_i386")" = enabled ]; then
  if [ -z "${GALLIUM_NOSSE:-}" ] && [ -z "${GALLIUM_OVERRIDE_CPU_CAPS:-}" ]; then
    export GALLIUM_OVERRIDE_CPU_CAPS=sse2
  fi
  emulated=1
fi

build_main() {
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$top" -B "$build" -G Ninja
  fi
  cmake --build "$build"
}

# --- Determinism -------------------------------------------------------------------------

# The maths built as Debug and as Release must print the same bit patterns (a
# contraction, x87 or fast-math leak shows here). The two builds are small
# and run side by side.
determinism() {
  local type pids=()
  for type in Debug Release; do
    (
      dir="$build/detcheck-$type"
      if [ ! -f "$dir/build.ninja" ]; then
        cmake -S "$top/tools/detcheck" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" >/dev/null
      fi
      cmake --build "$dir" >/dev/null
      "$dir/qv_detcheck" >"$dir/values.txt"
    ) &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid"; done
  if ! cmp -s "$build/detcheck-Debug/values.txt" "$build/detcheck-Release/values.txt"; then
    echo "determinism check failed: Debug and Release maths differ" >&2
    cmp "$build/detcheck-Debug/values.txt" "$build/detcheck-Release/values.txt" >&2 || true
    return 1
  fi
}

# --- Sanitizers --------------------------------------------------------------------------

# The suites of tests/sanitized_suites.txt again under the address and
# undefined-behaviour sanitizers, in a build of their own that compiles only
# the test sources defining them. Every suite runs in a process of its own,
# as many at once as there are cores.
#
# The sanitizer runtime of a 32-bit program takes the top gigabyte for the
# kernel's and checks every address it shadows against that; the emulator
# hands out mappings upwards from 1 GB and, after enough large allocations
# come and go, past 3 GB, where the runtime's own check fails and the
# process hangs. QEMU_RESERVED_VA keeps the emulated address space to the
# 3 GB the runtime shadows (a native run ignores it).
asan="${QV_ASAN_BUILD:-$top/build-asan}"

sanitizer_build() {
  if [ ! -f "$asan/build.ninja" ]; then
    # Unoptimised: the product's sources compile in half the time they take at
    # -O1, and the sanitized suites, light work, run about as fast (measured on
    # two cores: the build some 2.5 minutes shorter, the suites 10 s longer).
    # The checks lose nothing: no access is optimised away.
    cmake -S "$top" -B "$asan" -G Ninja -DQV_SANITIZE=ON -DQV_BUILD_BENCH=OFF \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O0 -g -DNDEBUG" \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O0 -g -DNDEBUG"
  fi
  cmake --build "$asan" --target qv_tests
}

sanitized_suites_list() { grep -E '^[A-Za-z_][A-Za-z0-9_]*$' "$top/tests/sanitized_suites.txt"; }

# One suite under the sanitizers (run by xargs in a shell of its own).
# Reports go to files of their own: a test that captures standard error
# would swallow them. A report, a signal or the time-out fails the suite:
# the loader fuzzing suites (LoaderFuzz*, fixed seed and round counts) rely
# on that; longer fuzz runs by hand are in tests/rom/fuzz_driver.h.
sanitized_suite() {
  local suite=$1 out="$asan/sanitized/$1"
  rm -f "$out".*
  if QEMU_RESERVED_VA=0xc0000000 ASAN_OPTIONS=detect_leaks=0:log_path="$out.report" \
      UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:log_path="$out.report" \
      timeout 600 "$asan/tests/qv_tests" --gtest_filter="$suite.*" --gtest_brief=1 >"$out.log" 2>&1 </dev/null &&
      ! grep -q '^\[==========\] 0 tests' "$out.log" && ! compgen -G "$out.report.*" >/dev/null; then
    echo "sanitized suite $suite passed" >"$out.ok"
  else
    {
      echo "sanitized suite $suite failed:"
      grep -q '^\[==========\] 0 tests' "$out.log" && echo "(no test of suite $suite is in the sanitized program)"
      tail -n 40 "$out.log"
      cat "$out".report.* 2>/dev/null | head -n 60 || true
    } >"$out.failed"
  fi
}

sanitized_suites() {
  mkdir -p "$asan/sanitized"
  rm -f "$asan"/sanitized/*
  export asan
  export -f sanitized_suite
  sanitized_suites_list | xargs -P "$jobs" -I{} bash -c 'sanitized_suite "$@"' _ {}
  local passed failed
  passed=$(find "$asan/sanitized" -name '*.ok' | wc -l)
  failed=$(find "$asan/sanitized" -name '*.failed' | wc -l)
  cat "$asan"/sanitized/*.failed 2>/dev/null || true
  echo "sanitizers: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

# The sanitizer phase: every step that runs a sanitized program.
sanitizer_checks() {
  sanitized_suites
}

# ThreadSanitizer has no 32-bit runtime: the hand-over units and the
# overlay's kit lists and event queue are built natively with fakes.
thread_sanitizer() {
  local tsan="$build/tsan"
  if [ ! -f "$tsan/build.ninja" ]; then
    cmake -S "$top/tests/tsan" -B "$tsan" -G Ninja
  fi
  cmake --build "$tsan"
  "$tsan/qv_handover_tsan"
  "$tsan/qv_overlay_tsan"
}

# --- The test program ----------------------------------------------------------------------

# The end-to-end scenario suites: the suites the tests of tests/e2e define.
e2e_suites() { grep -ohE '^TEST(_F|_P)?\([A-Za-z0-9_]+' "$top"/tests/e2e/*.cpp | sed 's/.*(//' | sort -u; }
# The video path's scene runs (tests/gfx, through e2e/e2e_scene.h): they too
# only start programs, the scene runner and its writer.
scene_suites() {
  grep -l '"e2e/e2e_scene.h"' "$top"/tests/gfx/*.cpp | xargs grep -ohE '^TEST(_F|_P)?\([A-Za-z0-9_]+' |
    sed 's/.*(//' | sort -u
}

# Every test in a shuffled process with the others of its share: a test that
# leaves state behind for the next one fails here, not in the separate
# processes below. The tests are dealt over four processes (gtest's shards,
# QV_TEST_SHARDS=n for another count) that run side by side, each shuffled
# with the same fixed seed: the same four orders on every machine, whatever
# its cores, so a failure replays anywhere; change the seed or the count to
# shake out more. Runs inside the X server.
#
# The end-to-end scenario runs and the scene runs are left out here: each
# starts a program in a process of its own and leaves nothing behind in the
# test process, so a second run of them would check nothing the per-process
# run does not. They are some two fifths of the test time.
#
# A test that never ends is named by the test program's watchdog (see
# tests/test_watchdog.h): four minutes for one test, nine under the emulator,
# a little less than the ten ctest gives each test in the per-process run.
# Each shard is limited to thirty minutes: the four shards together take
# about four minutes under the emulator on two cores of a loaded machine
# (load about 13). A hang is named by the watchdog long before that, and a
# slow machine's cold build and sanitizer phases leave CI's ninety minutes
# room for it. A shard's
# window layer may have taken SIGTERM for a quit request: the limit kills it
# half a minute later.
one_process_shards() {
  local n=$1 seed=$2 filter=${3:-*} i rc failed=0 pids=()
  for ((i = 0; i < n; i++)); do
    GTEST_TOTAL_SHARDS=$n GTEST_SHARD_INDEX=$i timeout -k 30 1800 \
      tests/qv_tests --gtest_shuffle --gtest_random_seed="$seed" --gtest_brief=1 --gtest_filter="$filter" \
      >"one-process.$i.log" 2>&1 </dev/null &
    pids+=($!)
  done
  for ((i = 0; i < n; i++)); do
    rc=0
    wait "${pids[$i]}" || rc=$?
    if [ "$rc" -ne 0 ]; then
      failed=1
      echo "one-process run: shard $((i + 1)) of $n failed (replay: GTEST_TOTAL_SHARDS=$n GTEST_SHARD_INDEX=$i" \
        "tests/qv_tests --gtest_shuffle --gtest_random_seed=$seed --gtest_filter='$filter'):"
      [ "$rc" -ne 124 ] && [ "$rc" -ne 137 ] || echo "(the shard ran past its limit of thirty minutes)"
      tail -n 30 "one-process.$i.log"
      # The watchdog's report whole: the test, its threads' stacks, its children.
      sed -n '/^\[ WATCHDOG \] .* child processes follow/,/, ended by the watchdog)$/p' "one-process.$i.log" | head -n 200
    fi
  done
  grep -h '^\[==========\]' one-process.*.log || true
  # Brief output prints a failure where it happens, far above the tail: end
  # with each failed test's last lines so a cut log still names the cause.
  if [ "$failed" -ne 0 ]; then
    echo "one-process run: failed tests, each with the lines before its verdict:"
    awk '/^\[  FAILED  \] [^ ]+ \(/ { n = NR - 25 < 1 ? 1 : NR - 25; for (j = n; j < NR; j++) if (j in buf) print buf[j]; print; print "--"; shown++ }
      { buf[NR] = $0; delete buf[NR - 26] }
      shown >= 6 { exit }' one-process.*.log
  fi
  return "$failed"
}

one_process() {
  local seed=7 shards="${QV_TEST_SHARDS:-4}" filter
  # Both spellings of a suite: plain and with an instantiation's prefix.
  filter="-$({ e2e_suites; scene_suites; } | sed 's/.*/&.*:*\/&.*/' | paste -sd:)"
  echo "one-process run: $shards shuffled process(es), --gtest_random_seed=$seed, the end-to-end scenarios and scene runs left out"
  (cd "$build" && rm -f one-process.*.log &&
    xvfb-run -a -s "$screen" bash -c "$(declare -f one_process_shards); one_process_shards $shards $seed '$filter'")
}

# Every test in its own process. The log keeps each test's time for the
# summary; the end-to-end runs note themselves in the ledger.
per_process() {
  rm -f "$build/e2e-ledger.txt"
  local rc=0
  (cd "$build" && QVTEST_E2E_LEDGER="$build/e2e-ledger.txt" \
    xvfb-run -a -s "$screen" ctest --output-on-failure -j "$jobs" --timeout 600 2>&1 | tee "$build/ctest.log"
    exit "${PIPESTATUS[0]}") || rc=$?
  [ "$rc" -eq 0 ] || per_process_failures
  return "$rc"
}

# The failed tests' own failure lines, again at the end where a log's tail
# shows them (ctest printed each test's whole output in the middle of the
# run); a few lines of each, as the outputs can be long.
per_process_failures() {
  echo "per-process run: failed tests, each with its first failure lines:"
  awk '/ Test +#[0-9]+: / { name = ""; if ($0 ~ /\*\*\*(Failed|Exception|Timeout)/) { name = $0; sub(/^.*Test +#[0-9]+: /, "", name); sub(/ .*$/, "", name); print "-- " name } next }
    name == "" { next }
    /: Failure$/ { left = 7 }
    left > 0 { print "   " substr($0, 1, 300); left--; if (++shown >= 80) exit }' "$build/ctest.log"
}

# The phases, the slowest tests, and the end-to-end runs' share of the
# per-process run's test time (the budget is a third).
summary() {
  local i total=0
  echo
  echo "== phases"
  for i in "${!phase_names[@]}"; do
    phase_line "${phase_names[$i]}" "${phase_secs[$i]}"
    total=$((total + phase_secs[i]))
  done
  phase_line total "$total"
  local times="$build/test-times.txt"
  # A parameterised test's line has its parameter after the name
  # ("Name  # GetParam() = ..."): the name is the first word.
  sed -nE 's/^.*Test +#[0-9]+: ([^ ]+) .* ([0-9]+\.[0-9]+) sec$/\2\t\1/p' "$build/ctest.log" | sort -rn >"$times"
  echo
  echo "== slowest tests (seconds, each in its own process)"
  head -n 15 "$times" | awk -F'\t' '{ printf "%8.1f  %s\n", $1, $2 }'
  if [ -s "$build/e2e-ledger.txt" ]; then
    echo
    # The budget is the end-to-end set's: the scenario runs of tests/e2e
    # (the suites defined there), the program on the test cartridge, each of
    # which states its frame count. The other folders' tests that start a
    # program (the video path's scene runs, and the cartridge search, the
    # watchdog and the start-up for a moment) are shown beside it.
    e2e_suites >"$build/e2e-suites.txt"
    awk -F'\t' 'function suite(name) { sub(/^[^.\/]*\//, "", name); sub(/\..*/, "", name); return name }
      FNR == 1 { file++ }
      file == 1 { scenario[$1] = 1; next }
      file == 2 { e2e[$1] = 1; if (suite($1) in scenario) sruns++; else oruns++; next }
      { all += $1; if ($2 in e2e) { if (suite($2) in scenario) { ssum += $1; sn++ } else { osum += $1; on++ } } }
      END {
        sshare = all > 0 ? 100 * ssum / all : 0
        share = all > 0 ? 100 * (ssum + osum) / all : 0
        printf "== end-to-end: the scenario runs of tests/e2e: %d tests (%d program runs), %.0f s of %.0f s test time (%.1f%%; budget a third, 33.3%%)\n",
          sn, sruns, ssum, all, sshare
        printf "   with the other tests that start a program: %d tests (%d runs), %.0f s; together %.0f%%\n", on, oruns, osum, share
      }' "$build/e2e-suites.txt" "$build/e2e-ledger.txt" "$times"
    echo "   (each run with its frame count: $build/e2e-ledger.txt)"
  fi
}

case "$cmd" in
  run)
    build_main
    args=("$@")
    # Without an image named by the player, start on the project's own test cartridge.
    if [ ${#args[@]} -eq 0 ] && [ -z "${QV_ROM:-}" ] && [ -f "$build/testcart.z64" ]; then
      args=("$build/testcart.z64")
    fi
    # Under the emulator llvmpipe can hold one frame for seconds while it
    # compiles a shader; the stall watchdog's two seconds would end the run.
    # The same longer period as the end-to-end tests; a player's own machine
    # keeps the watchdog's own.
    if [ "$emulated" = 1 ] && [ -z "${QV_STALL_PERIOD_MS:-}" ]; then
      export QV_STALL_PERIOD_MS=60000
    fi
    exec "$build/QVMP" "${args[@]}"
    ;;
  test)
    export QVTEST_XPOOL="$xpool"
    phase build build_main
    phase determinism determinism
    phase "sanitizer build" sanitizer_build
    phase "sanitizer suites" sanitizer_checks
    phase "thread-sanitizer harness" thread_sanitizer
    phase "one-process run" one_process
    phase "per-process run" per_process
    summary
    ;;
  *)
    echo "usage: tools/dev.sh run|test" >&2
    exit 2
    ;;
esac
