// Text banks and languages: which bank files are resident, and the lookup of
// a text id with its three error texts.
#include "game/menu/lang.h"

#include "deb.h"
#include "game/files/file.h"
#include "memp.h"
#include "romdata.h"

#include <map>
#include <string>
#include <string.h>

s32 j_text_trigger;

u32 *g_LangBanks[LANG_BANK_COUNT];
u32 g_LangBankSlots[LANG_BANK_COUNT];

#define LANG_FILES(code) {"L" code "E", "L" code "J"}
const char *const LnameX_lookuptable[LANG_BANK_COUNT][2] = {
    {nullptr, nullptr}, LANG_FILES("ame"),  LANG_FILES("arch"),   LANG_FILES("ark"),     LANG_FILES("ash"),
    LANG_FILES("azt"),  LANG_FILES("cat"),  LANG_FILES("cave"),   LANG_FILES("arec"),    LANG_FILES("crad"),
    LANG_FILES("cryp"), LANG_FILES("dam"),  LANG_FILES("depo"),   LANG_FILES("dest"),    LANG_FILES("dish"),
    LANG_FILES("ear"),  LANG_FILES("eld"),  LANG_FILES("imp"),    LANG_FILES("jun"),     LANG_FILES("wix"),
    LANG_FILES("len"),  LANG_FILES("lip"),  LANG_FILES("lue"),    LANG_FILES("oat"),     LANG_FILES("pam"),
    LANG_FILES("dolm"), LANG_FILES("ref"),  LANG_FILES("rit"),    LANG_FILES("run"),     LANG_FILES("tlvb"),
    LANG_FILES("tlv"),  LANG_FILES("tlvx"), LANG_FILES("tlvxb"),  LANG_FILES("sho"),     LANG_FILES("silo"),
    LANG_FILES("stat"), LANG_FILES("tra"),  LANG_FILES("wax"),    LANG_FILES("gun"),     LANG_FILES("title"),
    LANG_FILES("mpmenu"), LANG_FILES("propobj"), LANG_FILES("mpweapons"), LANG_FILES("options"), LANG_FILES("misc"),
};
#undef LANG_FILES

// The stages that have a bank of their own.
static const struct {
    s32 stage;
    s32 bank;
} kLangStageBanks[] = {
    {9, LTLV},    {20, LSILO},  {22, LSTAT}, {23, LAREC},  {24, LARCH}, {25, LTRA},  {26, LDEST},
    {27, LTLVB},  {28, LAZT},   {29, LDOLM}, {30, LDEPO},  {31, LREF},  {32, LCRYP}, {33, LDAM},
    {34, LARK},   {35, LRUN},   {36, LTLVX}, {37, LJUN},   {38, LDISH}, {39, LCAVE}, {41, LCRAD},
    {43, LTLVXB}, {45, LIMP},   {46, LASH},  {48, LAME},   {50, LOAT},  {54, LLEN},
};

#define LANG_FIRST_PERMANENT LGUN

// Texts tests set, served before the banks; looked at only while any is set.
namespace {
// Node-based so a text handed out stays where it is while others are added.
std::map<s32, std::string> &langTestTexts() {
    static std::map<s32, std::string> texts;
    return texts;
}
bool sLangTestTextsOn;
} // namespace

void langJpnCacheForget(void);

// The file of a bank in the current language; null for bank 0 and outside
// the table.
static const char *langFileName(u32 bank) {
    if (bank >= LANG_BANK_COUNT) return nullptr;
    return LnameX_lookuptable[bank][j_text_trigger ? 1 : 0];
}

// Records a load: the table and the slot count its conversion found.
static u32 *langRecord(u32 bank, s32 index, void *data) {
    g_LangBanks[bank] = (u32 *)data;
    g_LangBankSlots[bank] = data ? romdataTextSlots(index, data) : 0;
    return g_LangBanks[bank];
}

static u32 *langLoadIntoBank(u32 bank, u8 memBank) {
    const char *name = langFileName(bank);
    if (!name) return nullptr;
    const s32 index = fileGetIndex(name);
    if (index <= 0) return nullptr;
    return langRecord(bank, index, fileIndexLoadToBank(index, FILELOADMETHOD_DEFAULT, 0, memBank));
}

void langInit(void) {
    if (j_text_trigger) langJpnCacheInit();
    else langJpnCacheForget();
    memset(g_LangBanks, 0, sizeof g_LangBanks);
    memset(g_LangBankSlots, 0, sizeof g_LangBankSlots);
    for (u32 bank = LANG_FIRST_PERMANENT; bank < LANG_BANK_COUNT; bank++) langLoadIntoBank(bank, MEMPOOL_PERMANENT);
}

const char *langGet(s32 id) {
    if ((u32)id > LANG_LAST_ID) return LANG_TEXT_OUT_OF_RANGE;
    if (sLangTestTextsOn) {
        auto it = langTestTexts().find(id);
        if (it != langTestTexts().end()) return it->second.c_str();
    }
    const u32 bank = (u32)id >> 10, slot = (u32)id & (LANG_SLOTS_PER_BANK - 1);
    const u32 *table = g_LangBanks[bank];
    if (!table) return LANG_TEXT_NOT_LOADED;
    // The table holds exactly its slot count: nothing past it is read.
    if (slot >= g_LangBankSlots[bank] || !table[slot]) return LANG_TEXT_EMPTY_SLOT;
    return (const char *)(uintptr_t)table[slot];
}

u32 *langLoadToAddr(u32 bank) { return langLoadIntoBank(bank, MEMPOOL_STAGE); }

u32 *langLoadToBank(s32 bank, u8 *target, u32 size) {
    const char *name = langFileName((u32)bank);
    if (!name || !target) return nullptr;
    const s32 index = fileGetIndex(name);
    if (index <= 0) return nullptr;
    return langRecord((u32)bank, index, fileIndexLoadToAddr(index, FILELOADMETHOD_DEFAULT, target, size));
}

void langClearBank(s32 bank) {
    debCallNote("langClearBank"); // the stage unload's order, for its tests
    if ((u32)bank >= LANG_BANK_COUNT) return;
    g_LangBanks[bank] = nullptr;
    g_LangBankSlots[bank] = 0;
}

s32 langGetLangBankIndexFromStagenum(s32 stage) {
    for (const auto &s : kLangStageBanks) {
        if (s.stage == stage) return s.bank;
    }
    return LNULL;
}

void langSetTextForTest(s32 id, const char *text) {
    if (text == nullptr) {
        langTestTexts().clear();
        sLangTestTextsOn = false;
        return;
    }
    langTestTexts()[id] = text;
    sLangTestTextsOn = true;
}

void langResetForTest(void) {
    memset(g_LangBanks, 0, sizeof g_LangBanks);
    memset(g_LangBankSlots, 0, sizeof g_LangBankSlots);
    langJpnCacheForget();
    langSetTextForTest(0, nullptr);
}
