// Chr ids and pad numbers of AI commands, seen from the character that runs
// the list.
#include "game/chr/ailist.h"
#include "game/chr/chr.h"
#include "game/player/player.h"
#include "game/prop/prop.h"

s32 chrResolveId(ChrRecord *self, s32 id) {
    switch (id) {
    case 248: { // the current player's own body
        PropRecord *p = g_CurrentPlayer ? getCurrentPlayerProp() : nullptr;
        ChrRecord *body = p && (p->type == PROP_TYPE_CHR || p->type == PROP_TYPE_VIEWER) ? p->chr : nullptr;
        return body ? body->chrnum : 248;
    }
    case 249: // the clone that AI_TRYCloningChr numbers
        return self->chrnum + 10000;
    case 250:
        return self->chrseeshot;
    case 251:
        return self->chrseedie;
    case 252:
        return self->chrpreset1;
    case 253:
        return self->chrnum;
    default:
        return id;
    }
}

ChrRecord *chrFindById(ChrRecord *self, s32 id) {
    const s32 num = self ? chrResolveId(self, id) : id;
    if (ChrRecord *chr = chrFindByLiteralId(num)) return chr;
    for (s32 i = 0; i < g_ActiveChrsCount; i++)
        if (g_ActiveChrs[i].chrnum == num) return &g_ActiveChrs[i];
    return nullptr;
}

s32 chrResolvePadId(ChrRecord *self, s32 pad) {
    if (pad != PAD_PRESET_ID) return pad;
    return self ? self->padpreset1 : -1;
}

PadRecord *chrFindPad(ChrRecord *self, s32 pad) {
    return padFind(chrResolvePadId(self, pad));
}
