// Bodies, heads and spawning (see chrbody.h).
#include "game/chr/chrbody.h"

#include "deb.h"
#include "game/chr/ailist.h"
#include "game/chr/chranim.h"
#include "game/chr/chrsight.h"
#include "game/files/file.h"
#include "game/level/stan.h"
#include "game/model/animtable.h"
#include "game/model/anim.h"
#include "game/model/modelfile.h"
#include "game/model/modelinst.h"
#include "game/player/cheat.h"
#include "game/prop/initobjects.h"
#include "game/prop/prop.h"
#include "game/prop/setup.h"
#include "game/prop/setupfile.h"
#include "port_console.h"
#include "random.h"
#include "romdata.h"

#include <math.h>

// --- The table and the pools -------------------------------------------------------------------

static ModelFileHeader sChrHeaders[CHR_BODY_ROWS];
// The row index is the body or head number itself. The rows are all zero until chrBodyTableFill
// runs, so each function that reads them must call it first or be reached from one that does.
ChrModelFileRecord c_item_entries[CHR_BODY_ROWS + 1];

// Each entry is a body number and -1 ends the list. Body 5 stands in it four times, which makes it
// four times as likely in a draw over the 42 entries; bodies 9, 25, 41 and 79 are absent and so
// cannot be drawn.
s32 list_of_bodies[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
                        23, 24, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 5,  5,  5,  36, 37, 38, 39, 40, -1};
// The order matters: chrPoolHead picks among four neighbouring entries, so moving a head changes
// which heads can appear together in a stage. Heads 60, 61 and 69 are not in the pool.
s32 random_male_heads[] = {57, 54, 55, 62, 59, 56, 58, 53, 52, 51, 42, 43, 44,
                           45, 46, 47, 48, 49, 50, 63, 64, 65, 66, 67, 68, -1};
s32 random_female_heads[] = {70, 71, 72, 73, -1};
s32 num_bodies, num_male_heads, num_female_heads;

// These are positions in the pools, not body or head numbers; they must go through the lists above
// before they can be used as a row.
u32 current_random_body, current_random_male_head, current_random_female_head;

// Rows are filled from the shared names before anything reads them.
static void chrBodyTableFill(void) {
    // The first row's header doubles as the mark that the table is filled, so repeated calls cost
    // one test and leave loaded headers alone.
    if (c_item_entries[0].header) return;
    for (s32 i = 0; i < CHR_BODY_ROWS; i++) {
        const ChrBodyFileRow &r = kChrBodyFileRows[i];
        const bool head = chrBodyRowIsHead(i);
        ModelFileHeader &h = sChrHeaders[i];
        h = {};
        // A head gets no skeleton because it is attached to a body's instance, which brings one.
        h.Skeleton = head ? nullptr : &skeleton_guard;
        h.numSwitches = head ? CHR_HEAD_FILE_SWITCHES : CHR_BODY_FILE_SWITCHES;
        h.numMatrices = head ? CHR_HEAD_FILE_MATRICES : CHR_BODY_FILE_MATRICES;
        h.BoundingVolumeRadius = head ? CHR_TESTHEAD_RADIUS : CHR_TESTBODY_RADIUS;
        c_item_entries[i] = {&h, r.filename, r.scale, r.pov, r.isMale, r.hasHead, {0, 0}};
    }
    c_item_entries[CHR_BODY_ROWS] = {};
}

s32 chrBodyNumValid(s32 body) { return body >= 0 && body < CHR_BODY_ROWS; }

const ChrModelFileRecord *chrBodyRow(s32 row) {
    chrBodyTableFill();
    return chrBodyNumValid(row) ? &c_item_entries[row] : nullptr;
}
// This checks the range alone and accepts body rows too; chrBodyHeadProblem is what tells a head
// from a body.
s32 chrHeadNumValid(s32 head) { return head >= 0 && head < CHR_BODY_ROWS; }

