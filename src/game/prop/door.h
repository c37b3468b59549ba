// Doors: the door's prop and record at its pad, its open state machine and
// the motion of its open position (acceleration, braking, blocking by
// whatever stands in the way), linked rings and airlocks, automatic closing,
// keys and one-sided locks, two-way swings, the portal it hides, windows
// that fade and shatter, doors clipped as they retract, eyelid and iris
// doors, the door sounds and the use test.
#pragma once

#include "game/model/gamemath.h"
#include "game/prop/setupfile.h"

struct Model;
struct ModelFileHeader;
struct ModelNode;
struct ModelSkeleton;
struct Vertex;
struct ALSoundState;

// The skeletons door model headers name (propmodels_table.h): the standard
// door (switch node 1 its pane, 2 the pane's box, 3 its window), the eyelid
// door (switch nodes 1 and 2 its lids) and the iris door (switch nodes 1 to
// 12, two to a blade). Door models carry no joints: the door's own
// matrices move their parts.
extern struct ModelSkeleton skeleton_door;
extern struct ModelSkeleton skeleton_eyelid_door;
extern struct ModelSkeleton skeleton_iris_door;

#define DOORTYPE_SLIDING 0
#define DOORTYPE_FLEXI1 1
#define DOORTYPE_FLEXI2 2
#define DOORTYPE_FLEXI3 3
#define DOORTYPE_VERTICAL 4
#define DOORTYPE_SWINGING 5
#define DOORTYPE_EYE 6
#define DOORTYPE_IRIS 7
#define DOORTYPE_FALLAWAY 8
#define DOORTYPE_AZTECCHAIR 9

#define DOORSTATE_STATIONARY 0
#define DOORSTATE_OPENING 1
#define DOORSTATE_CLOSING 2
#define DOORSTATE_WAITING 3

#define DOORFLAG_EXTENDEDY 0x0001
#define DOORFLAG_WINDOWED 0x0002
#define DOORFLAG_CLIP_TO_BBOX 0x0004
#define DOORFLAG_FLIP 0x0008

// flags
// Never closes by itself; starts fully open.
#define PROPFLAG_DOOR_KEEPOPEN 0x80000000u
#define PROPFLAG_DOOR_OPENTOFRONT 0x20000000u
#define PROPFLAG_DOOR_TWOWAY 0x08000000u
#define PROPFLAG_CANNOT_ACTIVATE 0x02000000u
// Set by doorInit on every door; a fall-away door loses it when it opens.
#define PROPFLAG_DOOR_INIT 0x00000100u
// flags2
#define PROPFLAG2_DOOR_NOLOCKEDMSG 0x00000004u
#define PROPFLAG2_DOOR_TRIEDLOCKED 0x00000008u
#define PROPFLAG2_DOOR_ONESIDED_SHIFT 27
#define PROPFLAG2_DOOR_ONESIDED_MASK (3u << PROPFLAG2_DOOR_ONESIDED_SHIFT)
#define PROPFLAG2_DOOR_AIRLOCK 0x40000000u
#define PROPFLAG2_DOOR_ALTCOORDSYSTEM 0x80000000u
// runtime_bitflags
#define RUNTIMEBITFLAG_BEENOPENED 0x00000200u
#define RUNTIMEBITFLAG_ACTIVATED 0x00004000u

// Door sound kinds (doorOpenSound) the table knows: 0 to 18.
#define DOOR_SOUND_KINDS 19
#define METAL_SLIDE_OPEN_SFX 202
#define METAL_SLIDE_CLOSE_SFX 203
// The iris's inner blades start turning at this share of its travel.
#define DOOR_IRIS_INNER_START 0.3f
// The use test's reach: horizontal and vertical distance to the door, and
// the padding of its pad's box when the player shares a room with it.
#define DOOR_USE_REACH 200.0f
#define DOOR_USE_PAD_REACH 150.0f
#define DOOR_USE_LOOK_AHEAD 22.5f
// Half the angle (radians) within which both edges count as in front.
#define DOOR_USE_HALF_ANGLE 0.34906587f
// The locked message (bank LPROPOBJ, index 64).
#define DOOR_LOCKED_TEXT 42048
// The cheat that opens every lock.
#ifndef CHEAT_PORT_UNLOCK_DOORS
#define CHEAT_PORT_UNLOCK_DOORS 77
#endif
// The debug trace's entries and the longest replay of a motion profile.
#define DOOR_DBG_ENTRIES 32
#define DOOR_DBG_REPLAY_MAX 100000

// --- Creation and links -------------------------------------------------------------------

// Creates the door's object and prop at pos on tile with the orientation
// mtx (scaled by the model table's scale); vector is the door's opening
// displacement per unit of open position, centre its box centre. The prop,
// or null when no prop or model was free.
PropRecord *doorInit(DoorRecord *door, const coord3d *pos, const Mtxf *mtx, struct StandTile *tile,
                     const coord3d *vector, const coord3d *centre);
// The loader's link pass: the door's ring link is the door at index +
// linkedDoorOffset when that record is a door with a prop (0: none).
void doorLinkFromSetup(DoorRecord *door, s32 index);
// Enables or disables the door's portal when it has one.
void doorActivatePortal(DoorRecord *door);
void doorDeactivatePortal(DoorRecord *door);

