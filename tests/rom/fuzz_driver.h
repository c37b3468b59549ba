// The seeded mutation driver of the loader fuzz suites (LoaderFuzz*): the
// seed and round switches, the damage drawn for binary files and for the
// text stores, the exact-size buffer a damaged file is loaded from and the
// switches that name or replay a round.
//
// The seed and the number of rounds come from QV_FUZZ_SEED and
// QV_FUZZ_ROUNDS (rounds per loader); the defaults are the short fixed run
// of the sanitizer stage. QV_FUZZ_TRACE names each round on standard error
// before it runs; QV_FUZZ_ONLY=n runs round n alone (the damage of the
// rounds before it is still drawn, so it is the same file) with its log
// lines shown.
//
// Notes kept with the driver:
// - Damaged files: each loader has a table of small hand-made damaged files, one per fault class
//   (`tests/model/test_modelfile_damage.cpp`, `tests/level/test_bg_damage.cpp`, and the header,
//   store and picture cases beside their loaders' tests). The builder's `damaged-files` variant
//   (`qv_testcart --variant damaged-files`) holds stage 57's bg file with an unknown command in
//   room 3's list and a body model whose root is its own parent; `DamagedFilesRun` runs it.
// - Loader fuzzing (suites `LoaderFuzz*`; the seeded mutation driver is `tests/rom/fuzz_driver.h`):
//   `tests/rom/test_loader_fuzz.cpp` damages the builder's model, bg, collision-tile and demo files,
//   `test_loader_fuzz_textures.cpp` the texture records (decoded from a buffer of exactly their size
//   into one of exactly the pool's room), the loaded image bank's records and table rows (through
//   `texLoad`) and texture-pack pictures on disk (own, group and named pictures), and
//   `test_loader_fuzz_stores.cpp` the player-data stores: the save image (two thirds re-sealed with
//   native or big-endian checksums, some longer than an image), `qvmp.ini` and the device file,
//   profiles, statistics, weapon sets and match files (text damage: odd numbers, "nan", cut and
//   repeated lines, over-long lines, zero and control bytes). Binary files sit in a buffer of
//   exactly their size; each store is loaded, read through the game's accessors and saved over.
//   `test_loader_fuzz_setup.cpp` damages every setup file the builder writes: each is converted as
//   the ROM layer converts it, loaded into its own stage in place of the stage's file, and its
//   guards' lists and moves are ticked for four level ticks.
//   `tests/overlay/test_overlay_fonts.cpp` (`LoaderFuzzFonts`) damages the system's DejaVuSans
//   (mostly in the table directory, the small tables, the metrics and glyph offsets and the
//   outlines of the characters the overlay builds), loads it as the overlay loads its fonts and
//   builds Dear ImGui's atlas from what was taken (headless, no GL).
//   `tests/audio/test_bnkf.cpp` holds `LoaderFuzzBanks` (the effects and instrument banks damaged
//   in blocks of exactly their size; whatever loads is played through the sound-effect player or a
//   sequence player) and `LoaderFuzzSequences` (damaged pieces played, then stopped: the player
//   must reach its stopped state within eight frames of the stop).
//   `tools/dev.sh test` runs them in the sanitizer stage (their suites are listed in
//   `tests/sanitized_suites.txt`) with the fixed seed and round counts (a sanitizer report, a
//   signal or the time-out fails the stage). A longer run with another seed, by hand:
//
//       QV_FUZZ_SEED=1234 QV_FUZZ_ROUNDS=5000 QV_FUZZ_TRACE=1 QEMU_RESERVED_VA=0xc0000000
//         ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
//         build-asan/tests/qv_tests --gtest_filter='LoaderFuzzModels.*'
//
//   (one command line: the environment, then the program)
//
//   (one suite per process under the emulator: `LoaderFuzzModels`, `LoaderFuzzBg`,
//   `LoaderFuzzStan`, `LoaderFuzzDemos`, `LoaderFuzzSetup`, `LoaderFuzzTextures`,
//   `LoaderFuzzSaves`, `LoaderFuzzFonts`, `LoaderFuzzBanks`, `LoaderFuzzSequences`). `QV_FUZZ_ROUNDS`
//   is the number of rounds per loader, `QV_FUZZ_TRACE` names each round on standard error, and
//   `QV_FUZZ_ONLY=n` replays round n of a seed alone with its log lines shown. Under the emulator
//   set `QEMU_RESERVED_VA=0xc0000000` as `tools/dev.sh` does: without it the emulator's mappings
//   climb past 3 GB after many large allocations, outside what the 32-bit sanitizer runtime
//   shadows, and the run stops with "CHECK failed: asan_poisoning.cpp" and an unknown-crash
//   report, then hangs. For thousands of rounds add `quarantine_size_mb=0` to `ASAN_OPTIONS`
//   too: under the emulator the stores suite otherwise stops after about a thousand rounds with
//   "CHECK failed: asan_mapping.h" while the runtime recycles a large freed block (the round
//   itself replays clean). A run longer than the per-test watchdog's limit (nine minutes under
//   the emulator) also needs `QVTEST_WATCHDOG_SEC=0`. Replay any report with `QV_FUZZ_ONLY`
//   before taking it for a fault.
#pragma once