// The body must already be in range, since it indexes the row table here. Body 0 with head 5 is
// refused, because row 5 is a body; body 6 with head 5 passes, because body 6 carries its own head
// and the number goes unused. A negative head means none was asked for and passes.
const char *chrBodyHeadProblem(s32 body, s32 head) {
    if (chrBodyRowIsHead(body)) return "the body number names a head";
    // A body that carries its own head takes none; any other head number
    // must name a head, or a body's tree would be hung inside a body.
    if (head >= 0 && !kChrBodyFileRows[body].hasHead && !chrBodyRowIsHead(head))
        return "the head number names no head";
    return nullptr;
}

// Pool lengths, counted once; a count of 0 draws but picks entry 0.
static u32 poolMod(u32 value, s32 count) { return count > 0 ? value % (u32)count : 0; }

void chrBodyTableForget(void) {
    chrBodyTableFill();
    for (s32 i = 0; i < CHR_BODY_ROWS; i++) {
        ModelFileHeader *h = c_item_entries[i].header;
        // Clearing the root also wipes the mark of a refused file, so such a row is tried afresh
        // in the next stage.
        h->RootNode = nullptr;
        h->Switches = nullptr;
        h->Textures = nullptr;
        h->isLoaded = 0;
        h->numRecords = h->numOwnRecords = 0;
    }
}

void bodiesReset(s32) {
    debCallNote("bodiesReset");  // the stage load's order, for its tests
    // The counts have to be there before the draws: with a count of 0, poolMod would give entry 0
    // whatever was drawn.
    if (num_bodies <= 0 || num_male_heads <= 0 || num_female_heads <= 0) reset_counter_rand_body_head();
    chrBodyTableForget();
    // The order of the three draws is part of the result: the same random sequence gives other
    // bodies and heads if they are swapped.
    current_random_male_head = poolMod(randomGetNext(), num_male_heads);
    current_random_female_head = poolMod(randomGetNext(), num_female_heads);
    current_random_body = poolMod(randomGetNext(), num_bodies);
}

// Loads a row's file once per stage; false when the image lacks it or it
// was refused (the row stays empty for the stage).
static bool chrLoadRow(s32 row) {
    ModelFileHeader *h = c_item_entries[row].header;
    // The root node has three states: null means not tried yet, the shared empty node means tried
    // and refused, and anything else is a loaded tree.
    if (h->RootNode) return h->RootNode != &s_portEmptyModelNode;
    const char *name = c_item_entries[row].filename;
    const s32 index = fileGetIndex(name);
    if (index <= 0 || !romdataFileServed(index)) {
        portConLogf("qv: chr: model file %s (row %d) is not in the ROM image - no model this stage\n", name, row);
        // The empty node makes later calls return at the top, so the message is logged once per
        // stage and not for every guard that wants this row.
        h->RootNode = &s_portEmptyModelNode;
        return false;
    }
    fileLoad(h, name);
    if (!h->RootNode || h->RootNode == &s_portEmptyModelNode) return false;
    // This needs the tree the load has just put in the header, and it must come before the first
    // instance is made from it.
    modelCalculateRwDataLen(h);
    return true;
}

static ModelNode *chrBodyHeadNode(const ModelFileHeader *h) {
    // The count is tested before the array is read, so a file with too few switches gives a body
    // without a head node, not a read past the end.
    if (!h || !h->Switches || h->numSwitches <= CHR_BODY_HEAD_SWITCH) return nullptr;
    return h->Switches[CHR_BODY_HEAD_SWITCH];
}

