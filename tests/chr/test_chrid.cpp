// Chr ids of AI commands seen from the character running the list, the
// background records as the last resort of a look-up, and the angles,
// distances and targets measured from a placed character.
#include "chr/chr_fixture.h"

#include "game/chr/ailist.h"
#include "game/chr/animations.h"
#include "game/model/anim.h"
#include "game/model/animtable.h"
#include "game/chr/chrsight.h"
#include "game/player/player.h"
#include "random.h"

#include <math.h>

#include <vector>

namespace {

#define PI_F 3.14159265f

// Shared stage for the id and angle tests. It keeps the background record pointer and count aside,
// because a test swaps in records from its own stack and those globals must not outlive it.
class ChrIds : public ChrStage {
  protected:
    void SetUp() override {
        ChrStage::SetUp();
        // A fatal assertion leaves only the function it is in, so a failure in the base set-up or
        // in openFloor has to be tested for here before going on.
        if (HasFatalFailure()) return;
        openFloor(2);
        if (HasFatalFailure()) return;
        savedActive = g_ActiveChrs;
        savedActiveCount = g_ActiveChrsCount;
    }
    void TearDown() override {
        g_ActiveChrs = savedActive;
        g_ActiveChrsCount = savedActiveCount;
        reset_play_data_ptrs();
        ChrStage::TearDown();
    }
    // Facing +z.
    ChrRecord *spawn(f32 x, f32 z) {
        // Null comes back when there is no model or no prop to be had, so callers assert on the
        // result before using it.
        coord3d pos = {{x, 0.0f, z}};
        Model *m = newModel();
        if (!m) return nullptr;
        PropRecord *p = chrAllocate(m, &pos, 0.0f, floor, nullptr);
        return p ? p->chr : nullptr;
    }
    ChrRecord *savedActive = nullptr;
    s32 savedActiveCount = 0;
};

TEST_F(ChrIds, RelativeIdsResolveFromSelf) {
    ChrRecord *self = spawn(500, 500), *other = spawn(600, 500);
    ASSERT_NE(self, nullptr);
    ASSERT_NE(other, nullptr);
    // These three fields are what ids 252, 251 and 250 read. 77 and 78 belong to no spawned
    // character: resolving yields a number without checking that anyone has it.
    self->chrpreset1 = other->chrnum;
    self->chrseeshot = 77;
    self->chrseedie = 78;
    PropRecord *me = testPlayerAt({{500, 0, 300}});
    struct Case {
        s32 id, num;
    } cases[] = {
        {253, self->chrnum}, {252, other->chrnum}, {251, 78}, {250, 77},
        {249, self->chrnum + 10000}, {248, 248}, {17, 17}, {254, 254},
    };
    for (const Case &c : cases) EXPECT_EQ(chrResolveId(self, c.id), c.num) << c.id;
    // With a body attached, 248 gives that body's number; without one it came back unchanged in
    // the table above.
    me->chr = other; // the player's own body
    EXPECT_EQ(chrResolveId(self, 248), other->chrnum);
    me->chr = nullptr;

    EXPECT_EQ(chrFindById(self, 253), self);
    EXPECT_EQ(chrFindById(self, 252), other);
    EXPECT_EQ(chrFindById(self, 249), nullptr); // no clone yet
    // The renumbered character now answers to 249. This has to follow the check of 252, since
    // chrpreset1 still holds the old number.
    other->chrnum = (s16)(self->chrnum + 10000);
    EXPECT_EQ(chrFindById(self, 249), other);
    // A number only a background record has.
    ChrRecord background[2] = {};
    // Both records carry the same number, so the look-up must return the first match. 254 resolves
    // to itself, which lets it reach the background list.
    background[0].chrnum = 254;
    background[1].chrnum = 254;
    g_ActiveChrs = background;
    g_ActiveChrsCount = 2;
    EXPECT_EQ(chrFindById(self, 254), &background[0]);
    EXPECT_EQ(chrFindById(self, 99), nullptr);
}

TEST_F(ChrIds, AnglesDistancesAndTargets) {
    ChrRecord *self = spawn(500, 500);
    ChrRecord *other = spawn(700, 500);
    ASSERT_NE(self, nullptr);
    ASSERT_NE(other, nullptr);
    // Angles run from +z toward +x, so from (500, 500) the other character at +x lies at pi / 2
    // and the player at -z at pi.
    testPlayerAt({{500, 0, 300}})->stan = floor; // straight behind
    g_CurrentPlayer->vv_theta = 90.0f;           // a view yaw of 3 pi / 2
    EXPECT_FLOAT_EQ(chrGetDistanceToJarn(self), 200.0f);
    EXPECT_FLOAT_EQ(chrGetDistanceToChr(self, other->chrnum), 200.0f);
    // A number nobody has gives a distance of exactly 0, the same as standing on the spot.
    EXPECT_EQ(chrGetDistanceToChr(self, 99), 0.0f);
    EXPECT_NEAR(chrGetAngleToJarn(self), PI_F, 1e-5);
    // Despite its name this returns an angle: the two are 200 units apart, yet pi / 2 is expected.
    EXPECT_NEAR(get_distance_actor_to_position(self, &other->prop->pos), PI_F / 2, 1e-5);
    // The line from player to character has angle 0; 0 - 3 pi / 2 wraps by a full turn to pi / 2.
    EXPECT_NEAR(chrGetAngleFromJarn(self), PI_F / 2, 1e-5); // +z seen from a yaw of 3 pi / 2

    // A direction id counts 65536ths of a turn, so 16384 is pi / 2. Forward wins over the chr
    // flag, as the named character stands at pi / 2 but 0 is expected. No flags means the player.
    struct Case {
        const char *what;
        s32 flags, id;
        f32 angle;
    } cases[] = {
        {"forward", ATTACKTYPE_FORWARD | ATTACKTYPE_CHR, other->chrnum, 0.0f},
        {"a direction", ATTACKTYPE_DIRECTION, 16384, PI_F / 2},
        {"a direction a half turn on", ATTACKTYPE_DIRECTION, 32768, PI_F},
        {"a chr", ATTACKTYPE_CHR, other->chrnum, PI_F / 2},
        {"a missing chr: self", ATTACKTYPE_CHR, 99, 0.0f},
        {"the player", 0, 0, PI_F},
    };
    for (const Case &c : cases) EXPECT_NEAR(chrlvDistanceToChrRelated(self, c.flags, c.id), c.angle, 1e-5) << c.what;
    StandTile *tile = nullptr;
    // The result is compared by address: it points into the prop itself, and a missing character
    // falls back to the caller's own position.
    EXPECT_EQ(chrlvGetChrOrPresetLocation(self, ATTACKTYPE_CHR, 99, &tile), &self->prop->pos);
    EXPECT_EQ(chrlvGetChrOrPresetLocation(self, ATTACKTYPE_CHR, other->chrnum, &tile), &other->prop->pos);
    EXPECT_EQ(tile, other->prop->stan);
}

// The same-room test looks 100 degrees either side of the facing.
TEST_F(ChrIds, SameRoomWithinAHundredDegrees) {
    ChrRecord *self = spawn(500, 500);
    ASSERT_NE(self, nullptr);
    // 255 and 265 degrees are 105 and 95 to the other side, so the limit is bracketed on both
    // sides.
    for (f32 deg : {0.0f, 95.0f, 105.0f, 180.0f, 255.0f, 265.0f}) {
        const f32 a = deg * PI_F / 180.0f;
        coord3d pos = {{500 + 300 * sinf(a), 0, 500 + 300 * cosf(a)}};
        const bool ahead = deg < 100.0f || deg > 260.0f;
        EXPECT_EQ(chrlvMaybeSameRoom(self, &pos, floor), ahead ? 1 : 0) << deg;
        // The plain room test ignores the facing and accepts all six points.
        EXPECT_EQ(check_if_position_in_same_room(self, &pos, floor), 1) << deg;
    }
    coord3d outside = {{500, 0, 1500}}; // beyond the wall
    EXPECT_EQ(check_if_position_in_same_room(self, &outside, floor), 0);
}

} // namespace

