#!/usr/bin/env bash
# Build and run QVMP, or build and run every test.
#   tools/dev.sh run [program arguments]   build, then start the game
#   tools/dev.sh test                      build, then run all tests (each in its
#                                          own process, then all in one, shuffled)
# Set-up (packages, 32-bit support) is done first and is quick when in place.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build="${QV_BUILD:-$top/build}"
cmd="${1:-run}"
shift || true

bash "$top/tools/install-deps.sh"

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$top" -B "$build" -G Ninja
fi
cmake --build "$build"

case "$cmd" in
  run)
    args=("$@")
    # Without an image named by the player, start on the project's own test cartridge.
    if [ ${#args[@]} -eq 0 ] && [ -z "${QV_ROM:-}" ] && [ -f "$build/testcart.z64" ]; then
      args=("$build/testcart.z64")
    fi
    exec "$build/QVMP" "${args[@]}"
    ;;
  test)
    cd "$build"
    xvfb-run -a -s "-screen 0 1280x1024x24" \
      ctest --output-on-failure -j "$(nproc)" --timeout 600
    # Then every test again in one process, in a shuffled order: a test that
    # leaves state behind for the next one fails here, not in the separate
    # processes above. A few minutes on two cores; the seed replays a failure.
    seed=$((RANDOM % 99999 + 1))
    echo "one-process run, shuffled with --gtest_random_seed=$seed"
    exec xvfb-run -a -s "-screen 0 1280x1024x24" \
      timeout 1200 tests/qv_tests --gtest_shuffle --gtest_random_seed="$seed" --gtest_brief=1
    ;;
  *)
    echo "usage: tools/dev.sh run|test" >&2
    exit 2
    ;;
esac
