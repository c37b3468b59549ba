// The animation segments of the test cartridge (see testcart_anims.h).
#include "testcart_anims.h"

#include "game/chr/animations.h"
#include "game/chr/chranim_places.h"
#include "game/model/animlists.h"
#include "testcart.h"

// Room between the first list's records for the descriptors and root
// streams: nothing of the lists lies from 0x9A4 up to 0x2000.
#define TC_ANIM_POOL 0xA00u
// One slot holds a kind's 24 descriptor bytes and its root stream. The gait is the largest user:
// 28 frames of 56 bits make 196 bytes, so 220 of the 256. The last of the 18 slots ends at 0x1C00.
#define TC_ANIM_POOL_STRIDE 0x100u
// Relies on TC_ANIM_COMBAT being the highest kind; a kind numbered above it would get neither
// descriptors nor joint data.
#define TC_ANIM_KINDS (TC_ANIM_COMBAT + 1)
#define TC_ANIM_DESCS 4
#define TC_ANIM_ROOT_BITS 44 /* x 12, z 16, turn 16 */
#define TC_ANIM_GAIT_ROOT_BITS 56 /* x 12, y 12, z 16, turn 16 */
#define TC_ANIM_ENTRY_STRIDE 0x400u

struct TcAnimRoot {
    int x, y, z, turn;
};

static const ANIMATIONS kTcReactAnims[] = {
    ANIM_extending_left_hand, ANIM_fire_jump_to_side_left, ANIM_fire_standing_draw_one_handed_weapon_fast,
    ANIM_fire_throw_grenade,  ANIM_jump_backwards,          ANIM_look_around,
    ANIM_side_step_left,      ANIM_slide_left,              ANIM_slide_right,
    ANIM_surrendering_armed,  ANIM_surrendering_armed_drop_weapon,
};

// The watch is left out although its root stays put: it keeps a stream, and its joint bytes change
// from frame to frame.
static bool kindStill(int kind) { return kind == TC_ANIM_IDLE || kind == TC_ANIM_STANDUP || kind == TC_ANIM_REACT ||
                                    kind == TC_ANIM_EYE || kind == TC_ANIM_COMBAT; }

static int kindFrames(int kind) {
    if (kind == TC_ANIM_IDLE) return TC_ANIM_IDLE_FRAMES;
    if (kind == TC_ANIM_STANDUP) return TC_ANIM_STANDUP_FRAMES;
    if (kind == TC_ANIM_GAIT) return TC_ANIM_GAIT_FRAMES;
    if (kind == TC_ANIM_WATCH) return TC_ANIM_WATCH_FRAMES;
    if (kind == TC_ANIM_REACT) return TC_ANIM_REACT_FRAMES;
    if (kind == TC_ANIM_EYE) return TC_ANIM_EYE_FRAMES;
    if (kind == TC_ANIM_COMBAT) return CHR_COMBAT_ANIM_FRAMES;
    // The locomotion kinds fall through to the turn's count; both are 8 frames.
    return kind == TC_ANIM_WALK || kind == TC_ANIM_WRAP ? TC_ANIM_WALK_FRAMES : TC_ANIM_TURN_FRAMES;
}

// Only the gait and the locomotion kinds depend on f. Locomotion kind 2 at frame 3 has z 10 + 8 +
// 6 = 24.
static TcAnimRoot kindRoot(int kind, int f) {
    switch (kind) {
    case TC_ANIM_WALK: return {0, TC_ANIM_WALK_Y, TC_ANIM_WALK_DZ, 0};
    case TC_ANIM_WRAP: return {TC_ANIM_WRAP_DX, TC_ANIM_WALK_Y, TC_ANIM_WALK_DZ, 0};
    case TC_ANIM_TURN: return {0, TC_ANIM_WALK_Y, 0, TC_ANIM_TURN_STEP};
    case TC_ANIM_GAIT: return {0, TC_ANIM_GAIT_Y(f), TC_ANIM_GAIT_DZ, 0};
    case TC_ANIM_WATCH: return {0, 0, 0, 0};
    case TC_ANIM_IDLE:
    case TC_ANIM_STANDUP:
    case TC_ANIM_REACT:
    case TC_ANIM_EYE:
    case TC_ANIM_COMBAT: return {0, TC_ANIM_WALK_Y, 0, 0};
    default: return {TC_ANIM_LOCO_X, TC_ANIM_LOCO_Y, TC_ANIM_LOCO_Z(kind - TC_ANIM_LOCO0, f), 0};
    }
}

