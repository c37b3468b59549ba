// The per-update action of a character and the level-tick pass over the
// background lists (see chraction.h).
#include "game/chr/chraction.h"

#include "game/chr/chrsight.h"
#include "game/input/ramrom.h"
#include "game/level/lvl.h"
#include "game/player/player.h"
#include "game/prop/prop.h"
#include "port_console.h"

#include <stdlib.h>

// Kept across stages on purpose: the accumulators only ever hold 0 or 1, so
// a stage that starts with 1 runs its first background scripts one unit early.
u8 portAiGovAcc[CHR_GLOBAL_RECORDS_MAX];
s32 portAiGovOff = -1;
// Holds -1 until the first level tick looks up QV_CHRDUMP, then 0 or 1. Changing the environment
// later has no effect until chrActionResetSwitches puts -1 back.
static s32 sChrDumpOn = -1;
static s32 sChrDumpCalls;

void chrActionResetSwitches(void) {
    portAiGovOff = -1;
    sChrDumpOn = -1;
    sChrDumpCalls = 0;
}

// Works on plain addresses, so a record from another array, such as g_ChrSlots, can be passed in
// and simply gives -1. The address must fall exactly on a record: base plus two record sizes gives
// 2, one byte more gives -1.
s32 chrGlobalRecordIndex(const ChrRecord *chr) {
    if (!g_ActiveChrs || !chr) return -1;
    const uintptr_t at = (uintptr_t)chr, base = (uintptr_t)g_ActiveChrs;
    // The lower bound has to be tested first, because the unsigned subtraction would wrap for an
    // address below the base.
    if (at < base || (at - base) % sizeof(ChrRecord)) return -1;
    const uintptr_t i = (at - base) / sizeof(ChrRecord);
    // The second limit keeps the result usable as an index into portAiGovAcc even when more
    // background records are active than it has entries.
    if (i >= (uintptr_t)g_ActiveChrsCount || i >= CHR_GLOBAL_RECORDS_MAX) return -1;
    return (s32)i;
}

static bool chrAiGovOff(void) {
    // Presence alone decides, so setting the variable to 0 also turns the governor off.
    if (portAiGovOff < 0) portAiGovOff = getenv("QV_NOAIGOV") ? 1 : 0;
    return portAiGovOff != 0;
}

// A negative allowfade holds the fade back for one tick: that tick only moves it to 0, and
// counting starts on the next.
void chrlvTickDead(ChrRecord *chr) {
    s32 &counter = chr->act_dead.allowfade;
    if (counter < 0) {
        counter = 0;
        return;
    }
    counter += g_ClockTimer;
    // Alpha falls in a line from 255 at counter 0, through 127 at 45, to 2 at 89. From 90 on the
    // record is marked for removal instead, which also keeps a negative result out of the byte.
    if (counter < CHR_FADE_UNITS) chr->fadealpha = (u8)((22950 - 255 * counter) / CHR_FADE_UNITS);
    else chr->hidden |= CHRHIDDEN_REMOVE;
}

static void chrActionStateTick(ChrRecord *chr) {
    switch (chr->actiontype) {
    case ACT_STAND: chrlvTickStand(chr); break;
    case ACT_KNEEL: chrlvTickKneel(chr); break;
    case ACT_ANIM: chrlvTickAnim(chr); break;
    case ACT_DIE: chrlvTickDie(chr); break;
    case ACT_DEAD: chrlvTickDead(chr); break;
    case ACT_ARGH: chrlvTickArgh(chr); break;
    case ACT_PREARGH: chrlvTickPreArgh(chr); break;
    case ACT_ATTACK: chrlvTickAttack(chr); break;
    case ACT_ATTACKWALK: chrlvTickAttackWalk(chr); break;
    case ACT_ATTACKROLL: chrlvTickAttackRoll(chr); break;
    case ACT_SIDESTEP: chrlvTickSidestep(chr); break;
    case ACT_JUMPOUT: chrlvTickJumpout(chr); break;
    case ACT_RUNPOS: chrlvTickRunPos(chr); break;
    case ACT_PATROL: chrlvTickPatrol(chr); break;
    case ACT_GOPOS: chrlvTickGoPos(chr); break;
    case ACT_SURRENDER:
        // chrActionUpdate zeroes sleep before ai() runs, so this test holds the tick back only if
        // a positive sleep was set in between.
        if (chr->sleep <= 0) chrlvTickSurrender(chr);
        break;
    case ACT_SURPRISED: chrlvTickSurprised(chr); break;
    case ACT_STARTALARM: chrlvTickStartAlarm(chr); break;
    case ACT_THROWGRENADE: chrlvTickThrowGrenade(chr); break;
    case ACT_JARNINTRO: chrlvTickJarnIntro(chr); break;
    default: break;  // init, look at target, turn, test, the player's bodies, null: no tick
    }
}

