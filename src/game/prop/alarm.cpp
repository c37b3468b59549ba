// The alarm, the gas leak and the countdown clock (one frame step for all
// three), dropping a dead player's inventory, and the release of a damaged
// off-screen object when the vertex store runs short.
#include "game/prop/alarm.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "boss.h"
#include "game/chr/chr.h"
#include "game/core/viewport.h"
#include "game/level/fog.h"
#include "game/level/lvl.h"
#include "game/menu/text.h"
#include "game/model/modelinst.h"
#include "game/model/vtxstore.h"
#include "game/player/hud.h"
#include "game/player/inventory.h"
#include "game/player/jarnfade.h"
#include "game/player/player.h"
#include "game/player/jarndamage.h"
#include "game/prop/objdamage.h"
#include "game/prop/objfree.h"
#include "game/prop/objmove.h"
#include "game/prop/projectile.h"
#include "game/prop/prop.h"
#include "game/prop/propsnd.h"
#include "game/prop/weaponobj.h"
#include "snd.h"

// The stage whose gas is harmless smoke that thickens fast.
#define GAS_HARMLESS_STAGE 32
// At the clock's 60 ticks a second, 3600 is one minute until the gas is at full strength and 120
// is two seconds.
#define GAS_FULL_TICKS 3600.0f
#define GAS_FULL_TICKS_HARMLESS 120.0f
// Items a dead player can drop.
#define DROP_ITEM_FIRST 1
// drop_inventory sizes its array with this. Numbers 1 to 88 make 88 possible entries, so raising
// either bound means checking that array.
#define DROP_ITEM_LAST 88
// The clock's characters: x of each, and its line above the view's bottom.
#define CLOCK_LINE_ABOVE_BOTTOM 18

// 0 is off. A positive value is the ticks sounded so far, counted from 1.
s32 alarm_timer;
ALSoundState *ptr_alarm_sfx;
// A flag, not a tick count: set while the gas is still thickening and cleared once it is full.
s32 activate_gas_sound_timer;
// The gas's thickness in ticks, from 0 to gasTimeToFullOpacity. The fog, the coughing and the
// damage are all judged from it.
f32 toxic_gas_sound_timer;
f32 gasTimeToFullOpacity;
s32 gasDoesDamageFlag;
coord3d gasLeakSource;
// Ticks the hiss has run. It is counted apart from the thickness, so a new leak can hiss again in
// gas that is already thick.
f32 gasLeakTimer;
ALSoundState *ptr_gas_sound;
s32 gasCoughTime;
f32 clock_time;
s32 clock_enable;
// Each bit is a separate reason to hide the clock, which is drawn only when the mask is 0.
s32 clock_drawn_flag = CLOCK_HIDDEN_START;

// ---- alarm ----

static void stopSound(ALSoundState **cell) {
    // The handle itself is not cleared here, so code that finds it non-null must still ask whether
    // it is playing.
    if (*cell && sndGetPlayingState(*cell)) sndDeactivate(*cell);
}

void alarmActivate(void) {
    // Starts at 1 because 0 means off. Triggering a running alarm leaves its count alone and does
    // not lengthen it.
    if (alarm_timer <= 0) alarm_timer = 1;
}

void alarmDeactivate(void) {
    alarm_timer = 0;
    stopSound(&ptr_alarm_sfx);
}

void deactivate_alarm_sound_effect(void) { stopSound(&ptr_alarm_sfx); }

s32 alarmIsActive(void) { return alarm_timer > 0; }

static void alarmFrame(void) {
    if (alarm_timer <= 0) return;
    // The sound is started again whenever it has ended, but not while the controls are locked. The
    // count below runs on either way.
    if (!(ptr_alarm_sfx && sndGetPlayingState(ptr_alarm_sfx)) && !lvlGetControlsLockedFlag())
        sndPlaySfx(g_sfxBankPtr, ALARM3_SFX, &ptr_alarm_sfx);
    // With 1800 ticks to run, a count of 1798 and a frame of 2 ticks reaches exactly 1800 and
    // stays on. The next frame that adds a tick stops it.
    if (alarm_timer + g_ClockTimer > ALARM_RUN_TICKS) {
        alarmDeactivate();
    } else {
        alarm_timer += g_ClockTimer;
    }
}

// ---- gas ----

void init_trigger_toxic_gas_effect(const coord3d *source) {
    // The thickness is left as it is, so a second leak goes on from the gas already there while
    // the hiss starts over.
    activate_gas_sound_timer = 1;
    gasLeakTimer = 0.0f;
    // Without a source the hiss keeps the position it had before.
    if (source) gasLeakSource = *source;
    const bool harmless = bossGetStageNum() == GAS_HARMLESS_STAGE;
    gasDoesDamageFlag = harmless ? 0 : 1;
    gasTimeToFullOpacity = harmless ? GAS_FULL_TICKS_HARMLESS : GAS_FULL_TICKS;
}