// A model passed in is used in place of a new instance. If attaching the head fails, that model
// too goes to clear_aircraft_model_obj, while the earlier failures leave it untouched.
Model *makeonebody(s32 body, s32 head, ModelFileHeader *bodyHeader, ModelFileHeader *headHeader, s32 sunglasses,
                   Model *model) {
    chrBodyTableFill();
    // Only the upper end of head is tested, because a negative head is a valid request for no
    // head.
    if (!chrBodyNumValid(body) || head >= CHR_BODY_ROWS) {
        portConLogf("qv: chr: body %d head %d out of range (0..%d) - no model\n", body, head, CHR_BODY_ROWS - 1);
        return nullptr;
    }
    if (const char *why = chrBodyHeadProblem(body, head)) {
        portConLogf("qv: chr: body %d head %d: %s - no model\n", body, head, why);
        return nullptr;
    }
    const ChrModelFileRecord &b = c_item_entries[body];
    // 1.
    f32 scale = 0.1f * b.scale;
    const f32 pov = b.pov;
    // The cheats multiply. A row scale of 1.0 starts at 0.1; the first cheat makes it 0.08, the
    // second 0.05, both together 0.04. The second one looks at the head number but shrinks the
    // whole instance.
    if (cheatIsActive(CHEAT_GROB_MODE)) scale *= 0.8f;
    if (cheatIsActive(CHEAT_TINY_JARN) && head >= CHR_HERO_HEAD_FIRST && head <= CHR_HERO_HEAD_LAST) scale *= 0.5f;
    // 2.
    if (!bodyHeader) bodyHeader = b.header;
    // Only the table's own header is loaded on demand; a caller that brings another header must
    // have loaded it, which the next test checks.
    if (bodyHeader == b.header && !chrLoadRow(body)) return nullptr;
    if (!bodyHeader->RootNode) return nullptr;
    // 3.
    ModelNode *headNode = chrBodyHeadNode(bodyHeader);
    // If any of the three conditions fails, the body is built as it is in step 4. A body without
    // its own head and with head -1 therefore comes out headless, not refused.
    if (!b.hasHead && head >= 0 && headNode) {
        if (!headHeader) headHeader = c_item_entries[head].header;
        if (headHeader == c_item_entries[head].header && !chrLoadRow(head)) return nullptr;
        // The body's instance needs room for the head's words as well; the
        // file's own count is restored on every way out.
        const s16 own = bodyHeader->numRecords;
        // The header is shared by all instances of this body. With 40 records of its own and 6 for
        // the head, the instance is made with 46; without the restore below, the next one would
        // start from 46 and grow to 52.
        bodyHeader->numRecords = (s16)(own + headHeader->numRecords);
        if (!model) model = modelmgrInstantiateModelWithAnim(bodyHeader);
        if (model) {
            modelSetScale(model, scale);
            modelSetAnimTranslationScale(model, pov);
        }
        bodyHeader->numRecords = own;
        if (!model) return nullptr;
        if (!modelAttachHead(model, headNode, headHeader)) {
            portConLogf("qv: chr: body %d head %d: the head could not be attached - no model\n", body, head);
            clear_aircraft_model_obj(model);
            return nullptr;
        }
        // The glasses are left off by clearing the switch node's word in this instance, so other
        // characters with the same head keep theirs. It has to follow the attach, which makes the
        // head's nodes part of the model.
        if (!sunglasses && headHeader->numSwitches > 0 && headHeader->Switches &&
            headHeader->Switches[CHR_HEAD_SUNGLASSES_SWITCH]) {
            if (u32 *rw = modelGetNodeRwData(model, headHeader->Switches[CHR_HEAD_SUNGLASSES_SWITCH])) *rw = 0;
        }
        return model;
    }
    // 4.
    if (!model) model = modelmgrInstantiateModelWithAnim(bodyHeader);
    if (!model) return nullptr;
    modelSetScale(model, scale);
    modelSetAnimTranslationScale(model, pov);
    return model;
}

Model *setup_chr_instance(s32 body, s32 head, ModelFileHeader *bodyHeader, ModelFileHeader *headHeader,
                          s32 sunglasses) {
    return makeonebody(body, head, bodyHeader, headHeader, sunglasses, nullptr);
}

