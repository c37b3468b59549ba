// Texture-memory emulation (not written yet: loads are recorded, tiles keep
// their raw fields so that a restated tile changes nothing).
#include "gfx/gfx_stages.h"

bool gfx_texlog_active(void) { return false; }

void gfx_dp_load_tlut(uint8_t tile, uint32_t first, uint32_t last) {
    const int64_t args[3] = {tile, first, last};
    gfx_stage_note("gfx_dp_load_tlut", 3, args);
}

void gfx_dp_load_block(uint8_t tile, uint32_t uls, uint32_t ult, uint32_t lrs, uint32_t dxt) {
    const int64_t args[5] = {tile, uls, ult, lrs, dxt};
    gfx_stage_note("gfx_dp_load_block", 5, args);
}

void gfx_dp_load_tile(uint8_t tile, uint32_t uls, uint32_t ult, uint32_t lrs, uint32_t lrt) {
    const int64_t args[5] = {tile, uls, ult, lrs, lrt};
    gfx_stage_note("gfx_dp_load_tile", 5, args);
}

bool gfx_dp_set_tile(uint8_t fmt, uint8_t siz, uint32_t line, uint32_t tmem, uint8_t tile, uint8_t palette,
                     uint8_t cmt, uint8_t maskt, uint8_t shiftt, uint8_t cms, uint8_t masks, uint8_t shifts) {
    TextureTile &t = rdp.texture_tile[tile & 7u];
    uint32_t lineBytes = line * 8u;
    if (t.fmt == fmt && t.siz == siz && t.line_size_bytes == lineBytes && t.tmem == tmem && t.palette == palette &&
        t.cmt == cmt && t.maskt == maskt && t.shiftt == shiftt && t.cms == cms && t.masks == masks &&
        t.shifts == shifts)
        return false;
    t.fmt = fmt;
    t.siz = siz;
    t.line_size_bytes = lineBytes;
    t.tmem = (uint16_t)tmem;
    t.palette = palette;
    t.cmt = cmt;
    t.maskt = maskt;
    t.shiftt = shiftt;
    t.cms = cms;
    t.masks = masks;
    t.shifts = shifts;
    const int64_t args[3] = {tile, fmt, siz};
    gfx_stage_note("gfx_dp_set_tile", 3, args);
    return true;
}

void import_texture(int slot, int tile) {
    const int64_t args[2] = {slot, tile};
    gfx_stage_note("import_texture", 2, args);
}

bool qv_maskwrap_tile(int, uint32_t) { return false; }

int qv_texnum_of(const void *) { return -1; }
