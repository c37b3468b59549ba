// The texture cache: one device texture per distinct (image, palette,
// format, size, masks) combination, bound again when the combination comes
// back, evicted least recently used first past 1024 entries, with device ids
// recycled only after a few frames (the GPU may still sample a texture of a
// frame in flight). Clears, deletes and filter changes asked for while the
// render thread runs are queued (gfx_async) and applied here by that thread.
#include "gfx/gfx_tex.h"

#include "gfx/gfx_dl.h"
#include "gfx/gfx_opengl.h"

#include "port_env.h"
#include "port_gfx_game.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <deque>
#include <unordered_map>
#include <utility>

// Turns the current tile state into a key, and the key into a device texture bound to one of two
// slots. gfx_texcache_bind answers true when it made a new entry; the caller must then convert and
// upload the picture and call gfx_texcache_after_upload, which takes the entry out again if the
// upload failed. Entries live in a hash map, and the recency list is threaded through the map's
// own values, so an entry has to be unlinked before it is erased. Ids of removed entries wait on a
// free list with the frame number of their release, from which later misses draw.
uint32_t qv_texcache_gen, qv_texcache_delete_gen, qv_texnode_serial;
bool qv_up_evicted, qv_up_recycled;

bool operator==(const TextureCacheKey &a, const TextureCacheKey &b) {
    // Palette contents and composite bytes take part through palette_sum, which gfx_texcache_key
    // mixes from their hashes.
    return a.texture_addr == b.texture_addr && a.palette_addrs[0] == b.palette_addrs[0] &&
           a.palette_addrs[1] == b.palette_addrs[1] && a.fmt == b.fmt && a.siz == b.siz &&
           a.palette_index == b.palette_index && a.line_size_bytes == b.line_size_bytes &&
           a.size_bytes == b.size_bytes && a.palette_sum == b.palette_sum && a.masks == b.masks &&
           a.maskt == b.maskt;
}