Model *retrieve_header_for_body_and_head(s32 body, s32 head, u32 bitflags) {
    chrBodyTableFill();
    // The range test comes before the table is indexed below and gives null without a message.
    if (!chrBodyNumValid(body) || head >= CHR_BODY_ROWS) return nullptr;
    s32 sunglasses = 0;
    // The full flag wins when both are set. The half flag takes one random draw and gives glasses
    // when its low bit is 0; without it no draw is made.
    if (bitflags & GUARD_SUNGLASSES) sunglasses = 1;
    else if (bitflags & GUARD_SUNGLASSES_HALF) sunglasses = (randomGetNext() & 1) == 0;
    ModelFileHeader *headHeader = nullptr;
    if (head >= 0 && !c_item_entries[body].hasHead) headHeader = c_item_entries[head].header;
    return setup_chr_instance(body, head, c_item_entries[body].header, headHeader, sunglasses);
}

s32 get_random_head(s32 body) {
    chrBodyTableFill();
    // The draw is made before the sex is looked at, so every call uses exactly one random number.
    // Unlike chrPoolHead, this picks from the whole pool, and an invalid body gets a male head.
    const u32 r = randomGetNext();
    if (chrBodyNumValid(body) && !c_item_entries[body].isMale)
        return random_female_heads[poolMod(r, num_female_heads)];
    return random_male_heads[poolMod(r, num_male_heads)];
}

// The pool heads of the setup and spawn rules: male heads from four
// consecutive entries (one draw), the stage's one female head (no draw).
static s32 chrPoolHead(s32 body) {
    // The sum wraps round the end of the pool. With 25 heads and a position of 23, the draws 0 to
    // 3 give entries 23, 24, 0 and 1, which are heads 67, 68, 57 and 54.
    if (c_item_entries[body].isMale)
        return random_male_heads[poolMod((randomGetNext() & 3) + current_random_male_head, num_male_heads)];
    return random_female_heads[poolMod(current_random_female_head, num_female_heads)];
}

// --- The setup's guards --------------------------------------------------------------------------

void expand_09_characters(s32, GuardRecord *guard, s32 index) {
    // The table is needed here already, because hasHead and isMale are read before a model is
    // built. Every early return below leaves guard->Data as it was.
    chrBodyTableFill();
    if (!guard) return;
    // 1. Numbers from the file are checked before anything is read through
    // them; the setup's record check reports the guard as not made.
    PadRecord *pad = setupGetPad(guard->PadID);
    if (!pad) {
        portConLogf("qv: chr: guard %d (chrnum %d): pad %d is not in the setup (%d pads) - not made\n", index,
                    guard->chrnum, guard->PadID, setupPadCount());
        return;
    }
    coord3d pos;
    StandTile *tile;
    // The guard stands at the position and tile found here, not at the pad's own.
    if (!getposstan(&pad->pos, pad->stan, CHR_SPAWN_RADIUS, &pos, &tile)) return;
    // 2.
    s32 body = guard->BodyID;
    // The position is fixed at stage load, so all guards with a random body share one body in a
    // stage. Position 9 gives body 10, as the list skips 9.
    if (body == GUARD_RANDOM_BODY) body = list_of_bodies[poolMod(current_random_body, num_bodies)];
    if (!chrBodyNumValid(body) || guard->HeadID >= CHR_BODY_ROWS) {
        portConLogf("qv: chr: guard %d (chrnum %d): body %d head %d out of range (0..%d) - not made\n", index,
                    guard->chrnum, body, guard->HeadID, CHR_BODY_ROWS - 1);
        return;
    }
    if (const char *why = chrBodyHeadProblem(body, guard->HeadID)) {
        portConLogf("qv: chr: guard %d (chrnum %d): body %d head %d: %s - not made\n", index, guard->chrnum, body,
                    guard->HeadID, why);
        return;
    }
    // 3.
    s32 head;
    // The -1 is also what headnum records for a body with its own head.
    if (c_item_entries[body].hasHead) head = -1;
    else if (guard->HeadID >= 0) head = guard->HeadID;
    else head = chrPoolHead(body);
    // 4.
    Model *model = retrieve_header_for_body_and_head(body, head, guard->bitflags);
    if (!model) return;
    // 5., 6.
    const f32 angle = atan2f(pad->look.x, pad->look.z);
    AIRecord *ailist = (AIRecord *)ailistFindById(guard->AIListID);
    // 7. A model no character uses goes back to its pool.
    PropRecord *prop = chrAllocate(model, &pos, angle, tile, ailist);
    if (!prop) {
        clear_aircraft_model_obj(model);
        return;
    }
    // 8.
    chrpropActivate(prop);
    chrpropEnable(prop);
    // 9.
    ChrRecord *chr = prop->chr;
    chr->chrnum = (s16)guard->chrnum;
    // The record's health becomes the hearing scale in thousandths, so 1000 gives 1.0 and 500
    // gives 0.5; ReactionTime becomes the vision range unscaled.
    chr->hearingscale = (f32)guard->health / 1000.0f;
    chr->visionrange = (f32)guard->ReactionTime;
    chr->padpreset1 = (s16)guard->Preset;
    chr->chrpreset1 = (s16)guard->chrpreset1;
    chr->headnum = (s8)head;
    chr->bodynum = (s8)body;
    if (guard->bitflags & GUARD_CLONE) chr->chrflags |= CHRFLAG_CLONE;
    if (guard->bitflags & GUARD_INVINCIBLE) chr->chrflags |= CHRFLAG_INVINCIBLE;
    // 10.
    guard->Data = chr;
}