#include <gtest/gtest.h>

#include "rom/damage_rng.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace fuzz {

using Bytes = std::vector<uint8_t>;
using Rng = DamageRng;

#define FUZZ_DEFAULT_SEED 0x5EEDu

inline uint32_t seed(void) {
    const char *s = getenv("QV_FUZZ_SEED");
    return s && *s ? (uint32_t)strtoul(s, nullptr, 0) : FUZZ_DEFAULT_SEED;
}

inline int rounds(int fallback) {
    const char *s = getenv("QV_FUZZ_ROUNDS");
    const long n = s && *s ? strtol(s, nullptr, 0) : 0;
    return n > 0 ? (int)n : fallback;
}

inline void putBe32(uint8_t *p, uint32_t v) {
    p[0] = (uint8_t)(v >> 24);
    p[1] = (uint8_t)(v >> 16);
    p[2] = (uint8_t)(v >> 8);
    p[3] = (uint8_t)v;
}

// One to eight changes: bit flips, a truncation, and 32- or 16-bit fields
// set to 0, -1, the largest or smallest signed value, a huge random value,
// or an offset into (or just past) the file in the segment forms the files
// use (segment 5 for models, 0x0F for bg files).
inline void mutate(Bytes &b, Rng &r) {
    const int changes = 1 + (int)r.below(8);
    for (int i = 0; i < changes && !b.empty(); i++) {
        const uint32_t n = (uint32_t)b.size();
        const uint32_t at = r.below(n), word = at & ~3u, half = at & ~1u;
        switch (r.below(8)) {
        case 0:
        case 1: b[at] ^= (uint8_t)(1u << r.below(8)); break;
        case 2:
            if (r.below(4) == 0) b.resize(r.below(n + 1));
            break;
        case 3:
        case 4: {
            static const uint32_t kWords[] = {0u, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x00010000u, 0xFFFF8000u};
            if (word + 4 <= n) putBe32(&b[word], kWords[r.below(6)]);
            break;
        }
        case 5:
            if (word + 4 <= n) putBe32(&b[word], (r.below(2) ? 0x05000000u : 0x0F000000u) | r.below(n + 64));
            break;
        case 6:
            if (word + 4 <= n) putBe32(&b[word], r.next());
            break;
        default: {
            static const uint16_t kHalves[] = {0, 0xFFFF, 0x7FFF, 0x8000};
            if (half + 2 <= n) {
                const uint16_t v = kHalves[r.below(4)];
                b[half] = (uint8_t)(v >> 8);
                b[half + 1] = (uint8_t)v;
            }
            break;
        }
        }
    }
}