namespace {

// Variants of one image share a bucket chain: a delete by address walks
// only that chain.
struct KeyHash {
    // Hashing the address alone is what lets gfx_texture_cache_delete_now find the right bucket
    // with a probe key that has no other field set. Adding another field here would break that
    // search.
    size_t operator()(const TextureCacheKey &k) const {
        // On a 64-bit build the upper half of the pointer is dropped. That can only add
        // collisions, since equality compares the whole pointer.
        uint32_t a = (uint32_t)(uintptr_t)k.texture_addr;
        return a ^ (a >> 5);
    }
};

typedef std::unordered_map<TextureCacheKey, TextureCacheValue, KeyHash> CacheMap;

struct Cache {
    CacheMap map;
    // These point into the map's nodes. An unordered_map keeps its elements in place when it
    // rehashes, so the pointers hold until the element is erased.
    TextureCacheValue *lruFront = nullptr, *lruBack = nullptr;
    std::deque<std::pair<uint32_t, uint32_t>> freeIds; // (device id, frame released), oldest first
};

Cache sCache;

struct {
    bool read;
    int idAge;
    bool texDbg, noCache, palKeyOld, churn;
    uint32_t failLines;
} sSw;

void readSwitches(void) {
    if (sSw.read) return;
    sSw.read = true;
    const char *a = portEnvGet("QV_TEXIDAGE");
    // Unset or empty means 3 frames. A negative value or text without a number ends up as 0, which
    // makes takeId reuse the newest freed id at once.
    sSw.idAge = (a && a[0]) ? atoi(a) : 3;
    if (sSw.idAge < 0) sSw.idAge = 0;
    sSw.texDbg = portEnvOn("QV_TEXDBG");
    sSw.noCache = portEnvOn("QV_NOTEXCACHE");
    sSw.palKeyOld = portEnvOn("QV_PALKEYOLD");
    // On unless the variable is present and switched off; an absent variable leaves the statistics
    // on.
    sSw.churn = !(portEnvGet("QV_TEXCHURN") && !portEnvOn("QV_TEXCHURN"));
}

// --- Least-recently-used list ---------------------------------------------------------------

void lruUnlink(TextureCacheValue *v) {
    (v->lru_prev ? v->lru_prev->lru_next : sCache.lruFront) = v->lru_next;
    (v->lru_next ? v->lru_next->lru_prev : sCache.lruBack) = v->lru_prev;
    // The entry must be on the list when this is called: with both links null, the two assignments
    // above would take it for the sole entry and empty the list.
    v->lru_prev = v->lru_next = nullptr;
}

void lruPushBack(TextureCacheValue *v) {
    v->lru_prev = sCache.lruBack;
    v->lru_next = nullptr;
    (sCache.lruBack ? sCache.lruBack->lru_next : sCache.lruFront) = v;
    sCache.lruBack = v;
}

bool bound(const TextureCacheValue *v) {
    return rendering_state.textures[0] == v || rendering_state.textures[1] == v;
}

void unbind(const TextureCacheValue *v) {
    for (int s = 0; s < 2; s++) {
        if (rendering_state.textures[s] != v) continue;
        rendering_state.textures[s] = nullptr;
        qv_state_serial++;
    }
}

// Takes an entry out of the cache; its device id waits on the free list.
void release(TextureCacheValue *v) {
    // The id has to be saved before the erase below destroys the entry. A caller whose entry may
    // be bound unbinds it first, because nothing here clears rendering_state.textures.
    sCache.freeIds.emplace_back(v->texture_id, num_dls);
    lruUnlink(v);
    qv_texcache_gen++;
    // v->key points into the map node being erased, so the erase works from a copy rather than
    // from a reference that dies midway.
    TextureCacheKey k = *v->key;
    sCache.map.erase(k);
}

// --- Churn statistics -------------------------------------------------------------------------

std::unordered_map<const void *, TextureCacheKey> sChurnKeys;
// Set by a cache clear; the table itself is emptied at the next note.
bool sChurnReset;

// Runs on a miss and compares the key with the last one that missed at the same address. No
// earlier key counts as new, an equal key as again (the entry existed and was lost), a different
// one as variant. One variant can raise several field counters, for example when both the format
// and the line size differ.
void churnNote(const TextureCacheKey &k) {
    if (sChurnReset) {
        sChurnKeys.clear();
        sChurnReset = false;
    }
    if (qv_up_evicted) qv_churn_evict++;
    qv_churn_note_addr(k.texture_addr);
    auto it = sChurnKeys.find(k.texture_addr);
    if (it == sChurnKeys.end()) {
        qv_churn_new++;
        sChurnKeys.emplace(k.texture_addr, k);
        return;
    }
    const TextureCacheKey &o = it->second;
    if (o == k) {
        qv_churn_again++;
    } else {
        qv_churn_variant++;
        qv_churn_field[0] +=
            o.palette_addrs[0] != k.palette_addrs[0] || o.palette_addrs[1] != k.palette_addrs[1];
        qv_churn_field[1] += o.palette_index != k.palette_index;
        qv_churn_field[2] += o.fmt != k.fmt || o.siz != k.siz;
        qv_churn_field[3] += o.line_size_bytes != k.line_size_bytes;
        qv_churn_field[4] += o.size_bytes != k.size_bytes;
        qv_churn_field[5] += o.palette_sum != k.palette_sum;
        qv_churn_field[6] += o.masks != k.masks || o.maskt != k.maskt;
    }
    // Done last, because o refers to this very element and the comparisons above need its old
    // value.
    it->second = k;
}

// --- Lookup -----------------------------------------------------------------------------------

// Makes room for one more entry: the least recently used entry that is
// neither bound nor pinned, else one that is merely not bound.
void evictOne(void) {
    // A skipped entry moves to the back, so each look sees a new front and pinned entries become
    // the most recent. The second pass ignores pins. At most two entries can be bound, so its four
    // looks succeed once the list holds three.
    for (int pass = 0; pass < 2; pass++) {
        int looks = pass == 0 ? 24 : 4;
        for (int i = 0; i < looks && sCache.lruFront; i++) {
            TextureCacheValue *v = sCache.lruFront;
            if (!bound(v) && (pass == 1 || v->pins == 0)) {
                release(v);
                qv_up_evicted = true;
                return;
            }
            lruUnlink(v);
            lruPushBack(v);
        }
    }
}

uint32_t takeId(void) {
    std::deque<std::pair<uint32_t, uint32_t>> &ids = sCache.freeIds;
    if (!ids.empty()) {
        // With no waiting time the newest id is taken, which can be the one evictOne has just
        // released.
        if (sSw.idAge == 0) {
            uint32_t id = ids.back().first;
            ids.pop_back();
            qv_up_recycled = true;
            return id;
        }
        // Ids are queued in order of release, so if the front is too young the others are too.
        // With an age of 3, an id freed in frame 100 is reused from frame 103 on.
        if (num_dls - ids.front().second >= (uint32_t)sSw.idAge) {
            uint32_t id = ids.front().first;
            ids.pop_front();
            qv_up_recycled = true;
            return id;
        }
    }
    return gfx_rapi->new_texture();
}

uint32_t ci8PaletteHash(void) {
    if (!rdp.palette_ci8_hash_ok) {
        // Entries past the loaded count stay out of the hash, so leftovers of an earlier palette
        // do not split the key. A count of 0 stands for the full 256.
        uint32_t n = rdp.palette_count256 ? rdp.palette_count256 : 256u;
        // Seeding with the count keeps a short palette apart from a longer one that begins with
        // the same colours. gfx_dp_load_tlut clears the ok flag to force a new hash.
        uint32_t h = QV_FNV_BASIS ^ n;
        for (uint32_t i = 0; i < n; i++)
            h = qv_fnv_step(h, rdp.palette[i]);
        rdp.palette_ci8_hash = h;
        rdp.palette_ci8_hash_ok = true;
    }
    return rdp.palette_ci8_hash;
}

} // namespace

