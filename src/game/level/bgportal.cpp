// Reading and changing one portal's record: its two control bytes and the
// rooms it joins. Doors and the portal debug controls use these; a portal
// number outside the loaded stage's table reads as 0 and changes nothing.
#include "game/level/bg.h"

// Bit 3 of a tuning byte above 15 is the mantissa's leading bit: it stays set.
#define BG_SLACK_MAX 255
#define BG_SLACK_PLAIN_MAX 15
#define BG_SLACK_LEAD_BIT 8

static bg_portal_data_entry *bgPortalAt(s32 portal) {
    return portal >= 0 && portal < bgPortalCount() ? &g_BgPortals[portal] : nullptr;
}

s32 bgGetDataPortalsControlBytes1Bit1(s32 portal) {
    const bg_portal_data_entry *e = bgPortalAt(portal);
    return e ? e->controlbytes1 & PORTALFLAG_DISABLED : 0;
}

s32 bgGetDataPortalsControlBytes1Bit2(s32 portal) {
    const bg_portal_data_entry *e = bgPortalAt(portal);
    return e ? e->controlbytes1 & PORTALFLAG_SPECIAL : 0;
}

void bgSetDataPortalsControlBytes1Bit2(s32 portal) {
    if (bg_portal_data_entry *e = bgPortalAt(portal)) e->controlbytes1 |= PORTALFLAG_SPECIAL;
}

void bgClearDataPortalsControlBytes1Low2Bits(s32 portal) {
    if (bg_portal_data_entry *e = bgPortalAt(portal)) e->controlbytes1 &= (u8)~PORTALFLAG_SPECIAL;
}

u8 bgSlackStepUp(u8 b) {
    if (b == BG_SLACK_MAX) return b;
    return (u8)((b + 1) | (b >= BG_SLACK_PLAIN_MAX ? BG_SLACK_LEAD_BIT : 0));
}

u8 bgSlackStepDown(u8 b) {
    if (b <= BG_SLACK_PLAIN_MAX) return b ? (u8)(b - 1) : 0;
    return (u8)(b + ((b - 1) & BG_SLACK_LEAD_BIT) - 9);
}

void bgPortalSlackStepUp(s32 portal) {
    if (bg_portal_data_entry *e = bgPortalAt(portal)) e->controlbytes2 = bgSlackStepUp(e->controlbytes2);
}

void bgPortalSlackStepDown(s32 portal) {
    if (bg_portal_data_entry *e = bgPortalAt(portal)) e->controlbytes2 = bgSlackStepDown(e->controlbytes2);
}

s32 bgSwapConnectedRooms(s32 portal) {
    bg_portal_data_entry *e = bgPortalAt(portal);
    if (!e) return 0;
    u8 first = e->connectedRoom1;
    e->connectedRoom1 = e->connectedRoom2;
    e->connectedRoom2 = first;
    return first;
}

// Hooks the portal debug view calls; they draw and keep nothing.
Gfx *bgDebugRemovedPassThrough(Gfx *gdl) { return gdl; }
void bgRemovedHookA(s32) {}
