// Text banks and languages: text ids resolve to strings of the chosen
// language; the Japanese glyph cache the text renderer draws two-byte
// characters from.
#pragma once

#include "console/os.h"

// A text id is bank * 1024 + slot.
#define LANG_BANK_COUNT 45
#define LANG_SLOTS_PER_BANK 1024
#define LANG_LAST_ID 46079

// The banks, in the order of the file-name table (row = bank).
enum TEXTBANK_LEVEL_INDEX {
    LNULL, LAME, LARCH, LARK, LASH, LAZT, LCAT, LCAVE, LAREC, LCRAD, LCRYP, LDAM, LDEPO, LDEST, LDISH, LEAR,
    LELD, LIMP, LJUN, LWIX, LLEN, LLIP, LLUE, LOAT, LPAM, LDOLM, LREF, LRIT, LRUN, LTLVB, LTLV, LTLVX, LTLVXB,
    LSHO, LSILO, LSTAT, LTRA, LWAX, LGUN, LTITLE, LMPMENU, LPROPOBJ, LMPWEAPONS, LOPTIONS, LMISC
};

// The lookup's answers when a text cannot be had.
#define LANG_TEXT_OUT_OF_RANGE "Error: Bank index out of range"
#define LANG_TEXT_NOT_LOADED "Error: Bank not loaded"
#define LANG_TEXT_EMPTY_SLOT "Sorry, string not loaded."

// The Japanese-text flag: 0 English, 1 Japanese; set once before langInit.
extern s32 j_text_trigger;

// File names of each bank, English column 0 and Japanese column 1 (bank 0
// has none).
extern const char *const LnameX_lookuptable[LANG_BANK_COUNT][2];
// Each resident bank's table of string addresses (null while not loaded),
// and beside it the number of slots that table holds (0 when the bank is not
// loaded or its file was not converted): no slot at or past it is read.
extern u32 *g_LangBanks[LANG_BANK_COUNT];
extern u32 g_LangBankSlots[LANG_BANK_COUNT];

// Start-up: the glyph cache in Japanese, every bank forgotten, the seven
// permanent banks (38 to 44) loaded in order into the permanent bank.
void langInit(void);
// The string of a text id; never null.
const char *langGet(s32 id);
// Loads a bank's file of the current language into the stage memory bank;
// the slot table's address (null for bank 0 or a bank without a file).
u32 *langLoadToAddr(u32 bank);
// The same into the caller's buffer of size bytes.
u32 *langLoadToBank(s32 bank, u8 *target, u32 size);
// Forgets a bank (its memory belongs to whoever it was loaded into).
void langClearBank(s32 bank);
// The stage bank of a stage, 0 (LNULL) for a stage without one.
s32 langGetLangBankIndexFromStagenum(s32 stage);

// ---- the Japanese glyph cache ------------------------------------------------

#define LANG_JPN_CACHE_SLOTS 124
#define LANG_JPN_SLOT_BYTES 96
#define LANG_JPN_SMALL_BLOCKS 488
#define LANG_JPN_LARGE_BLOCK_BYTES 128
#define LANG_JPN_LARGE_BLOCKS 53
// A slot entry: ttl in the low 2 bits (0 = free), the key in the high 14;
// LANG_JPN_NO_KEY (no key equals it) while the slot holds nothing.
typedef u16 jpncacheitem;
#define LANG_JPN_NO_KEY 0x3FFF

// Slot pixels and their entries; both null in English.
extern u8 *g_JpnCharCachePixels;
extern jpncacheitem *g_JpnCacheCacheItems;

// Ages the cache: once per game tick.
void langTick(void);
// The cache slot holding a glyph block (code: bit 13 large, bits 1-12 the
// block, bit 0 ignored), loaded when missing; slot 0 when the cache is full;
// null in English.
u8 *langGetJpnCharPixels(s32 code);

// ---- tests --------------------------------------------------------------------

// Tests give an id the text they need, served before any bank; null forgets
// every text set.
void langSetTextForTest(s32 id, const char *text);
// Sets up the glyph cache in the permanent bank, as langInit does in
// Japanese.
void langJpnCacheInit(void);
// Forgets every bank and the glyph cache (the memory they lay in goes with a
// test's banks), and every text set for tests.
void langResetForTest(void);
