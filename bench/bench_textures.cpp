// Texture import against a device that does nothing: a cache hit (a bound
// texture rebound) against a miss that converts and uploads, the conversion
// against a memcpy of the bytes it writes, and eviction with 1,100 distinct
// textures cycling through the 1,024-entry cache.
#include <benchmark/benchmark.h>

#include "../tests/gfx/null_device.h"
#include "bench_paired.h"
#include "gfx/gfx_dl.h"
#include "gfx/gfx_pc.h"
#include "gfx/gfx_state.h"
#include "gfx/gfx_tex.h"

#include <string.h>

#include <vector>

namespace bench_textures {

namespace {

GfxRenderingAPI sApi = null_device::api();

struct Image {
    uint32_t fmt, siz, side, lut;
    std::vector<uint8_t> bytes;
};

// A square image; CI8 comes with a 256-entry palette.
Image makeImage(uint32_t fmt, uint32_t siz, uint32_t side, uint8_t seed) {
    Image im{fmt, siz, side, fmt == 2 ? 0x8000u : 0u, {}};
    im.bytes.resize(((size_t)side * side << siz) >> 1);
    for (size_t i = 0; i < im.bytes.size(); i++)
        im.bytes[i] = (uint8_t)(i * 31u + seed);
    return im;
}

std::vector<uint16_t> sPalette(256);

void reset(void) {
    gfx_dl_reset_for_test();
    gfx_rapi = &sApi;
    for (int i = 0; i < 256; i++)
        sPalette[i] = (uint16_t)(i * 257u);
    rdp.texture_to_load.addr = (const uint8_t *)sPalette.data();
    rdp.texture_to_load.siz = 2;
    gfx_dp_set_tile(0, 0, 0, 256, 7, 0, 0, 0, 0, 0, 0, 0);
    gfx_dp_load_tlut(7, 0, 0, 255, 0);
}

// Loads an image into tile 0 as the game does: one 16-bit block at TMEM 0.
void load(const Image &im) {
    rdp.texture_to_load.addr = im.bytes.data();
    rdp.texture_to_load.siz = 2;
    rdp.texture_to_load.width = 0;
    gfx_dp_set_tile(0, 2, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0);
    gfx_dp_load_block(7, 0, 0, (uint32_t)im.bytes.size() / 2u - 1u, 0);
    uint32_t line = ((im.side << im.siz) >> 1) / 8u;
    gfx_dp_set_tile((uint8_t)im.fmt, (uint8_t)im.siz, line, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    TextureTile &t = rdp.texture_tile[0];
    t.lrs = t.lrt = (uint16_t)(4u * (im.side - 1u));
    t.width = t.height = (uint16_t)im.side;
    rdp.palette_fmt = im.lut;
}

void importInto(const Image &im) {
    load(im);
    import_texture(0, 0);
}

// Two images imported in turn: every import binds a cached texture.
void BM_HitAgainstMiss(benchmark::State &state, uint32_t fmt, uint32_t siz, uint32_t side) {
    reset();
    Image a = makeImage(fmt, siz, side, 1), b = makeImage(fmt, siz, side, 2);
    importInto(a);
    importInto(b);
    benchpair::run(
        state, "hit",
        [&] {
            for (int i = 0; i < 64; i++)
                importInto(i & 1 ? a : b);
        },
        "miss",
        [&] {
            for (int i = 0; i < 64; i++) {
                const Image &im = i & 1 ? a : b;
                gfx_texture_cache_delete_now(im.bytes.data());
                importInto(im);
            }
        });
}
BENCHMARK_CAPTURE(BM_HitAgainstMiss, ci8_32x32, 2, 1, 32);
BENCHMARK_CAPTURE(BM_HitAgainstMiss, rgba16_64x64, 0, 2, 64);

// The conversion alone against copying the bytes it writes.
void BM_ConvertAgainstMemcpy(benchmark::State &state, uint32_t fmt, uint32_t siz, uint32_t side) {
    reset();
    Image im = makeImage(fmt, siz, side, 3);
    load(im);
    bool composite = false;
    gfx_tex_resolve(0, &composite);
    size_t out = (size_t)side * side * 4u;
    std::vector<uint8_t> src(out, 7), dst(out);
    benchpair::run(
        state, "convert", [&] { gfx_tex_convert(0); }, "memcpy",
        [&] {
            memcpy(dst.data(), src.data(), out);
            benchmark::DoNotOptimize(dst.data());
        });
}
BENCHMARK_CAPTURE(BM_ConvertAgainstMemcpy, ci8_32x32, 2, 1, 32);
BENCHMARK_CAPTURE(BM_ConvertAgainstMemcpy, rgba16_64x64, 0, 2, 64);

// 1,100 distinct small textures cycling: past the cache's capacity every
// import misses and evicts. The reference cycles the last 1,000, which stay.
void BM_EvictionCycling(benchmark::State &state) {
    reset();
    std::vector<Image> images;
    for (uint32_t i = 0; i < 1100; i++)
        images.push_back(makeImage(4, 1, 8, (uint8_t)i));
    for (const Image &im : images)
        importInto(im);
    benchpair::run(
        state, "evicting",
        [&] {
            for (const Image &im : images)
                importInto(im);
            num_dls++;
        },
        "resident",
        [&] {
            for (size_t i = 100; i < 1100; i++)
                importInto(images[i]);
            num_dls++;
        });
    state.counters["cache"] = gfx_texture_cache_count();
}
BENCHMARK(BM_EvictionCycling);

} // namespace

} // namespace bench_textures