// The order of the tests matters, since an offset can belong to several groups and the first match
// decides.
int tcAnimKindAt(uint32_t offset) {
    if (offset == TC_ANIM_WRAP_AT) return TC_ANIM_WRAP;
    if (offset == TC_ANIM_TURN_AT) return TC_ANIM_TURN;
    // Must come before the locomotion loop, which would otherwise claim the run's offset.
    if (offset == TC_ANIM_GAIT_WALK_AT || offset == TC_ANIM_GAIT_RUN_AT) return TC_ANIM_GAIT;
    if (offset == TC_ANIM_WATCH_AT) return TC_ANIM_WATCH;
    if (offset == animOffsetOf(ANIM_jarn_eye_walk) || offset == animOffsetOf(ANIM_jarn_eye_fire)) return TC_ANIM_EYE;
    if (offset == animOffsetOf(ANIM_idle) || offset == animOffsetOf(ANIM_idle_unarmed)) return TC_ANIM_IDLE;
    // The body crouch has to be caught here, ahead of the direct offsets that become idles.
    if (offset == animOffsetOf(ANIM_fire_kneel_left_leg) || offset == TC_ANIM_BODY_CROUCH_AT ||
        offset == animOffsetOf(ANIM_fire_kneel_forward_one_handed_weapon_slow) ||
        offset == animOffsetOf(ANIM_spotting_jarn))
        return TC_ANIM_STANDUP;
    for (ANIMATIONS a : kTcReactAnims) {
        if (offset == animOffsetOf(a)) return TC_ANIM_REACT;
    }
    for (ANIMATIONS a : kChrCombatNamed) {
        if (offset == animOffsetOf(a)) return TC_ANIM_COMBAT;
    }
    for (int p : kChrDeathPlaces) {
        if (offset == kAnimTableList1[p]) return TC_ANIM_COMBAT;
    }
    for (int p : kChrFlinchPlaces) {
        if (offset == kAnimTableList1[p]) return TC_ANIM_COMBAT;
    }
    for (int p : kChrBlastPlaces) {
        if (offset == kAnimTableList1[p]) return TC_ANIM_COMBAT;
    }
    for (int k = 0; k < TC_ANIM_LOCO_KINDS; k++) {
        if (kAnimLocomotionOffsets[k] == offset) return TC_ANIM_LOCO0 + k;
    }
    for (const uint32_t *e = kAnimDirectOffsets; *e; e++) {
        if (*e == offset) return TC_ANIM_IDLE;
    }
    return TC_ANIM_WALK;
}

// Writes value's low bits most significant first at bit position at.
static void putBits(uint8_t *p, uint32_t at, uint32_t bits, uint32_t value) {
    // Bits are only ever set, so the target must start out zeroed. The walk's z of 10 is stored as
    // 5 in 16 bits at bit 12, which sets bits 25 and 27: byte 3 becomes 0x50.
    for (uint32_t i = 0; i < bits; i++) {
        const uint32_t b = at + i;
        if (value >> (bits - 1 - i) & 1) p[b / 8] |= (uint8_t)(0x80 >> (b % 8));
    }
}

static uint32_t kindEntries(int kind) {
    if (kindStill(kind)) return TC_ANIM_STILL_ENTRIES + (uint32_t)(kind - TC_ANIM_IDLE) * TC_ANIM_STILL_ENTRY_STRIDE;
    // The wrapping kind's extra byte gives it 0x401, the odd start its joint data needs.
    return (uint32_t)kind * TC_ANIM_ENTRY_STRIDE + (kind == TC_ANIM_WRAP ? 1 : 0);
}

static void tcAnimRecord(uint8_t *out, uint32_t at) {
    const int kind = tcAnimKindAt(at);
    const uint32_t desc = TC_ANIM_POOL + (uint32_t)kind * TC_ANIM_POOL_STRIDE;
    uint8_t *h = out + at;
    // Joint data is named by its offset in the buffer tcBuildAnimEntries fills, while the
    // descriptor and stream offsets below count from the start of this one.
    tcPut32(h + 0, kindEntries(kind));
    tcPut16(h + 4, (uint32_t)kindFrames(kind));
    h[6] = 8; // bits per joint angle
    h[7] = kind == TC_ANIM_WRAP ? 1 : 0;
    tcPut32(h + 8, desc);
    // A still record's root values are constants.
    tcPut16(h + 12, kindStill(kind) ? 0 : kind == TC_ANIM_GAIT ? TC_ANIM_GAIT_ROOT_BITS : TC_ANIM_ROOT_BITS);
    tcPut16(h + 14, TC_ANIM_JOINT_BYTES * 8);
    tcPut32(h + 16, desc + TC_ANIM_DESCS * 6);
}

