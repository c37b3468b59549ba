// The animation table of the test cartridge: a record at every offset of the
// game's two animation lists (game/model/animlists.h), in a few kinds that
// share their root streams and joint data. Tests hand-work values from the
// numbers below.
#pragma once

#include <stdint.h>

// Root values per frame f: x, y and z (signed 16-bit) and the turn (16-bit
// angle). x is stored in 12 bits (sign-extended), y is a constant (a
// descriptor of 0 bits), z is stored less 5 with a value offset of 5.
enum TcAnimKind {
    TC_ANIM_WALK,  // 10 frames: x 0, y 50, z +10, no turn
    TC_ANIM_WRAP,  // 10 frames that wrap: x 4, y 50, z +10
    TC_ANIM_TURN,  // 8 frames: y 50, turn 12288 (three quarters of a turn in four frames)
    TC_ANIM_GAIT,  // 28 frames: x 0, y a wave about 50 (TC_ANIM_GAIT_Y), z +12 every frame, and a
                   // head-joint turn (TC_ANIM_GAIT_HEAD_*): the head bob's walk and run
    TC_ANIM_LOCO0, // 8 frames each: x -3, y 40, z 10 + 4k + 2f for the k-th locomotion record
    // After the eight locomotion kinds: the characters' still records, which
    // do not move the body (x 0, y 50, z 0, no turn).
    TC_ANIM_IDLE = TC_ANIM_LOCO0 + 8,    // 121 frames: the idles
    TC_ANIM_STANDUP = TC_ANIM_LOCO0 + 9, // 152 frames: kneeling and standing up, spotting
};
#define TC_ANIM_IDLE_FRAMES 121
#define TC_ANIM_STANDUP_FRAMES 152
// The still kinds' joint data lies past the others' (room for 256 frames each).
#define TC_ANIM_STILL_ENTRIES 0x10000u
#define TC_ANIM_STILL_ENTRY_STRIDE 0x1000u
#define TC_ANIM_LOCO_KINDS 8
// The watch's raise (0x42C8): 21 frames (0 to 20) that keep the root still.
#define TC_ANIM_WATCH (TC_ANIM_STANDUP + 1)
#define TC_ANIM_WATCH_AT 0x42C8u
#define TC_ANIM_WATCH_FRAMES 21
// The reactions' still records, long enough for the frames their states use
// (the alarm to 82, the grenade throw to 193, the jump aside to 173, the
// intro's draw to 131, the second fall from 50): the alarm, the left jump
// aside, the intro's draw, the grenade throw, the backward jump, the
// look-around, the sidestep and slides and both surrenders. The right jump
// aside stays a short record: the players' death list shares it.
#define TC_ANIM_REACT (TC_ANIM_WATCH + 1)
#define TC_ANIM_REACT_FRAMES 200
// The title intro's walk and fire: still records of 213 frames (0 to 212,
// the hero's last timer mark).
#define TC_ANIM_EYE (TC_ANIM_REACT + 1)
#define TC_ANIM_EYE_FRAMES 213
// The characters' firing, roll, death, flinch and blast-death records
// (game/chr/chranim_places.h): still records long enough for every frame
// their tables name.
#define TC_ANIM_COMBAT (TC_ANIM_EYE + 1)
// The records the game names outside its lists (animlists.h) are idles,
// long enough for the frames the stage intros start at, but for the players'
// third-person bodies' unarmed crouch (a kneel).
#define TC_ANIM_BODY_CROUCH_AT 0x6C18u
// The head bob's walk (0x4144) and run (0x4070, also a locomotion record).
#define TC_ANIM_GAIT_WALK_AT 0x4144u
#define TC_ANIM_GAIT_RUN_AT 0x4070u
#define TC_ANIM_GAIT_FRAMES 28
#define TC_ANIM_GAIT_DZ 12
// The gait's height wave: a triangle of period 8 frames, 38 to 62 (root y is
// stored in the stream, 12 bits, for this kind only).
#define TC_ANIM_GAIT_TRI(f) ((f) % 8 < 4 ? (f) % 8 : 8 - (f) % 8)
#define TC_ANIM_GAIT_Y(f) (50 + 6 * (TC_ANIM_GAIT_TRI(f) - 2))
// The gait's joint data: every angle 0 but the head joint's (guard joint 4,
// values 12-14): a nod (x) of (tri - 2) and a turn (y) of 2 x (tri - 2)
// steps of 1/256 turn, as signed bytes.
#define TC_ANIM_GAIT_HEAD_NOD(f) (TC_ANIM_GAIT_TRI(f) - 2)
#define TC_ANIM_GAIT_HEAD_TURN(f) (2 * (TC_ANIM_GAIT_TRI(f) - 2))

#define TC_ANIM_WALK_AT 0x1Cu /* the first record of list 1 */
#define TC_ANIM_WRAP_AT 0x144u
#define TC_ANIM_TURN_AT 0x214u
#define TC_ANIM_WALK_FRAMES 10
#define TC_ANIM_TURN_FRAMES 8
#define TC_ANIM_LOCO_FRAMES 8
#define TC_ANIM_WALK_Y 50
#define TC_ANIM_WALK_DZ 10
#define TC_ANIM_WRAP_DX 4
#define TC_ANIM_TURN_STEP 12288
#define TC_ANIM_LOCO_X (-3)
#define TC_ANIM_LOCO_Y 40
// z of frame f of the k-th distinct locomotion record.
#define TC_ANIM_LOCO_Z(k, f) (10 + 4 * (k) + 2 * (f))
// Joint data (a still kind holds frame 0's bytes in every frame): 8 bits per angle, 15 values (5 joints) in 16 bytes per frame;
// value i of frame f is the byte (f * 16 + i) & 0xFF. The wrapping kind's
// joint data starts at an odd offset.
#define TC_ANIM_JOINT_BYTES 16
#define TC_ANIM_JOINT_BYTE(f, i) ((uint8_t)((f) * 16 + (i)))

// The kind of the record at a table offset.
int tcAnimKindAt(uint32_t offset);
void tcBuildAnimData(uint8_t *out, uint32_t size);
void tcBuildAnimEntries(uint8_t *out, uint32_t size);
