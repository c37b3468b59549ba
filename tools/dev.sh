#!/usr/bin/env bash
# Build and run QVMP, or build and run every test.
#   tools/dev.sh run [program arguments]   build, then start the game
#   tools/dev.sh test                      build, then run all tests (with the
#                                          render-thread hand-over under
#                                          ThreadSanitizer, natively built)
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
    # ThreadSanitizer has no 32-bit runtime: the hand-over units are built
    # natively with fakes and run first.
    tsan="$build/tsan"
    if [ ! -f "$tsan/build.ninja" ]; then
      cmake -S "$top/tests/tsan" -B "$tsan" -G Ninja
    fi
    cmake --build "$tsan"
    "$tsan/qv_handover_tsan"
    cd "$build"
    exec xvfb-run -a -s "-screen 0 1280x1024x24" \
      ctest --output-on-failure -j "$(nproc)" --timeout 600
    ;;
  *)
    echo "usage: tools/dev.sh run|test" >&2
    exit 2
    ;;
esac