s32 check_if_toxic_gas_activated(void) { return toxic_gas_sound_timer > 0.0f; }

void check_deactivate_gas_sound(void) { stopSound(&ptr_gas_sound); }

void handle_gas_damage(void) {
    // The thickness stops at the full value and stays there, so fog and coughing last after the
    // flag is cleared.
    if (activate_gas_sound_timer) {
        toxic_gas_sound_timer += g_GlobalTimerDelta;
        if (toxic_gas_sound_timer >= gasTimeToFullOpacity) {
            toxic_gas_sound_timer = gasTimeToFullOpacity;
            activate_gas_sound_timer = 0;
        }
    }
    // An invincible player skips fog, cough and hiss, yet the gas has already thickened above.
    if (toxic_gas_sound_timer <= 0.0f || g_PlayerInvincible) return;
    // A full time of 0 would divide by zero: the gas is then simply full.
    fogSwitchToSolosky2(gasTimeToFullOpacity > 0.0f ? toxic_gas_sound_timer / gasTimeToFullOpacity : 1.0f);
    // Harmless smoke ends here with only its fog.
    if (!gasDoesDamageFlag) return;
    // The time is stamped even when the gas is too thin to cough, so checks stay more than 225
    // ticks apart. Coughs start at 600 ticks of thickness and hurt from 1800.
    if (g_GlobalTimer > gasCoughTime + GAS_COUGH_INTERVAL) {
        gasCoughTime = g_GlobalTimer;
        if (toxic_gas_sound_timer >= GAS_COUGH_FROM) {
            sndPlaySfx(g_sfxBankPtr, COUGH_SFX, nullptr);
            if (toxic_gas_sound_timer >= GAS_HURT_FROM) record_damage_kills(GAS_COUGH_DAMAGE, 0.0f, 0.0f, -1, 0);
        }
    }
    if (gasLeakTimer < gasTimeToFullOpacity) {
        gasLeakTimer += g_GlobalTimerDelta;
        if (!(ptr_gas_sound && sndGetPlayingState(ptr_gas_sound)) && !lvlGetControlsLockedFlag())
            sndPlaySfx(g_sfxBankPtr, GAS_HISS_SFX, &ptr_gas_sound);
        // Sent again each frame the hiss has a handle, with the leak's position and the falloff
        // distances.
        if (ptr_gas_sound) chrobjSndCreatePostEvent(ptr_gas_sound, &gasLeakSource, GAS_HISS_NEAR, GAS_HISS_FAR);
    } else {
        stopSound(&ptr_gas_sound);
    }
}

// ---- countdown clock ----

void countdownTimerSetVisible(s32 bits, s32 clear) {
    // The sense is easy to reverse: a nonzero clear removes reasons to hide. With both 0x1 and 0x2
    // set, clearing 0x1 leaves 0x2 and the clock stays hidden.
    if (clear) {
        clock_drawn_flag &= ~bits;
    } else {
        clock_drawn_flag |= bits;
    }
}

s32 is_clock_drawn_onscreen(void) { return clock_drawn_flag == 0; }
void countdownTimerSetValue(f32 ticks) { clock_time = ticks; }
f32 countdownTimerGetValue(void) { return clock_time; }
void countdownTimerSetRunning(s32 running) { clock_enable = running; }
s32 countdownTimerIsRunning(void) { return clock_enable; }

s32 if_enabled_reset_clock(void) {
    // Nothing stops the value at zero. It goes negative, and since the format takes the absolute
    // value the display then counts up.
    if (clock_enable) clock_time -= g_GlobalTimerDelta;
    return clock_enable;
}

void countdownTimerFormat(f32 ticks, char out[9]) {
    const f64 t = fabs((f64)ticks);
    // Far beyond any stage's length the parts would not fit an int.
    const f64 limit = 2.0e9 * 60.0 / 100.0;
    // The limit is 1.2e9 ticks, where the hundredths come to 2e9 and still fit an s32.
    const f64 tt = t < limit ? t : limit;
    // These are running totals, not the digits shown. For 5430 ticks m is 1, s is 90 and h is
    // 9050; taking off the larger units gives 01:30:50. Minutes wrap at 100.
    const s32 m = (s32)floor(tt / 3600.0);
    const s32 s = (s32)floor(tt / 60.0);
    const s32 h = (s32)floor(tt * 100.0 / 60.0);
    char text[32];
    snprintf(text, sizeof text, "%02u:%02u:%02u", (unsigned)(m % 100), (unsigned)((s - 60 * m) % 60),
             (unsigned)((h - 100 * s) % 100));
    memcpy(out, text, 8);
    out[8] = '\0';
}