// Steps 1-4 of the update; the caller has checked g_ClockTimer.
static void chrActionUpdate(ChrRecord *chr) {
    // 1.
    s32 sleep;
    // A character still in ACT_INIT starts from a sleep of 0 whatever its field holds, so the
    // subtraction below normally makes it due in this same update.
    if (chr->actiontype == ACT_INIT) {
        chr->chrflags |= CHRFLAG_INIT;
        chrlvMergeKneelToStand(chr, 0);
        sleep = 0;
    } else {
        sleep = chr->sleep;
    }
    // 2.
    if (chr->hidden & CHRHIDDEN_TIMER_ACTIVE) chr->timer60 += g_ClockTimer;
    // 3. The counter is a byte: it wraps.
    chr->sleep = (s8)(u8)(sleep - g_ClockTimer);
    // 4.
    const bool always = (chr->chrflags & CHRFLAG_00040000) != 0;
    // A result of exactly 0 still waits: with 2 clock units per update, a sleep of 2 gives 0 and
    // returns, and the next update gives -2 and acts. CHRFLAG_00040000 skips this wait and the
    // governor below.
    if (chr->sleep >= 0 && !always) return;
    chr->sleep = 0;
    bool run = true;
    const s32 global = chrGlobalRecordIndex(chr);
    // Background records run their list only once at least 2 clock units have gathered. At 1 unit
    // per update the accumulator goes 0, 1, then 2, so ai() runs every second update; at 2 or more
    // it runs each time the record is due. Either ramrom flag switches this off.
    if (global >= 0 && !get_is_ramrom_flag() && !get_recording_ramrom_flag() && !chrAiGovOff() && !always) {
        u8 acc = portAiGovAcc[global];
        if (acc > CHR_AIGOV_CAP) acc = CHR_AIGOV_CAP;
        acc = (u8)(acc + g_ClockTimer);
        if (acc <= 1) {
            portAiGovAcc[global] = acc;
            run = false;
        } else {
            portAiGovAcc[global] = 0;
        }
    }
    // Holding back the list does not hold back the action: the state tick and the clearing below
    // still happen.
    if (run) ai(chr, PROP_TYPE_CHR);
    chrActionStateTick(chr);
    // These marks are cleared last, and not at all while the character sleeps, so whatever was set
    // during the sleep is still there for ai() and the state tick.
    chr->hidden &= (u16) ~(CHRHIDDEN_ALERT_GUARD_RELATED | CHRHIDDEN_BACKGROUND_AI);
    chr->chrflags &= ~(u32)CHRFLAG_NEAR_MISS;
    chr->chrseeshot = -1;
    chr->chrseedie = -1;
}

void chrlvActionTick(ChrRecord *chr) {
    if (!chr || g_ClockTimer <= 0) return;
    chrActionUpdate(chr);
}

// A lastseetarget60 of 0 or less means no sighting. The limit is inclusive: with 119 units, a
// sighting at 1000 still counts at 1119 but not at 1120.
static s32 chrSawTarget(const ChrRecord *chr, s32 units) {
    return chr->lastseetarget60 > 0 && g_GlobalTimer - chr->lastseetarget60 <= units;
}

