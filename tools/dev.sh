#!/usr/bin/env bash
# Build and run QVMP, or build and run every test.
#   tools/dev.sh run [program arguments]   build, then start the game
#   tools/dev.sh test                      build, check the maths' determinism,
#                                          then run all tests
# Set-up (packages, 32-bit support) is done first and is quick when in place.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build="${QV_BUILD:-$top/build}"
cmd="${1:-run}"
shift || true

bash "$top/tools/install-deps.sh"

# Under qemu's user-mode emulator, llvmpipe's generated SSE code crashes in
# glGenerateMipmap in this non-PIE image; a real machine keeps the fast path.
bf_i386=/proc/sys/fs/binfmt_misc/qemu-i386
if [ -r "$bf_i386" ] && [ "$(head -n 1 "$bf_i386")" = enabled ]; then
  export GALLIUM_NOSSE=1
fi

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
    # Determinism: the maths built as Debug and as Release must print the
    # same bit patterns (a contraction, x87 or fast-math leak shows here).
    for type in Debug Release; do
      dir="$build/detcheck-$type"
      if [ ! -f "$dir/build.ninja" ]; then
        cmake -S "$top/tools/detcheck" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" >/dev/null
      fi
      cmake --build "$dir" >/dev/null
      "$dir/qv_detcheck" >"$dir/values.txt"
    done
    if ! cmp -s "$build/detcheck-Debug/values.txt" "$build/detcheck-Release/values.txt"; then
      echo "determinism check failed: Debug and Release maths differ" >&2
      cmp "$build/detcheck-Debug/values.txt" "$build/detcheck-Release/values.txt" >&2 || true
      exit 1
    fi
    cd "$build"
    exec xvfb-run -a -s "-screen 0 1280x1024x24" \
      ctest --output-on-failure -j "$(nproc)" --timeout 600
    ;;
  *)
    echo "usage: tools/dev.sh run|test" >&2
    exit 2
    ;;
esac