namespace {

// An animation table of zeros with the two surrender records: 200 frames,
// every joint value 0.
class ChrSurrender : public ChrIds {
  protected:
    void SetUp() override {
        ChrIds::SetUp();
        if (HasFatalFailure()) return;
        savedTable = ptr_animation_table;
        // The size reaches just past the weapon-dropping record, so the other record must not lie
        // further along. The pointer is taken after this, as assign may move the storage.
        table.assign(animOffsetOf(ANIM_surrendering_armed_drop_weapon) + sizeof(ModelAnimation) + 64, 0);
        ptr_animation_table = table.data();
        for (ANIMATIONS a : {ANIM_surrendering_armed, ANIM_surrendering_armed_drop_weapon}) {
            ModelAnimation *rec = anim(a);
            rec->address = -1;
            rec->unk04 = 200;
            // The bit fields and stream are fixture members, so they stay valid as long as the
            // records pointing at them.
            rec->bitDescriptors = fields;
            rec->bitStream = stream;
        }
        savedSeed = g_randomSeed;
    }
    void TearDown() override {
        ptr_animation_table = savedTable;
        g_randomSeed = savedSeed;
        ChrIds::TearDown();
    }
    ModelAnimation *anim(ANIMATIONS a) { return (ModelAnimation *)(table.data() + animOffsetOf(a)); }
    std::vector<u8> table;
    u8 *savedTable = nullptr;
    u64 savedSeed = 0;
    ModelAnimBitField fields[64] = {};
    u8 stream[256] = {};
};

TEST_F(ChrSurrender, NoRoomBehindRaisesTheArms) {
    // Each of the first three cases fails one condition: the animation (here none at all), the
    // frame, or the wall. Frame 80 itself already counts.
    struct Case {
        const char *what;
        f32 z;        // the wall is at z = 0 behind the character
        bool dropping;
        f32 frame;
        bool raises;
    } cases[] = {
        {"another animation", 10, false, 90, false},
        {"before frame 80", 10, true, 79, false},
        {"room behind", 500, true, 80, false},
        {"the wall 10 units behind", 10, true, 80, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ChrRecord *chr = spawn(500, c.z);
        ASSERT_NE(chr, nullptr);
        // Starting from -1 shows that the tick sets 16 whether or not the arms go up.
        chr->sleep = -1;
        chr->model->anim = c.dropping ? anim(ANIM_surrendering_armed_drop_weapon) : nullptr;
        chr->model->animframe1 = c.frame;
        const u64 before = g_randomSeed;
        chrlvTickSurrender(chr);
        EXPECT_EQ(chr->sleep, 16);
        // The expected draw is made on a copy of the seed, leaving the global generator alone. Its
        // seed must then equal the copy after one draw, or be unchanged when nothing was raised.
        u64 drawn = before;
        const u32 flip = randomGetNextFrom(&drawn) % 2;
        EXPECT_EQ(g_randomSeed, c.raises ? drawn : before); // one draw, for the flip
        if (c.raises) {
            EXPECT_EQ(chr->model->anim, anim(ANIM_surrendering_armed));
            EXPECT_EQ(chr->model->animframe1, 30.0f);
            EXPECT_EQ(chr->model->speed, 0.5f);
            EXPECT_EQ((u32)chr->model->gunhand, flip);
        } else {
            EXPECT_EQ(chr->model->anim, c.dropping ? anim(ANIM_surrendering_armed_drop_weapon) : nullptr);
        }
        // Three cases spawn at the same spot, (500, 10), so each character is removed before the
        // next arrives.
        chrpropCleanupForRemoval(chr->prop);
    }
}

} // namespace

#undef PI_F