static void chrDump(void) {
    player *p = g_CurrentPlayer;
    if (p && p->prop) {
        const u32 count = osGetCount();
        const f32 wall = ((f32)(count >> 16) * 65536.0f + (f32)(count & 0xFFFF)) / 46875.0f;
        portConLogf("qv: jarn: t=%d wall=%.0f pos=(%.0f,%.0f,%.0f) prop_stan=%p tile=%p tile_portals=%p\n", g_GlobalTimer,
               (double)wall, (double)p->prop->pos.x, (double)p->prop->pos.y, (double)p->prop->pos.z,
               (void *)p->prop->stan, (void *)p->collision_info.current_tile_ptr,
               (void *)p->collision_info.current_tile_ptr_for_portals);
    }
    for (s32 i = 0; i < g_NumChrSlots && g_ChrSlots; i++) {
        ChrRecord *c = &g_ChrSlots[i];
        if (!c->prop || !c->model) continue;
        // These stay -1 in the printed line for a character that is neither on patrol nor going to
        // a position.
        s32 mode = -1, step = -1, lastvis = -1;
        if (c->actiontype == ACT_PATROL) {
            mode = c->act_patrol.waydata.mode;
            step = c->act_patrol.nextstep;
            lastvis = c->act_patrol.lastvisible60;
        } else if (c->actiontype == ACT_GOPOS) {
            mode = c->act_gopos.waydata.mode;
            lastvis = c->act_gopos.unk9c;
        }
        portConLogf("qv: chr %2d num=%4d body=%3d head=%3d act=%2d pos=(%.0f,%.0f,%.0f) sawtarget=%d ailist=%p aioff=%d "
               "flags=%08x onscr=%d mode=%d step=%d lastvis=%d\n",
               i, c->chrnum, c->bodynum, c->headnum, c->actiontype, (double)c->prop->pos.x, (double)c->prop->pos.y,
               (double)c->prop->pos.z, chrSawTarget(c, CHR_DUMP_SAWTARGET_UNITS), (void *)c->ailist, c->aioffset,
               c->chrflags, (c->prop->flags & PROPFLAG_ONSCREEN) ? 1 : 0, mode, step, lastvis);
        if (c->ailist) {
            const u8 *b = (const u8 *)c->ailist + c->aioffset;
            portConLogf("qv: chr %2d aicmd=0x%02x args=%02x %02x %02x %02x\n", i, b[0], b[1], b[2], b[3], b[4]);
        }
    }
}

// Only the background records are updated here; the characters in g_ChrSlots are just dumped and
// counted, and get their own updates through chrlvActionTick.
void chrlvAllChrTick(void) {
    // 1.
    (void)get_numguards();
    // 2.
    for (s32 i = 0; i < g_ActiveChrsCount && g_ActiveChrs; i++) {
        // This calls chrActionUpdate directly, past the clock check in chrlvActionTick, so the
        // check is repeated here.
        if (g_ClockTimer > 0) chrActionUpdate(&g_ActiveChrs[i]);
    }
    // 3.
    if (sChrDumpOn < 0) sChrDumpOn = getenv("QV_CHRDUMP") ? 1 : 0;
    if (sChrDumpOn) {
        // The counter moves only while the dump is on, and the old value is tested, so the very
        // first call prints.
        if (sChrDumpCalls++ % CHR_DUMP_PERIOD == 0) chrDump();
    }
    // 4.
    g_SeenJarnRecentlyGuardCount = 0;
    s32 seen = 0;
    for (s32 i = 0; i < g_NumChrSlots && g_ChrSlots; i++) {
        if (g_ChrSlots[i].model && chrSawTarget(&g_ChrSlots[i], CHR_SEEN_RECENTLY_UNITS)) seen++;
    }
    if (seen) g_SeenJarnRecentlyGuardCount = seen;
}