// Lays down four six-byte descriptors (x, y, z, turn), each a bit offset, a bit count, a zero byte
// and a value offset, then the packed root stream.
static void tcAnimKind(uint8_t *out, int kind) {
    uint8_t *d = out + TC_ANIM_POOL + (uint32_t)kind * TC_ANIM_POOL_STRIDE;
    const struct {
        uint32_t bitOffset, bitCount, valueOffset;
    } plain[TC_ANIM_DESCS] = {{0, 12, 0}, {12, 0, TC_ANIM_WALK_Y}, {12, 16, 5}, {28, 16, 0}},
      gait[TC_ANIM_DESCS] = {{0, 12, 0}, {12, 12, 0}, {24, 16, 5}, {40, 16, 0}};
    const bool isGait = kind == TC_ANIM_GAIT;
    const auto *descs = isGait ? gait : plain;
    for (int i = 0; i < TC_ANIM_DESCS; i++) {
        tcPut16(d + i * 6, descs[i].bitOffset);
        d[i * 6 + 2] = kindStill(kind) ? 0 : (uint8_t)descs[i].bitCount;
        d[i * 6 + 3] = 0;
        // With no stored bits the value offset is the whole value, so z's 5 must go too or a still
        // body would sit at z 5.
        uint32_t off = kindStill(kind) ? 0 : descs[i].valueOffset;
        // Replaces the table's y with the kind's own: 40 for locomotion, 0 for the watch.
        if (i == 1 && !isGait) off = (uint32_t)kindRoot(kind, 0).y;
        tcPut16(d + i * 6 + 4, off);
    }
    if (kindStill(kind)) return; // no stream: every frame's root values are the descriptors' constants
    uint8_t *stream = d + TC_ANIM_DESCS * 6;
    const uint32_t bits = isGait ? TC_ANIM_GAIT_ROOT_BITS : TC_ANIM_ROOT_BITS;
    for (int f = 0; f < kindFrames(kind); f++) {
        const TcAnimRoot r = kindRoot(kind, f);
        // Frames are packed without padding: frame 1 of a 44-bit kind starts in the middle of byte
        // 5.
        uint32_t at = (uint32_t)f * bits;
        // The mask keeps the two's complement low bits, so x -3 is stored as 0xFFD.
        putBits(stream, at, 12, (uint32_t)r.x & 0xFFF);
        at += 12;
        if (isGait) {
            putBits(stream, at, 12, (uint32_t)r.y & 0xFFF);
            at += 12;
        }
        // The watch's z of 0 is stored as 0xFFFB, which comes back to 0 in 16 bits once the value
        // offset of 5 is added.
        putBits(stream, at, 16, (uint32_t)(r.z - 5) & 0xFFFF);
        putBits(stream, at + 16, 16, (uint32_t)r.turn & 0xFFFF);
    }
}

void tcBuildAnimData(uint8_t *out, uint32_t) {
    for (int k = 0; k < TC_ANIM_KINDS; k++) tcAnimKind(out, k);
    for (const uint32_t *list : {kAnimTableList1, kAnimTableList2, kAnimDirectOffsets}) {
        // A zero entry ends each list. An offset found in more than one list is simply written
        // again with the same values.
        for (const uint32_t *e = list; *e; e++) {
            if (*e != ANIMTABLE_NO_ANIMATION) tcAnimRecord(out, *e);
        }
    }
}

void tcBuildAnimEntries(uint8_t *out, uint32_t) {
    for (int k = 0; k < TC_ANIM_KINDS; k++) {
        uint8_t *p = out + kindEntries(k);
        for (int f = 0; f < kindFrames(k); f++) {
            uint8_t *row = p + f * TC_ANIM_JOINT_BYTES;
            if (k == TC_ANIM_GAIT) {
                for (int i = 0; i < TC_ANIM_JOINT_BYTES; i++) row[i] = 0;
                // At frame 0 the wave is at its bottom: the nod is -2 (0xFE) and the turn -4
                // (0xFC).
                row[12] = (uint8_t)TC_ANIM_GAIT_HEAD_NOD(f);
                row[13] = (uint8_t)TC_ANIM_GAIT_HEAD_TURN(f);
                continue;
            }
            // Frame 3 of the walk holds 48 to 63. Values wrap at 256, so the watch's frame 16
            // repeats its frame 0.
            for (int i = 0; i < TC_ANIM_JOINT_BYTES; i++) row[i] = TC_ANIM_JOINT_BYTE(kindStill(k) ? 0 : f, i);
        }
    }
}