// The damage a text store meets when a player edits it by hand or a disk
// cuts it short: one to six changes among bit flips, a truncation, a number
// replaced by an odd one (huge, negative, "nan", "inf", empty), a line end
// removed or doubled, a line repeated many times, an over-long line, a
// control, NUL or 0xFF byte, and an '=' removed or added.
inline void mutateText(std::string &t, Rng &r) {
    static const char *const kNumbers[] = {"0",   "-1",   "2147483647", "-2147483648", "4294967296",
                                           "99999999999999999999", "nan", "inf", "-inf", "1e999", "", "0x7FFFFFFF"};
    static const char kBytes[] = {'\0', '\x01', '\x1b', '\x7f', '\xff', '\r', '=', '[', ']', ';', '"', '\t'};
    const int changes = 1 + (int)r.below(6);
    for (int i = 0; i < changes; i++) {
        const size_t n = t.size();
        const size_t at = n ? r.below((uint32_t)n) : 0;
        switch (r.below(9)) {
        case 0:
            if (n) t[at] = (char)(t[at] ^ (char)(1u << r.below(8)));
            break;
        case 1:
            if (r.below(3) == 0) t.resize(r.below((uint32_t)n + 1));
            break;
        case 2: {
            // The number that starts at or after the chosen byte.
            size_t d = t.find_first_of("-0123456789", at);
            if (d == std::string::npos) break;
            size_t e = t.find_first_not_of("-0123456789.", d);
            if (e == std::string::npos) e = t.size();
            t.replace(d, e - d, kNumbers[r.below(sizeof kNumbers / sizeof kNumbers[0])]);
            break;
        }
        case 3: {
            const size_t nl = t.find('\n', at);
            if (nl != std::string::npos) {
                if (r.below(2)) t.erase(nl, 1);
                else t.insert(nl, "\n");
            }
            break;
        }
        case 4: {
            // The line holding the chosen byte, repeated up to 300 times (and
            // 16 KB: large blocks exhaust the sanitizer's address space under
            // the emulator long before a run ends).
            const size_t from = at ? t.rfind('\n', at - 1) + 1 : 0;
            size_t to = t.find('\n', at);
            to = to == std::string::npos ? t.size() : to + 1;
            const std::string line = t.substr(from, to - from);
            const uint32_t times = 1 + r.below(300);
            std::string many;
            for (uint32_t k = 0; k < times && many.size() < 16 * 1024; k++) many += line;
            t.insert(to, many);
            break;
        }
        case 5: {
            // An over-long line, with or without a key in front.
            std::string line(64 + r.below(4096), (char)('A' + r.below(26)));
            if (r.below(2)) line.replace(0, 6, "slot1=");
            t.insert(at, line + "\n");
            break;
        }
        case 6: t.insert(at, 1, kBytes[r.below(sizeof kBytes)]); break;
        case 7: {
            const size_t eq = t.find('=', at);
            if (eq != std::string::npos) t.erase(eq, 1);
            break;
        }
        default:
            if (n) t[at] = (char)r.next();
            break;
        }
    }
}

// The damaged bytes in a heap block of exactly their size, so a read past
// the end is an error the sanitizer sees.
struct Exact {
    uint8_t *p;
    uint32_t n;
    explicit Exact(const Bytes &b) : p((uint8_t *)malloc(b.empty() ? 1 : b.size())), n((uint32_t)b.size()) {
        if (!b.empty()) memcpy(p, b.data(), b.size());
    }
    ~Exact() { free(p); }
    Exact(const Exact &) = delete;
    Exact &operator=(const Exact &) = delete;
};

inline void trace(const char *loader, int round) {
    static int on = -1;
    if (on < 0) on = getenv("QV_FUZZ_TRACE") != nullptr;
    if (on) fprintf(stderr, "fuzz %s round %d\n", loader, round);
}

inline int only(void) {
    const char *s = getenv("QV_FUZZ_ONLY");
    return s && *s ? (int)strtol(s, nullptr, 0) : -1;
}
inline bool skip(int round) { return only() >= 0 && round != only(); }

// The log lines of a round are dropped unless the round is replayed alone.
inline void quiet(void) {
    if (only() >= 0) return;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
}
inline void loud(void) {
    if (only() >= 0) return;
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
}

} // namespace fuzz