TextureCacheKey gfx_texcache_key(int tile, bool composite) {
    readSwitches();
    const TextureTile &t = rdp.texture_tile[tile & 7];
    const LoadedTexture &lt = rdp.loaded_texture[t.tmem % GFX_TMEM_WORDS];
    TextureCacheKey k = {};
    k.texture_addr = lt.addr;
    k.fmt = t.fmt;
    k.siz = t.siz;
    k.palette_index = t.palette;
    k.line_size_bytes = lt.line_size_bytes;
    k.size_bytes = lt.size_bytes;
    k.masks = t.masks;
    k.maskt = t.maskt;
    // Composites share one buffer and so one address; their content hash is what tells them apart.
    uint32_t comp = composite ? qv_composite_hash : 0;
    if (t.fmt != 2) {
        k.palette_sum = comp;
        return k;
    }
    uint32_t p = rdp.palette_fmt * 0x9E3779B1u;
    // This way of keying includes the palette's addresses and the sum of the whole palette, so
    // equal colours loaded from two places make two entries. The path below goes by contents
    // alone.
    if (sSw.palKeyOld) {
        k.palette_addrs[0] = rdp.palette_addrs[0];
        k.palette_addrs[1] = rdp.palette_addrs[1];
        k.palette_sum = rdp.palette_sum ^ comp ^ p;
        return k;
    }
    // A 4-bit tile depends on one block of 16 colours: palette 3 uses block hash 3, and a load
    // into another block leaves its key unchanged.
    uint32_t h = t.siz == 0 ? rdp.palette_block_hash[t.palette & 15u] : ci8PaletteHash();
    k.palette_sum = comp ^ p ^ h;
    return k;
}

bool gfx_texcache_bind(int slot, const TextureCacheKey *key) {
    readSwitches();
    CacheMap &map = sCache.map;
    if (sSw.texDbg) {
        size_t b = map.bucket(*key);
        // Variants of an address share this bucket, so walking it is enough to find one cached
        // with another line or size. One report per call.
        for (auto it = map.begin(b); it != map.end(b); ++it) {
            const TextureCacheKey &o = it->first;
            if (o.texture_addr != key->texture_addr) continue;
            if (o.line_size_bytes == key->line_size_bytes && o.size_bytes == key->size_bytes) continue;
            fprintf(stderr,
                    "gfx: texture addr %p reused: cached line %u size %u -> new line %u size %u (fmt %d siz "
                    "%d)\n",
                    key->texture_addr, o.line_size_bytes, o.size_bytes, key->line_size_bytes, key->size_bytes,
                    key->fmt, key->siz);
            break;
        }
    }
    // Dropping the entry makes the lookup below miss, which forces a fresh upload. It must be
    // unbound first, or the slot would still point at the erased value when it is read next.
    if (sSw.noCache) {
        auto it = map.find(*key);
        if (it != map.end()) {
            unbind(&it->second);
            release(&it->second);
        }
    }
    TextureCacheValue *cur = rendering_state.textures[slot];
    // The slot already shows this key: no flush, no select, and the entry keeps its place in the
    // recency list.
    if (cur && cur->key && *cur->key == *key) return false;

    gfx_flush();
    // Both flags describe this bind alone; churnNote and the slow upload log read them afterwards.
    qv_up_evicted = qv_up_recycled = false;
    auto it = map.find(*key);
    if (it != map.end()) {
        TextureCacheValue *v = &it->second;
        gfx_rapi->select_texture(slot, v->texture_id, v->linear_filter);
        rendering_state.textures[slot] = v;
        lruUnlink(v);
        lruPushBack(v);
        return false;
    }
    // Evicting before the insert keeps the map at its capacity, and doing it before takeId puts
    // the evicted id on the free list in time to be considered.
    if (map.size() >= GFX_TEXTURE_CACHE_CAPACITY) evictOne();
    uint32_t id = takeId();
    auto ins = map.emplace(*key, TextureCacheValue{});
    TextureCacheValue *v = &ins.first->second;
    v->texture_id = id;
    v->serial = ++qv_texnode_serial;
    // Points at the key stored in the node, which lives exactly as long as the value.
    v->key = &ins.first->first;
    lruPushBack(v);
    if (sSw.churn) churnNote(*key);
    gfx_rapi->select_texture(slot, id, false);
    gfx_rapi->set_sampler_parameters(slot, false, 0, 0);
    rendering_state.textures[slot] = v;
    return true;
}

