// Weak stand-ins for what the firing code asks of the hand state machine and
// the gun models until they exist: the firing status is the hand's field, no
// beam is drawn, no field-of-view correction is made, no gun file names an
// ejection node or flash node, and the horizontal offset is the shown item's
// rest x, mirrored for the left hand.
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

WEAK f32 gunSetHorizontalOffset(s32 hand) {
    f32 x = get_ptr_item_statistics(getCurrentPlayerWeaponId(hand))->PosX;
    return hand == 1 ? -x : x;
}
WEAK s32 gunHandFlashNode(s32, coord3d *) { return 0; }