// --- Run-time spawns -----------------------------------------------------------------------------

// A cylinder of the character's radius at x, z is clear of walls and props.
static bool chrSpawnSpotClear(StandTile *tile, f32 x, f32 z) {
    // The test works on a copy of the tile pointer, so the caller's tile stays as it was. A
    // negative result means nothing was hit.
    StandTile *cursor = tile;
    return stanTestVolume(&cursor, x, z, CHR_SPAWN_RADIUS, CDTYPE_OBJS | CDTYPE_DOORS | CDTYPE_PLAYERS |
                                                            CDTYPE_CHRS | CDTYPE_PATHBLOCKER,
                          0.0f, 1.0f) < 0;
}

// On success pos and tile are changed together or both left alone; on failure both keep their
// values. Unless allowonscreen is set, a spot must also be off screen.
s32 chrAdjustPosForSpawn(coord3d *pos, StandTile **tile, f32 angle, s32 allowonscreen) {
    // 1.
    if (chrSpawnSpotClear(*tile, pos->x, pos->z) && (allowonscreen || chrIsPosOffScreen(pos, *tile)))
        return 1;
    // 2. Eight directions, a quarter pi apart, from the facing on.
    f32 a = angle;
    // One ring is tried, at the same height. With angle 0 the first candidate is 60 units along
    // +z, the next about 42.4 along both x and z, and the last is at seven quarters of pi.
    for (s32 i = 0; i < 8; i++) {
        coord3d cand = {{pos->x + CHR_SPAWN_STEP * sinf(a), pos->y, pos->z + CHR_SPAWN_STEP * cosf(a)}};
        StandTile *cursor = *tile;
        // The line test must come first: it moves the cursor to the candidate's tile, which the
        // spot test then starts from and the caller receives. Players and characters do not block
        // the line, though they do block the spot itself.
        if (stanTestLineUnobstructed(&cursor, pos->x, pos->z, cand.x, cand.z,
                                     CDTYPE_OBJS | CDTYPE_DOORS | CDTYPE_PATHBLOCKER, 0.0f, 1.0f, 0.0f, 1.0f) &&
            chrSpawnSpotClear(cursor, cand.x, cand.z) && (allowonscreen || chrIsPosOffScreen(&cand, cursor))) {
            pos->x = cand.x;
            pos->z = cand.z;
            *tile = cursor;
            return 1;
        }
        a += (f32)M_PI_4;
        if (a >= 2.0f * (f32)M_PI) a -= 2.0f * (f32)M_PI;
    }
    // 3.
    return 0;
}

