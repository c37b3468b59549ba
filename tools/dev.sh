#!/usr/bin/env bash
# Build and run QVMP, or build and run every test.
#   tools/dev.sh run [program arguments]   build, then start the game
#   tools/dev.sh test                      build, check the maths' determinism, run the
#                                          loader, converter, save, collision-tile,
#                                          combiner and triangle tests under the
#                                          sanitizers and the render-thread hand-over
#                                          under ThreadSanitizer (natively built), all
#                                          tests in one shuffled process, then every
#                                          test in its own process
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

# The loaders, converters, texture decoders and packs, saves, collision tiles,
# rooms, the combiner, the triangle stage and the shader texts again under the address
# and undefined-behaviour sanitizers, in a build of their own (the sanitizer
# runtime stops inside the graphics driver's start-up under the emulator, so
# the suites that open a window stay out). Under the emulator
# the sanitizer runtime runs short of address space after a few hundred large
# allocations, so every suite runs in a short process of its own.
sanitized_tests() {
  local asan="${QV_ASAN_BUILD:-$top/build-asan}"
  if [ ! -f "$asan/build.ninja" ]; then
    cmake -S "$top" -B "$asan" -G Ninja -DQV_SANITIZE=ON -DQV_BUILD_BENCH=OFF
  fi
  cmake --build "$asan" --target qv_tests
  local suites=(RomdataCheck RomdataTables FileLoad RomdataSegments RomdataAnimation RomHostile RomInflate Rzip Rle
                RomfileModelConvert RomfileBgConvert RomfileSetupConvert RomfileStanConvert
                Eeprom EepromChecksum Savefile AtomicFile ShaderGenText Combiner Triangle
                StanTest StanPackTest StanWalk StanWalkTest StanMath StageCollisionTiles BgHitTest BgTest BgDrawTest
                TextureLoad TextureHazard TexSelect TexGdl TexPackBmp TexPack TexConvert TexMemory TexCacheFill
                ModelFile ModelInstance Anim Ramrom ModelFileDamage BgDamage)
  # Reports go to files of their own: a test that captures standard error
  # would swallow them.
  local passed=0 failed=0 log="$asan/sanitized.log" report="$asan/sanitizer-report"
  for suite in "${suites[@]}"; do
    rm -f "$report".*
    if ASAN_OPTIONS=detect_leaks=0:log_path="$report" \
        UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:log_path="$report" \
        "$asan/tests/qv_tests" --gtest_filter="$suite.*" --gtest_brief=1 >"$log" 2>&1 </dev/null; then
      passed=$((passed + 1))
    else
      failed=$((failed + 1))
      echo "sanitized suite $suite failed:"
      tail -n 40 "$log"
      cat "$report".* 2>/dev/null | head -n 60 || true
    fi
  done
  echo "sanitizers: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

# Loader fuzzing under the sanitizers: the fixed seed and round counts of
# tests/rom/test_loader_fuzz.cpp, one loader per process; a sanitizer report,
# a signal or the time-out fails the stage. Longer runs: docs/ARCHITECTURE.md.
loader_fuzz() {
  local asan="${QV_ASAN_BUILD:-$top/build-asan}" report="$asan/fuzz-report" failed=0
  for suite in LoaderFuzzModels LoaderFuzzBg LoaderFuzzStan LoaderFuzzDemos; do
    rm -f "$report".*
    if ! ASAN_OPTIONS=detect_leaks=0:log_path="$report" \
        UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:log_path="$report" \
        timeout 300 "$asan/tests/qv_tests" --gtest_filter="$suite.*" --gtest_brief=1 >"$asan/fuzz.log" 2>&1 </dev/null ||
        compgen -G "$report.*" >/dev/null; then
      failed=1
      echo "loader fuzz $suite failed:"
      tail -n 40 "$asan/fuzz.log"
      cat "$report".* 2>/dev/null | head -n 60 || true
    fi
  done
  echo "loader fuzz: $([ "$failed" -eq 0 ] && echo passed || echo failed)"
  [ "$failed" -eq 0 ]
}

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
    sanitized_tests
    loader_fuzz
    # ThreadSanitizer has no 32-bit runtime: the hand-over units are built
    # natively with fakes and run first.
    tsan="$build/tsan"
    if [ ! -f "$tsan/build.ninja" ]; then
      cmake -S "$top/tests/tsan" -B "$tsan" -G Ninja
    fi
    cmake --build "$tsan"
    "$tsan/qv_handover_tsan"
    cd "$build"
    # Every test in one process, in a shuffled order: a test that leaves state
    # behind for the next one fails here, not in the separate processes below.
    # The seed is fixed so a run can be replayed; change it to shake out more.
    seed=7
    echo "one-process run, shuffled with --gtest_random_seed=$seed"
    xvfb-run -a -s "-screen 0 1280x1024x24" \
      timeout 1200 tests/qv_tests --gtest_shuffle --gtest_random_seed="$seed" --gtest_brief=1
    exec xvfb-run -a -s "-screen 0 1280x1024x24" \
      ctest --output-on-failure -j "$(nproc)" --timeout 600
    ;;
  *)
    echo "usage: tools/dev.sh run|test" >&2
    exit 2
    ;;
esac
