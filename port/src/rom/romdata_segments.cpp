// ROM segments the game addresses in program buffers rather than in place:
// the fonts, the developer logo and the animation data, each copied once and
// turned from the console's big-endian layout into native order on the way.
#include "romdata.h"

#include "port_console.h"

#include "game/model/animlists.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Program buffers the game reads as words: keep them aligned like the
// console's segments.
#define ROMDATA_SEG_ALIGN __attribute__((aligned(16)))

// These buffers have static storage, so they hold zeros until portFontBuildSegments or
// portAnimDataInit copies a segment in. The logo has no buffer here; portDodovoriRovuLoad fills
// one its caller supplies.
uint8_t _fontbankgothicSegmentRomStart[ROMDATA_FONT_GOTHIC_BYTES] ROMDATA_SEG_ALIGN;
uint8_t _fontzurichboldSegmentRomStart[ROMDATA_FONT_ZURICH_BYTES] ROMDATA_SEG_ALIGN;
uint8_t _fontdlSegmentRomStart[ROMDATA_FONT_DL_BYTES] ROMDATA_SEG_ALIGN;
uint8_t _jfontchardataSegmentRomStart[ROMDATA_JFONT_BYTES] ROMDATA_SEG_ALIGN;
uint8_t _efontchardataSegmentRomStart[ROMDATA_EFONT_BYTES] ROMDATA_SEG_ALIGN;
uint8_t _animation_dataSegmentRomStart[ROMDATA_ANIM_DATA_BYTES] ROMDATA_SEG_ALIGN;
uint8_t _animation_entriesSegmentRomStart[ROMDATA_ANIM_ENTRIES_BYTES] ROMDATA_SEG_ALIGN;

// The kerning and character table at the start of each font, in words.
#define ROMDATA_FONT_TABLE_WORDS 733u