// --- Ring walks ----------------------------------------------------------------------------

// The doors of the door's ring in ring order, the door first; the walk ends
// where the ring returns to a door already seen (a ring looping back to a
// door other than the first ends there). At most max doors; the count.
s32 doorGetRing(DoorRecord *door, DoorRecord **out, s32 max);
#define DOOR_RING_MAX 64

// --- State machine ---------------------------------------------------------------------------

void doorSetOpenState(DoorRecord *door, s32 state);
void doorActivate(DoorRecord *door, s32 state);
// A use: opens, closes or reverses the door and its ring.
void doorActivateWrapper(PropRecord *prop);
s32 doorIsClosed(DoorRecord *door);
void doorStartOpen(DoorRecord *door);
void doorStartClose(DoorRecord *door);
void doorFinishOpen(DoorRecord *door);
void doorFinishClose(DoorRecord *door);

// --- The frame step and the motion --------------------------------------------------------

// The owning pass's door step: auto-close, waiting, fall-away doors, motion.
void doorTickFrame(PropRecord *prop);
// Window opacity for the current player (every pass); in a one-player
// stage's owning pass the portal follows it.
void doorTickWindow(PropRecord *prop, s32 owningPass);
s32 updateDoorDisplacement(DoorRecord *door);
void doorTickMotion(DoorRecord *door);

// --- Geometry --------------------------------------------------------------------------------

void doorUpdateBbox(DoorRecord *door);
void doorGetRenderMatrix(DoorRecord *door, Mtxf *m);
// Matrices 1 and up of eyelid and iris doors from matrix 0 (the owning pass
// also sounds the iris's inner blades).
void doorSetRenderMatrices(PropRecord *prop, Mtxf *mtx0);
// Eyelid: matrices 1 and 2 from the two switch nodes' positions.
void doorEyelidMatrices(f32 openPosition, const Mtxf *m0, const coord3d *node1, const coord3d *node2, Mtxf *out);
// Iris: 12 matrices (out[0] is matrix 1) from the 12 switch nodes' positions.
void doorIrisMatrices(f32 openPosition, f32 maxFrac, const Mtxf *m0, const coord3d *nodes, Mtxf *out);
// The iris's inner-blade sound for a move from prev to now: 202 crossing the
// start upwards, 203 downwards, else 0.
s32 doorIrisCrossSound(f32 prev, f32 now, f32 maxFrac);
// Clipped doors whose model's first geometry group (root's child's child)
// is a collision list: the instance draws a clipped copy of its vertices,
// taken from the frame's vertex memory while the door moves.
void doorBuildClippedVertices(DoorRecord *door);
// A resting clipped door moves the copy it draws into its own store (the
// frame's memory does not outlive the frame).
void doorKeepClippedVertices(DoorRecord *door);
// Clips quads (four vertices each; a shorter tail is left alone) to the
// limit: y >= limit for vertical doors, x <= limit for the others.
void doorClipVertices(struct Vertex *v, s32 count, s32 limit, s32 vertical);
void doorShatterWindow(DoorRecord *door);
// The shots a door's window has taken (a byte of the door's record).
static inline s8 &doorWindowHits(DoorRecord *door) { return door->scratch2; }

// --- Use ----------------------------------------------------------------------------------------

s32 doorTestForInteract(PropRecord *prop);
s32 propdoorInteract(PropRecord *prop);
s32 posIsInFrontOfDoor(const coord3d *pos, DoorRecord *door);
void doorsChooseSwingDirection(PropRecord *user, DoorRecord *door);
// The angles (relative to the player's yaw, in (-pi, pi]) of the door's two
// edges seen from the look point; alt picks the pad's other axis.
void doorGetViewAngleRange(DoorRecord *door, const coord3d *look, f32 yaw, f32 *amin, f32 *amax, s32 alt);
// 0 when the door (with its ring) spans the view direction.
s32 doorNotFacingPlayer(DoorRecord *door, const coord3d *look, f32 yaw, s32 alt);

// --- Sounds ----------------------------------------------------------------------------------

// One door sound kind: the one-shots and the loop of the open and close
// starts, the open and close end sounds (0: none).
typedef struct DoorSoundRow {
    s16 openShot[2], openLoop, closeShot[2], closeLoop, openEnd, closeEnd;
} DoorSoundRow;
// The row of a kind; null above the table (plays nothing).
const DoorSoundRow *doorSoundRow(u32 kind);
void doorPlayOpenSound0(DoorRecord *door);
void doorPlayCloseSound0(DoorRecord *door);
void doorPlayOpenSound1(DoorRecord *door);
void doorPlayCloseSound1(DoorRecord *door);
void doorStopSounds(DoorRecord *door);
void doorUpdateSounds(PropRecord *prop);

// --- Debug trace ----------------------------------------------------------------------------

// Ticks the motion profile needs to cover travel from rest (0 when the
// travel or the braking is not positive; at most DOOR_DBG_REPLAY_MAX).
s32 doorDbgExpectTicks(f32 travel, f32 accel, f32 decel, f32 maxSpeed);
// Tests: the bound pads the doors look up (null: the setup's).
void doorSetPadLookupForTest(BoundPadRecord *(*lookup)(s32 padnum));
// Tests: the switches are read again, the trace emptied, the pads the setup's.
void doorResetForTest(void);