Gfx *countdownTimerRender(Gfx *gdl) {
    if (clock_drawn_flag) return gdl;
    static const s32 kX[8] = {130, 138, 147, 156, 164, 173, 182, 190};
    char text[9];
    countdownTimerFormat(clock_time, text);
    const s32 y = viGetViewTop() + viGetViewHeight() - CLOCK_LINE_ABOVE_BOTTOM;
    // The hidden case has returned before this, so the scale's begin and end stay paired.
    gdl = portHudScaleBegin(gdl, (f32)viGetX() * 0.5f, (f32)(viGetViewTop() + viGetViewHeight()));
    gdl = microcode_constructor(gdl);
    for (s32 i = 0; i < 8; i++) {
        if (text[i] == ':') {
            gdl = gunDrawHudString(gdl, ":\n", kX[i], 2, y, 2, 1);
        } else {
            gdl = gunDrawHudInteger(gdl, text[i] - '0', kX[i], 2, y, 2, 1);
        }
    }
    gdl = combiner_bayer_lod_perspective(gdl);
    return portHudScaleEnd(gdl);
}

// ---- the frame step and the stage's start and end ----

void handle_alarm_gas_timer_calldamage(void) {
    alarmFrame();
    handle_gas_damage();
    if_enabled_reset_clock();
    check_guard_detonate_proxmine();
    // Cleared last, so a trigger set before this step does not carry into the next one.
    g_RemoteMineOwnerTriggerFlag = 0;
}

void alarmGasClockReset(void) {
    alarm_timer = 0;
    // Only the handle is forgotten. A sound still playing has to be stopped by cleanupAlarms
    // first, while its handle is known.
    ptr_alarm_sfx = nullptr;
    activate_gas_sound_timer = 0;
    toxic_gas_sound_timer = 0.0f;
    gasTimeToFullOpacity = 0.0f;
    gasDoesDamageFlag = 0;
    gasLeakSource = {0.0f, 0.0f, 0.0f};
    gasLeakTimer = 0.0f;
    ptr_gas_sound = nullptr;
    gasCoughTime = 0;
    clock_time = 0.0f;
    clock_enable = 0;
    clock_drawn_flag = CLOCK_HIDDEN_START;
}

void cleanupAlarms(void) {
    alarmDeactivate();
    check_deactivate_gas_sound();
}

// ---- a dead player's inventory ----

void drop_inventory(void) {
    player *p = g_CurrentPlayer;
    ChrRecord *chr = p && p->prop ? chrFromProp(p->prop) : nullptr;
    if (!chr) return;
    for (s32 hand = 0; hand < 2; hand++) {
        // The weapons in hand are marked for removal, because new objects are made below from the
        // inventory.
        PropRecord *held = chr->weapons_held[hand];
        if (held && held->obj) held->obj->runtime_bitflags |= RUNTIMEBITFLAG_REMOVE;
    }
    PropRecord *made[DROP_ITEM_LAST];
    s32 count = 0;
    for (s32 item = DROP_ITEM_FIRST; item <= DROP_ITEM_LAST; item++) {
        const s32 model = getPropForHeldItem(item);
        if (model < 0 || !jarninvHasInvItem(item)) continue;
        PropRecord *w = something_with_generating_object(chr, model, item, PROPFLAG_CONCEAL_GUN, nullptr, nullptr);
        if (!w) continue;
        if (w->parent) {
            // objEnsureProjectile hands back the embedment's projectile for
            // an embedded object.
            Projectile *proj = objEnsureProjectile(w);
            if (proj) proj->droptype = DROPTYPE_DEFAULT;
        }
        made[count++] = w;
    }
    // Dropping is a second pass that starts once the last item has been made.
    for (s32 i = 0; i < count; i++) objDrop(made[i]);
}

// ---- vertex-store room ----

void objFreeOffscreenForVertices(void) {
    s32 steps = 0;
    // Walks from the tail of the active list, and the step cap ends the walk even if the links
    // form a loop.
    for (PropRecord *p = chrpropGetActiveTail(); p && ++steps <= PROP_ACTIVE_MAX; p = p->prev) {
        if (p->type != PROP_TYPE_OBJ || (p->flags & PROPFLAG_ONSCREEN) || !p->obj) continue;
        ObjectRecord *obj = p->obj;
        if (!(obj->header.state & PROPSTATE_DESTROYED)) continue;
        ModelNode *n = vtxstoreObjectNode(obj->model);
        if (!n) return;
        const u32 *w = (const u32 *)modelGetNodeRwData(obj->model, n);
        if (!w) return;
        // A vertex pointer that is set and differs from the model's own list marks an object with
        // its own vertices. One such object is freed per call. The address is cut to 32 bits to
        // match the stored word.
        if (w[0] && w[0] != (u32)(uintptr_t)n->Data->DisplayListCollision.Vertices) {
            objFreePermanently(obj, 1);
            return;
        }
    }
}