void gfx_texcache_after_upload(int slot, int tile) {
    if (g_GfxUploadError == 0) return;
    const TextureTile &t = rdp.texture_tile[tile & 7];
    // The first eight failures are printed, after that those whose error count is a multiple of
    // 256.
    if (sSw.failLines < 8 || (g_GfxUploadErrorCount & 0xFFu) == 0) {
        sSw.failLines++;
        fprintf(stderr,
                "gfx: texture upload FAILED (GL 0x%04x, #%u) fmt=%d siz=%d tile=%d addr=%p - evicting, will "
                "retry; GPU "
                "memory pressure? (another 3D app running?)\n",
                g_GfxUploadError, g_GfxUploadErrorCount, t.fmt, t.siz, tile, qv_dbg_import_addr);
        fflush(stderr);
    }
    g_GfxUploadError = 0;
    // With the entry gone the next bind of this key misses and uploads again; the changed flag set
    // below asks for that import.
    TextureCacheValue *v = rendering_state.textures[slot];
    if (v) {
        unbind(v);
        release(v);
    }
    rdp.textures_changed[slot] = true;
}

// --- Invalidation -------------------------------------------------------------------------------

void gfx_texture_cache_clear(void) {
    portRoomCacheClear();
    gfx_flush();
    // The ids are collected while the list still stands, since clearing the map destroys the
    // values that hold them.
    for (TextureCacheValue *v = sCache.lruFront; v; v = v->lru_next)
        sCache.freeIds.emplace_back(v->texture_id, num_dls);
    sCache.map.clear();
    sCache.lruFront = sCache.lruBack = nullptr;
    qv_texcache_gen++;
    sChurnReset = true;
    rdp.textures_changed[0] = rdp.textures_changed[1] = true;
    rendering_state.textures[0] = rendering_state.textures[1] = nullptr;
}

void gfx_texture_cache_delete_now(const void *addr) {
    gfx_flush();
    // Slots are unbound before the entries go, so that no slot is left pointing at an erased
    // value.
    for (int s = 0; s < 2; s++) {
        TextureCacheValue *v = rendering_state.textures[s];
        if (!v || !v->key || v->key->texture_addr != addr) continue;
        qv_state_serial++;
        rdp.textures_changed[s] = true;
        rendering_state.textures[s] = nullptr;
    }
    TextureCacheKey probe = {};
    probe.texture_addr = addr;
    CacheMap &map = sCache.map;
    // Erasing invalidates the iterator, so the bucket is searched afresh after each release until
    // no variant of the address is left.
    for (;;) {
        size_t b = map.bucket(probe);
        TextureCacheValue *found = nullptr;
        for (auto it = map.begin(b); it != map.end(b); ++it)
            if (it->first.texture_addr == addr) {
                found = &it->second;
                break;
            }
        if (!found) break;
        release(found);
        qv_texcache_delete_gen++;
    }
}

void gfx_texture_cache_delete(const void *addr) {
    if (gfx_get_async_mode()) {
        gfx_async_queue_texture_delete(addr);
        return;
    }
    if (gfx_rapi) gfx_texture_cache_delete_now(addr);
}

void gfx_set_texture_filter_now(FilteringMode mode) {
    // Textures go first, so that each is uploaded anew under the new mode when it is next needed.
    gfx_texture_cache_clear();
    if (rendering_state.shader_program && gfx_rapi->unload_shader) {
        gfx_rapi->unload_shader(rendering_state.shader_program);
        rendering_state.shader_program = nullptr;
        qv_state_serial++;
    }
    gfx_forget_programs();
    gfx_prewarm_rewind();
    if (gfx_rapi->set_texture_filter) gfx_rapi->set_texture_filter(mode);
}

uint32_t gfx_texture_cache_count(void) {
    return (uint32_t)sCache.map.size();
}

size_t gfx_texcache_free_ids(void) {
    return sCache.freeIds.size();
}

// Moves an entry to the most recent end. It must still be in the cache; null is accepted.
void gfx_texcache_touch(TextureCacheValue *v) {
    if (!v) return;
    lruUnlink(v);
    lruPushBack(v);
}

// A pure lookup: it neither binds the entry nor counts as a use for eviction. The pointer holds
// until the entry is released or the cache is cleared.
const TextureCacheValue *gfx_texcache_find(const TextureCacheKey *key) {
    auto it = sCache.map.find(*key);
    return it == sCache.map.end() ? nullptr : &it->second;
}

// Forgets the device ids without queueing or deleting them. The bound slots and the generation
// counters are not touched, so a test has to reset rendering_state itself.
void gfx_texcache_reset_for_test(void) {
    sCache.map.clear();
    sCache.lruFront = sCache.lruBack = nullptr;
    sCache.freeIds.clear();
    sChurnKeys.clear();
    sChurnReset = false;
    sSw = {};
    qv_up_evicted = qv_up_recycled = false;
}