// Builds each value from its big-endian bytes and stores it back in native order, in place. The
// bytes 00 00 01 02 become the native word 0x102. Going through bytes and memcpy means p needs no
// alignment.
static void segSwap32(uint8_t *p, uint32_t words) {
    for (uint32_t i = 0; i < words; i++, p += 4) {
        uint32_t v = (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
        memcpy(p, &v, 4);
    }
}

// Exchanges the two bytes of each unit in place. A second pass over the same bytes would undo the
// first, so data reached by more than one path must be tracked, as s_AnimDone does for the
// animations.
static void segSwap16(uint8_t *p, uint32_t units) {
    for (uint32_t i = 0; i < units; i++, p += 2) {
        const uint8_t t = p[0];
        p[0] = p[1];
        p[1] = t;
    }
}

// For words segSwap32 has already converted; segBe32 is the counterpart for words still in ROM
// order.
static uint32_t segNative32(const uint8_t *p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

static uint32_t segBe32(const uint8_t *p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// Does not return, so code after a failed check can rely on that check having passed.
[[noreturn]] static void segExit(int code) {
    fflush(nullptr);
    exit(code);
}

// ---- fonts ------------------------------------------------------------------

void portFontBuildSegments(void) {
    uint32_t gothicSize = 0, zurichSize = 0, dlSize = 0, jSize = 0, eSize = 0;
    const uint8_t *gothic = romdataSeg("fontbankgothic", &gothicSize);
    const uint8_t *zurich = romdataSeg("fontzurichbold", &zurichSize);
    const uint8_t *dl = romdataSeg("fontdl", &dlSize);
    const uint8_t *jfont = romdataSeg("jfontchardata", &jSize);
    const uint8_t *efont = romdataSeg("efontchardata", &eSize);
    // The copies below use fixed lengths, so a segment must match its size exactly, not just
    // exist. These three fonts are required: the program ends before any buffer is written.
    if (!gothic || gothicSize != ROMDATA_FONT_GOTHIC_BYTES || !zurich || zurichSize != ROMDATA_FONT_ZURICH_BYTES ||
        !dl || dlSize != ROMDATA_FONT_DL_BYTES) {
        portConLogf("qv: romdata: no font segments in the ROM and no compiled-in copies (QV_ROMDATA_FALLBACK=OFF) - "
                    "exiting\n");
        segExit(3);
    }
    memcpy(_fontbankgothicSegmentRomStart, gothic, ROMDATA_FONT_GOTHIC_BYTES);
    memcpy(_fontzurichboldSegmentRomStart, zurich, ROMDATA_FONT_ZURICH_BYTES);
    memcpy(_fontdlSegmentRomStart, dl, ROMDATA_FONT_DL_BYTES);
    // Gothic and Zurich have only their leading table swapped, 733 words or 2932 bytes; what
    // follows keeps its ROM byte order. fontdl is treated as words throughout.
    segSwap32(_fontbankgothicSegmentRomStart, ROMDATA_FONT_TABLE_WORDS);
    segSwap32(_fontzurichboldSegmentRomStart, ROMDATA_FONT_TABLE_WORDS);
    segSwap32(_fontdlSegmentRomStart, ROMDATA_FONT_DL_BYTES / 4);
    portConLogf("qv: romdata: seg fonts (gothic, zurichbold, fontdl) -> ROM\n");

    // Optional, unlike the fonts above: unless both segments are there with the right size,
    // neither is copied and both buffers stay zero. The bytes are copied without any swap.
    if (jfont && jSize == ROMDATA_JFONT_BYTES && efont && eSize == ROMDATA_EFONT_BYTES) {
        memcpy(_jfontchardataSegmentRomStart, jfont, ROMDATA_JFONT_BYTES);
        memcpy(_efontchardataSegmentRomStart, efont, ROMDATA_EFONT_BYTES);
        portConLogf("qv: romdata: seg jfontchardata/efontchardata -> ROM (JPN glyphs, %u + %u bytes; were zeros)\n",
                    ROMDATA_JFONT_BYTES, ROMDATA_EFONT_BYTES);
    }
}

// ---- the developer logo -----------------------------------------------------

enum LogoRangeKind {
    LOGO_RAW = 0,
    LOGO_DL = 1,
    LOGO_TEX_LEVELS = 2,
    LOGO_TEX = 3,
    LOGO_VTX = 4,
};

// A half-open span of byte offsets into the logo segment: end belongs to the next range.
struct LogoRange {
    uint32_t start, end;
    uint8_t kind;
};

#define LOGO_RANGE_COUNT 15
// Must stay in ascending order without gaps, ending at ROMDATA_LOGO_BYTES; portDodovoriRovuLoad
// checks this on each load. The kind decides how a span is converted, and also what a display list
// address may point at.
static const LogoRange kVorlLogoRanges[LOGO_RANGE_COUNT] = {
    {0x0, 0x18, LOGO_RAW},
    {0x18, 0x20, LOGO_DL},
    {0x20, 0xAD8, LOGO_TEX_LEVELS},
    {0xAD8, 0xAE0, LOGO_DL},
    {0xAE0, 0x1598, LOGO_TEX_LEVELS},
    {0x1598, 0x15A0, LOGO_DL},
    {0x15A0, 0x2058, LOGO_TEX_LEVELS},
    {0x2058, 0x2060, LOGO_DL},
    {0x2060, 0x2B18, LOGO_TEX_LEVELS},
    {0x2B18, 0x43E8, LOGO_VTX},
    {0x43E8, 0x4FE0, LOGO_DL},
    {0x4FE0, 0x4FE8, LOGO_DL},
    {0x4FE8, 0x5FE8, LOGO_TEX},
    {0x5FE8, 0x5FF0, LOGO_DL},
    {0x5FF0, 0x67F0, LOGO_TEX},
};

// The four levels of a kind-2 texture: offset from the range's start, bytes
// per line, lines.
static const struct {
    // Each offset is the sum of the levels before it: 64 * 32 = 2048, plus 32 * 16 = 2560, plus 16
    // * 8 = 2688. The last level ends at 2720, while a kind-2 range such as 0x20..0xAD8 has 2744
    // bytes; the final 24 get only the 16-bit swap.
    uint32_t offset, lineBytes, lines;
} kLogoTexLevels[4] = {{0, 64, 32}, {2048, 32, 16}, {2560, 16, 8}, {2688, 8, 4}};

#define LOGO_SEGMENT 2u
#define LOGO_VTX_BYTES 16u
#define LOGO_VTX_SWAPPED_UNITS 6u
#define LOGO_OP_VTX 0x04
#define LOGO_OP_DL 0x06
#define LOGO_OP_ENDDL 0xB8
#define LOGO_OP_SETTIMG 0xFD

// The kind of the range holding offset, or -1.
static int logoKindAt(uint32_t offset) {
    for (const LogoRange &r : kVorlLogoRanges) {
        // The end is exclusive, so offset 0x18 gives LOGO_DL, not LOGO_RAW.
        if (offset >= r.start && offset < r.end) return r.kind;
    }
    return -1;
}

// Running totals for one load, shared by all display list ranges. Mismatches also counts faults in
// the range table; the totals are only logged and do not change the load's result.
struct LogoCounts {
    uint32_t commands, refs, mismatches;
};

// Converts a display list in place, one 8-byte command at a time, and checks that addresses in it
// land in a range of the expected kind. The walk goes on to the end of the range even if an ENDDL
// comes earlier.
static void logoConvertDl(uint8_t *logo, const LogoRange &r, LogoCounts *c) {
    uint8_t lastOp = 0;
    for (uint32_t at = r.start; at + 8 <= r.end; at += 8) {
        // Both words must be native before they are read below, since the opcode is taken from the
        // top byte of the first.
        segSwap32(logo + at, 2);
        c->commands++;
        const uint32_t w0 = segNative32(logo + at), w1 = segNative32(logo + at + 4);
        const uint8_t op = (uint8_t)(w0 >> 24);
        lastOp = op;
        int want;
        if (op == LOGO_OP_VTX) want = LOGO_VTX;
        else if (op == LOGO_OP_DL) want = LOGO_DL;
        else if (op == LOGO_OP_SETTIMG) want = LOGO_TEX_LEVELS;
        else continue;
        c->refs++;
        // The top byte of an address is the segment and the low 24 bits the offset: 0x02002B18 is
        // offset 0x2B18 in segment 2, which lies in the vertex range. Another segment gives -1 and
        // so a mismatch.
        const int kind = (w1 >> 24) == LOGO_SEGMENT ? logoKindAt(w1 & 0xFFFFFFu) : -1;
        // An image address may point at either texture kind; want names just one of them.
        const bool ok = kind == want || (want == LOGO_TEX_LEVELS && kind == LOGO_TEX);
        if (!ok) {
            portConLogf("qv: romdata: vorlwarelogo MISMATCH: op %02X at 0x%X -> 0x%08X (kind %d, want %d)\n", op, at, w1,
                        kind, want);
            c->mismatches++;
        }
    }
    // lastOp is still 0 if the range is too short for one command, which is reported here too.
    if (lastOp != LOGO_OP_ENDDL) {
        portConLogf("qv: romdata: vorlwarelogo MISMATCH: DL range ending 0x%X has no ENDDL (op %02X)\n", r.end, lastOp);
        c->mismatches++;
    }
}

// 16-bit texels; in a kind-2 texture every odd line of each level also has
// the two 4-byte halves of each 8-byte group exchanged.
static void logoConvertTexture(uint8_t *logo, const LogoRange &r) {
    segSwap16(logo + r.start, (r.end - r.start) / 2);
    if (r.kind != LOGO_TEX_LEVELS) return;
    for (const auto &lv : kLogoTexLevels) {
        for (uint32_t line = 1; line < lv.lines; line += 2) {
            const uint32_t from = r.start + lv.offset + line * lv.lineBytes;
            if (from + lv.lineBytes > r.end) break;
            for (uint32_t g = 0; g + 8 <= lv.lineBytes; g += 8) {
                uint8_t tmp[4];
                uint8_t *p = logo + from + g;
                memcpy(tmp, p, 4);
                memcpy(p, p + 4, 4);
                memcpy(p + 4, tmp, 4);
            }
        }
    }
}

// Of each 16-byte vertex, the first 12 bytes are swapped as six 16-bit units; the last 4 are left
// as single bytes.
static void logoConvertVertices(uint8_t *logo, const LogoRange &r) {
    for (uint32_t at = r.start; at + LOGO_VTX_BYTES <= r.end; at += LOGO_VTX_BYTES) {
        segSwap16(logo + at, LOGO_VTX_SWAPPED_UNITS);
    }
}

// Returns 1 once the logo is copied, even if mismatches were logged, and 0 with dst untouched
// otherwise. dst must have room for ROMDATA_LOGO_BYTES. Conversion happens in the copy, so the
// segment itself stays in ROM order.
int portDodovoriRovuLoad(uint8_t *dst) {
    // The segment table lists the logo as "vorlwarelogo"; that is the name
    // to look up.
    uint32_t size = 0;
    const uint8_t *seg = romdataSeg("vorlwarelogo", &size);
    if (!seg || size != ROMDATA_LOGO_BYTES) {
        portConLogf("qv: romdata: vorlwarelogo %s (size 0x%X, want 0x%X) - logo stays black\n",
                    seg ? "has the WRONG SIZE" : "NOT in this ROM", size, ROMDATA_LOGO_BYTES);
        return 0;
    }
    if (!dst) return 0;
    LogoCounts c = {0, 0, 0};
    uint32_t expect = 0;
    for (const LogoRange &r : kVorlLogoRanges) {
        // expect carries the end of the previous range: the first ends at 0x18, so the second must
        // start there.
        if (r.start != expect) {
            portConLogf("qv: romdata: vorlwarelogo range table gap/overlap at 0x%X\n", r.start);
            c.mismatches++;
        }
        expect = r.end;
    }
    if (expect != ROMDATA_LOGO_BYTES) {
        portConLogf("qv: romdata: vorlwarelogo range table ends at 0x%X, want 0x%X\n", expect, ROMDATA_LOGO_BYTES);
        c.mismatches++;
    }

    memcpy(dst, seg, ROMDATA_LOGO_BYTES);
    for (const LogoRange &r : kVorlLogoRanges) {
        // The converters trust their range, so one reaching past the copied bytes is skipped here
        // to keep writes inside dst.
        if (r.end > ROMDATA_LOGO_BYTES || r.start > r.end) continue;
        switch (r.kind) {
        case LOGO_DL: logoConvertDl(dst, r, &c); break;
        case LOGO_TEX_LEVELS:
        case LOGO_TEX: logoConvertTexture(dst, r); break;
        case LOGO_VTX: logoConvertVertices(dst, r); break;
        default: break;
        }
    }
    portConLogf("qv: romdata: vorlwarelogo from the ROM: %u DL commands, %u address refs, %u mismatches%s\n",
                c.commands, c.refs, c.mismatches, c.mismatches ? " - LOGO RANGES WRONG, see above" : "");
    return 1;
}

// ---- animation data ---------------------------------------------------------

#define ANIM_HEADER_BYTES 20u
// Two 16-bit values, at bytes 0 and 4; bytes 2 and 3 are not swapped.
#define ANIM_DESCRIPTOR_BYTES 6u

// One mark per byte of the animation data: converted already.
static uint8_t s_AnimDone[ROMDATA_ANIM_DATA_BYTES];

// Marks are 0 or 1, so the sum is 0 for an untouched range, len for a fully converted one, and
// anything between means a partial overlap. The caller must have checked that the range lies in
// the segment.
static uint32_t animDoneCount(uint32_t from, uint32_t len) {
    uint32_t n = 0;
    for (uint32_t i = 0; i < len; i++) n += s_AnimDone[from + i];
    return n;
}

// Converts the header at offset h and the descriptors it points to, each once however many entries
// share them. A partial overlap ends the program, because those bytes would otherwise be swapped
// twice.
static void animConvertEntry(uint32_t h) {
    uint8_t *data = _animation_dataSegmentRomStart;
    // Written as a subtraction from the size, since h + ANIM_HEADER_BYTES could wrap for a huge h.
    if (h > ROMDATA_ANIM_DATA_BYTES - ANIM_HEADER_BYTES) {
        portConLogf("qv: animdata entry offset 0x%x out of segment\n", h);
        segExit(1);
    }
    const uint32_t marked = animDoneCount(h, ANIM_HEADER_BYTES);
    if (marked == ANIM_HEADER_BYTES) return; // shared with an earlier entry
    if (marked) {
        portConLogf("qv: animdata header overlap at 0x%x\n", h);
        segExit(1);
    }
    uint8_t *hdr = data + h;
    // Read while still big-endian: the swaps below convert these two words in place.
    const uint32_t from = segBe32(hdr + 8), to = segBe32(hdr + 16);
    segSwap32(hdr + 0, 1);
    segSwap16(hdr + 4, 1);
    segSwap32(hdr + 8, 1);
    segSwap16(hdr + 12, 2);
    segSwap32(hdr + 16, 1);
    // Marked before the descriptors are examined, so a descriptor range running from this header
    // into unconverted bytes is caught as an overlap.
    memset(s_AnimDone + h, 1, ANIM_HEADER_BYTES);

    // Testing to < from first keeps the unsigned difference from wrapping. The range must hold
    // whole descriptors: 0x100..0x112 is 18 bytes, or three.
    if (to < from || to > ROMDATA_ANIM_DATA_BYTES || (to - from) % ANIM_DESCRIPTOR_BYTES) {
        portConLogf("qv: animdata entry 0x%x: bad descriptor range 0x%x..0x%x\n", h, from, to);
        segExit(1);
    }
    const uint32_t len = to - from;
    const uint32_t done = animDoneCount(from, len);
    if (done == len) return; // empty, or shared and converted already
    if (done) {
        portConLogf("qv: animdata descriptor overlap at 0x%x..0x%x\n", from, to);
        segExit(1);
    }
    for (uint32_t d = from; d < to; d += ANIM_DESCRIPTOR_BYTES) {
        segSwap16(data + d, 1);     // bitOffset
        segSwap16(data + d + 4, 1); // valueOffset
    }
    memset(s_AnimDone + from, 1, len);
}

void portAnimDataInit(void) {
    uint32_t dataSize = 0, entriesSize = 0;
    const uint8_t *data = romdataSeg("animation_data", &dataSize);
    const uint8_t *entries = romdataSeg("animation_entries", &entriesSize);
    if (!data || dataSize != ROMDATA_ANIM_DATA_BYTES || !entries || entriesSize != ROMDATA_ANIM_ENTRIES_BYTES) {
        portConLogf("qv: romdata: no animation segments in the ROM and no compiled-in copies "
                    "(QV_ROMDATA_FALLBACK=OFF) - exiting\n");
        segExit(3);
    }
    portConLogf("qv: romdata: seg animation_data     -> ROM (%u bytes)\n", dataSize);
    portConLogf("qv: romdata: seg animation_entries  -> ROM (%u bytes)\n", entriesSize);
    memcpy(_animation_dataSegmentRomStart, data, ROMDATA_ANIM_DATA_BYTES);
    memcpy(_animation_entriesSegmentRomStart, entries, ROMDATA_ANIM_ENTRIES_BYTES);
    // Must follow the copy, as it converts the buffer in place. The entries segment is left as
    // copied.
    romdataAnimDataConvert(kAnimTableList1, kAnimTableList2);
}

// Clears the marks, so it expects freshly copied ROM-order data in the buffer; on data already
// converted it would read the header offsets in the wrong order.
void romdataAnimDataConvert(const uint32_t *list1, const uint32_t *list2) {
    memset(s_AnimDone, 0, sizeof s_AnimDone);
    const uint32_t *lists[2] = {list1, list2};
    for (const uint32_t *t : lists) {
        // A zero ends a list, and a null list is skipped. Offsets may repeat within and across the
        // lists, since animConvertEntry passes over what is already marked.
        for (; t && *t; t++) {
            if (*t != ANIMTABLE_NO_ANIMATION) animConvertEntry(*t);
        }
    }
    for (const uint32_t *t = kAnimDirectOffsets; *t; t++) animConvertEntry(*t);
}