PropRecord *chrSpawnAtCoord(s32 body, s32 head, coord3d *pos, StandTile *tile, f32 angle, AIRecord *ailist,
                            u32 spawnflags) {
    // Nothing is allocated until a clear spot is found, so a refusal up to then has nothing to
    // give back. The slot test just below refuses at 2 free slots and goes ahead at 3.
    chrBodyTableFill();
    // 1.
    if (chrGetNumFree() <= CHR_SPAWN_SPARE_SLOTS) return nullptr;
    if (!chrBodyNumValid(body) || head >= CHR_BODY_ROWS) {
        portConLogf("qv: chr: spawn of body %d head %d refused: out of range (0..%d)\n", body, head,
                    CHR_BODY_ROWS - 1);
        return nullptr;
    }
    // 2. The row's own head is not consulted here: the number is recorded.
    if (head < 0) head = chrPoolHead(body);
    // 3.
    coord3d at = *pos;
    // The search moves these copies, so the caller's position stays unchanged.
    StandTile *atTile = tile;
    if (!chrAdjustPosForSpawn(&at, &atTile, angle, (spawnflags & GUARD_SPAWN_ON_SCREEN) != 0)) return nullptr;
    // 4.
    Model *model = retrieve_header_for_body_and_head(body, head, spawnflags);
    if (!model) return nullptr;
    // 5. A model no character uses goes back to its pool.
    PropRecord *prop = chrAllocate(model, &at, angle, atTile, ailist);
    if (!prop) {
        clear_aircraft_model_obj(model);
        return nullptr;
    }
    // 6. The prop walk now running still reaches it this frame.
    chrpropActivateThisFrame(prop);
    chrpropEnable(prop);
    // 7.
    prop->chr->headnum = (s8)head;
    // For a body with its own head, headnum here holds a number the model does not show, where a
    // setup guard would hold -1.
    prop->chr->bodynum = (s8)body;
    return prop;
}

PropRecord *chrSpawnAtPad(ChrRecord *chr, s32 body, s32 head, s32 pad, AIRecord *ailist, u32 spawnflags) {
    // The preset number is swapped before any lookup, so it is not taken for a real pad. Without
    // an acting character it becomes -1 and the spawn is refused without a message.
    if (pad == CHR_PAD_PRESET) pad = chr ? chr->padpreset1 : -1;
    if (pad < 0) return nullptr;
    // Numbers from the base up name bound pads, which hold an ordinary pad record inside; both
    // kinds give null for an unknown number.
    PadRecord *p = pad >= SETUP_BOUNDPAD_BASE ? (setupGetBoundPad(pad) ? &setupGetBoundPad(pad)->pad : nullptr)
                                              : setupGetPad(pad);
    if (!p) {
        portConLogf("qv: chr: spawn at pad %d refused: no such pad\n", pad);
        return nullptr;
    }
    coord3d pos = p->pos;
    // The angle is 0 along +z and half pi along +x, the same convention as the sine on x and
    // cosine on z in the spot search.
    return chrSpawnAtCoord(body, head, &pos, p->stan, atan2f(p->look.x, p->look.z), ailist, spawnflags);
}

PropRecord *chrSpawnAtChr(ChrRecord *chr, s32 body, s32 head, s32 chrnum, AIRecord *ailist, u32 spawnflags) {
    ChrRecord *other = chrFindById(chr, chrnum);
    // A character that has been on screen is refused as a place to spawn, as is one without a prop
    // or model.
    if (!other || !other->prop || !other->model || (other->chrflags & CHRFLAG_HAS_BEEN_ON_SCREEN)) return nullptr;
    coord3d pos = other->prop->pos;
    // The search starts where the other character stands, and characters count as obstacles, so
    // the new one can end up 60 units to a side. It takes over the other's facing.
    return chrSpawnAtCoord(body, head, &pos, other->prop->stan, getsubroty(other->model), ailist, spawnflags);
}
