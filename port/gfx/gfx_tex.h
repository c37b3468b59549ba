// The texture stages' shared records: texture memory with its load records,
// the conversion into 32-bit texels, and the texture cache's key and entry
// points. Private to gfx_texmem, gfx_texconv and gfx_texcache (and their
// tests and benchmarks).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "gfx/gfx_stages.h"

// --- Texture memory (gfx_texmem.cpp) ---------------------------------------------------------

#define QV_TMEM_BYTES 4096
#define QV_TMEM_BLOCKS 16

// What one block load put into texture memory. A record cut by a later load
// (frag) no longer resolves addresses; its bytes may still be copied into the
// shadow memory.
typedef struct QvTmemBlock {
    const uint8_t *addr; // null: slot free
    uint16_t tmem, words;
    uint8_t frag;
} QvTmemBlock;

extern QvTmemBlock qv_tmem_blocks[QV_TMEM_BLOCKS];
extern uint8_t qv_shadow_tmem[QV_TMEM_BYTES];
extern uint8_t qv_composite_buf[QV_TMEM_BYTES];
extern uint32_t qv_composite_hash;

// A usable record slot (a fragment's bytes are saved into the shadow memory
// first), or -1.
int qv_tmem_free_slot(void);

// Finds the bytes a tile shows: the address lands in the tile's
// loaded_texture entry (null when none). Sets *composite when the tile
// straddles several loads and was gathered into the composite buffer.
void gfx_tex_resolve(int tile, bool *composite);

// The record of the game's texture pools (model pool, then the stage's main
// pool) that holds an address: number, size, levels, format, depth, palette
// mode and the address's offset in its data; every field -1 when none. For
// log lines only.
typedef struct QvTexRec {
    int num, width, height, lods, fmt, depth, lut, off;
} QvTexRec;
QvTexRec qv_texrec_of(const void *addr);

// 32-bit FNV-1a over bytes, and one step of the 32-bit FNV over a whole value.
#define QV_FNV_BASIS 2166136261u
#define QV_FNV_PRIME 16777619u
uint32_t qv_fnv1a(const uint8_t *p, size_t n);
static inline uint32_t qv_fnv_step(uint32_t h, uint32_t v) {
    return (h ^ v) * QV_FNV_PRIME;
}

// --- Conversion (gfx_texconv.cpp) ---------------------------------------------------------

// The converted texels of the current import; only grows.
extern uint8_t *tex_upload_buffer;
extern uint64_t tex_upload_capacity;
// Grows the upload buffer to hold the texels; false (and a log line) when it
// cannot.
bool qv_tex_upload_reserve(uint64_t texels);
// Wraps or crops the decoded image by the tile's masks, then uploads it.
void qv_upload_masked(uint8_t *rgba, uint32_t width, uint32_t height, int tile);
// Converts the texels the tile's loaded_texture entry points at and uploads
// them into the texture bound to the slot. Unknown formats end the program.
void gfx_tex_convert(int tile);
void qv_slow_upload_log(uint64_t elapsedUs, int fmt, int siz);

// --- Cache (gfx_texcache.cpp) ------------------------------------------------------------------

typedef struct TextureCacheKey {
    const void *texture_addr;
    const void *palette_addrs[2];
    uint8_t fmt, siz, palette_index;
    uint32_t line_size_bytes, size_bytes;
    uint32_t palette_sum;
    uint8_t masks, maskt;
} TextureCacheKey;

bool operator==(const TextureCacheKey &a, const TextureCacheKey &b);

// The key of a tile whose address is resolved.
TextureCacheKey gfx_texcache_key(int tile, bool composite);
// Binds the key's texture to the slot. True when a new entry was made: the
// caller converts and uploads, then calls gfx_texcache_after_upload.
bool gfx_texcache_bind(int slot, const TextureCacheKey *key);
// Acts on an upload the device reported as failed: the entry is dropped and
// the slot imported again at its next draw.
void gfx_texcache_after_upload(int slot, int tile);
// This import evicted an entry, or reused a freed device id.
extern bool qv_up_evicted, qv_up_recycled;
extern uint32_t qv_texnode_serial;
// Released device ids still waiting to be reused.
size_t gfx_texcache_free_ids(void);
// The cached entry of a key, or null.
const TextureCacheValue *gfx_texcache_find(const TextureCacheKey *key);
// Marks a cached entry as the most recently used.
void gfx_texcache_touch(TextureCacheValue *v);

// --- Tests ---------------------------------------------------------------------------------

// Forget the run-long state and the switches read once.
void gfx_texmem_reset_for_test(void);
void gfx_texconv_reset_for_test(void);
void gfx_texcache_reset_for_test(void);
