// Weak stand-ins for what the firing code asks of the hand state machine and
// the gun models until they exist: the firing status is the hand's field, no
// beam is drawn, no field-of-view correction is made, no gun file names an
// ejection node, and the gun sits at its weapon's rest position straight
// ahead of the camera.
#include "deb.h"
#include "game/player/gunfire_internal.h"
#include "game/player/items.h"
#include "game/player/player.h"
#include "game/player/player_input.h"

#define WEAK __attribute__((weak))

WEAK s32 get_hands_firing_status(s32 hand) {
    player *p = g_CurrentPlayer;
    return p && (hand == 0 || hand == 1) ? p->hands[hand].weapon_firing_status : 0;
}
WEAK void gunCreateBeamForHand(s32) { debStandinNote("gunCreateBeamForHand"); }
WEAK f32 gunWeaponFovScale(void) { return 0.0f; }
WEAK void gunWeaponFovPlaceWorld(s32, coord3d *) {}
WEAK f32 gunWeaponFovClearFrac(const coord3d *, const coord3d *) { return 0.0f; }
WEAK s32 gunWeaponFovLaunch(s32, coord3d *, coord3d *) { return 0; }
WEAK s32 gunHandEjectionNode(s32, coord3d *) { return 0; }

WEAK void gunPlaceHandGun(s32 hand) {
    player *p = g_CurrentPlayer;
    if (!p || (hand != 0 && hand != 1)) return;
    PlayerHand *h = &p->hands[hand];
    const WeaponStats *ws = get_ptr_item_statistics(getCurrentPlayerWeaponId(hand));
    f32 side = hand == 0 ? 1.0f : -1.0f;
    coord3d pos = {{ws->PosX * side + h->dual_slide_x, ws->PosY, ws->PosZ}};
    matrix_4x4_set_identity_and_position(&pos, &h->gunmtx_camspace);
    h->throw_item_pos_related_prev = h->throw_item_pos_related;
    Mtxf *v2w = currentPlayerGetViewToWorldMtxf();
    if (v2w) {
        matrix_4x4_multiply(v2w, &h->gunmtx_camspace, &h->throw_item_pos_related);
    } else {
        h->throw_item_pos_related = h->gunmtx_camspace;
    }
    h->muzzle_pos = {{h->throw_item_pos_related.m[3][0], h->throw_item_pos_related.m[3][1],
                      h->throw_item_pos_related.m[3][2]}};
    h->muzzle_depth = -pos.z;
}
