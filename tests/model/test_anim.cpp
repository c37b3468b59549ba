// Animation playback on the cartridge's body and animation records: clamping
// and wrapping, frame placement, ticking with ramps, loops, merges, root
// motion and the root callback, and the frame copies.
#include "model/model_fixture.h"

#include "game/chr/chranim.h"
#include "game/model/animlists.h"
#include "game/prop/autogun.h"
#include "game/prop/monitor.h"
#include "game/prop/weaponobj.h"
#include "romdata.h"
#include "testcart_anims.h"

#include <math.h>

namespace anim_test {

namespace {

const f32 kPi = 3.1415927f;

class Anim : public ModelCart {
protected:
    void SetUp() override {
        ModelCart::SetUp();
        if (HasFatalFailure()) return;
        newStage();
        body = bodyHeader();
        load(&body, TC_BODY_NAME);
        modelmgrAllocateAnimModelSlots(1);
        m = modelmgrInstantiateModelWithAnim(&body);
        ASSERT_NE(m, nullptr);
        root = modelGetRootRwData(m);
        ASSERT_NE(root, nullptr);
    }
    ModelFileHeader body;
    Model *m = nullptr;
    ModelRwData_HeaderRecord *root = nullptr;
};

TEST_F(Anim, FramesClampOrWrap) {
    struct {
        uint32_t at;
        s32 frame;
        f32 end;
        s32 want;
    } const rows[] = {
        {TC_ANIM_WRAP_AT, -10, -1, 0}, {TC_ANIM_WRAP_AT, -3, -1, 7}, {TC_ANIM_WRAP_AT, 12, -1, 2},
        {TC_ANIM_WALK_AT, -3, -1, 0},  {TC_ANIM_WALK_AT, 12, -1, 9}, {TC_ANIM_WALK_AT, 5, 4.2f, 5},
        {TC_ANIM_WALK_AT, 7, 4.2f, 5}, {TC_ANIM_WALK_AT, 4, 4.2f, 4},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(modelConstrainOrWrapAnimFrame(r.frame, anim(r.at), r.end), r.want)
            << std::hex << r.at << std::dec << " frame " << r.frame << " end " << r.end;
    }
}

TEST_F(Anim, PlacingAFrameBackward) {
    modelSetAnimation(m, anim(TC_ANIM_WALK_AT), 0, 0.0f, -1.0f, 0.0f);
    modelSetAnimFrame(m, 5.3f);
    EXPECT_EQ(m->framea, 6);
    EXPECT_EQ(m->frameb, 5);
    EXPECT_NEAR(m->unk2c, 0.7f, 1e-5f);
    EXPECT_NEAR(m->animframe1, 5.3f, 1e-5f);
}

TEST_F(Anim, TicksRampsLoopsAndMerges) {
    ModelAnimation *walk = anim(TC_ANIM_WALK_AT), *wrap = anim(TC_ANIM_WRAP_AT);

    // Fractional ticks: two whole steps and a half; none for 0 or less.
    modelSetAnimation(m, walk, 0, 0.0f, 1.0f, 0.0f);
    modelTickAnimF(m, 2.5f, 0);
    EXPECT_FLOAT_EQ(m->animframe1, 2.5f);
    modelTickAnimF(m, 0.0f, 0);
    modelTickAnimF(m, -1.0f, 0);
    EXPECT_FLOAT_EQ(m->animframe1, 2.5f);

    // A speed ramp over 4 ticks and a play rate.
    modelSetAnimation(m, walk, 0, 0.0f, 1.0f, 0.0f);
    modelSetAnimSpeed(m, 2.0f, 4.0f);
    modelTickAnim(m, 2, 0);
    EXPECT_FLOAT_EQ(m->speed, 1.5f);
    EXPECT_FLOAT_EQ(m->animframe1, 1.25f + 1.5f);
    modelTickAnim(m, 2, 0);
    EXPECT_FLOAT_EQ(m->speed, 2.0f);
    EXPECT_EQ(m->timespeed, 0.0f);
    modelSetAnimation(m, walk, 0, 0.0f, 1.0f, 0.0f);
    modelSetAnimPlaySpeed(m, 0.5f, 0.0f);
    modelTickAnim(m, 3, 0);
    EXPECT_FLOAT_EQ(m->animframe1, 1.5f);
    modelSetAnimPlaySpeed(m, 1.0f, 0.0f);
    // A play-rate ramp from 1 to 0.5 over two ticks: 0.75, then 0.5.
    modelSetAnimation(m, walk, 0, 0.0f, 1.0f, 0.0f);
    modelSetAnimPlaySpeed(m, 0.5f, 2.0f);
    modelTickAnim(m, 2, 0);
    EXPECT_FLOAT_EQ(m->animframe1, 1.25f);
    EXPECT_EQ(m->playspeed, 0.5f);
    modelSetAnimPlaySpeed(m, 1.0f, 0.0f);

    // A speed that reaches a frame: the ramp's distance is the frames asked for.
    modelSetAnimation(m, walk, 0, 0.0f, 1.0f, 0.0f);
    modelSetAnimSpeedForFrame(m, 6.0f, 4.0f);
    EXPECT_FLOAT_EQ(m->newspeed, 2.0f);
    modelTickAnim(m, 4, 0);
    EXPECT_NEAR(m->animframe1, 6.0f, 0.5f);

    // A loop: forward past the end restarts at the loop frame plus the
    // overshoot, with one flip call per wrap.
    static int flips;
    flips = 0;
    modelSetAnimation(m, walk, 0, 7.0f, 1.0f, 0.0f);
    modelSetAnimLooping(m, 2.0f, 0.0f);
    modelSetAnimFlipFunction(m, [] { flips++; });
    modelTickAnim(m, 3, 0);
    EXPECT_EQ(flips, 1);
    EXPECT_FLOAT_EQ(m->animframe1, 3.0f);
    modelTickAnim(m, 6, 0);
    EXPECT_EQ(flips, 2);
    EXPECT_FLOAT_EQ(m->animframe1, 2.0f);
    EXPECT_EQ(m->animlooping, 1);

    // A merge of 10 ticks: 0.9 after one, dropped after the tenth.
    modelSetAnimation(m, walk, 0, 0.0f, 1.0f, 0.0f);
    modelSetAnimation(m, wrap, 0, 0.0f, 1.0f, 10.0f);
    EXPECT_EQ(m->anim2, walk);
    EXPECT_EQ(m->unk84, 1.0f);
    modelTickAnim(m, 1, 0);
    EXPECT_FLOAT_EQ(m->unk84, 0.9f);
    modelTickAnim(m, 8, 0);
    EXPECT_EQ(m->anim2, walk);
    modelTickAnim(m, 1, 0);
    EXPECT_EQ(m->anim2, nullptr);
    EXPECT_EQ(m->unk84, 0.0f);

    // End frames.
    modelSetAnimEndFrame(m, 4.2f);
    EXPECT_FLOAT_EQ(modelGetAnimEndFrame(m), 4.2f);
    modelSetAnimEndFrame(m, 9.0f);
    EXPECT_FLOAT_EQ(modelGetAnimEndFrame(m), 9.0f) << "the natural end";
    EXPECT_EQ(m->endframe, -1.0f);
}

// The prop skeletons (the consoles', the camera's, the weapon objects') are
// known by what they are: their joint tables are the game's data, which no
// prop animation reads, so they hold none. A model on one that is given an
// animation anyway reads every joint at its defaults: no root motion, where
// the guard's skeleton walks the same record forward.
TEST_F(Anim, AJointlessPropSkeletonReadsNoRootMotion) {
    const struct {
        const char *name;
        ModelSkeleton *skeleton;
        f32 z;
    } cases[] = {{"one-screen console", &skeleton_console_one_screen, 0.0f},
                 {"four-screen console", &skeleton_console_four_screen, 0.0f},
                 {"camera", &skeleton_cctv, 0.0f},
                 {"weapon object", &skeleton_prop_weapon, 0.0f},
                 {"guard", &skeleton_guard, (f32)(TC_ANIM_WALK_DZ * 3)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        body.Skeleton = c.skeleton;
        memset(root, 0, sizeof *root);
        m->anim = nullptr;
        modelSetAnimation(m, anim(TC_ANIM_WRAP_AT), 0, 0.0f, 1.0f, 0.0f);
        for (int k = 0; k < 3; k++) {
            modelTickAnim(m, 1, 1);
            subcalcpos(m);
        }
        EXPECT_FLOAT_EQ(root->pos.z, c.z);
        EXPECT_FLOAT_EQ(root->subroty, 0.0f);
    }
    body.Skeleton = &skeleton_guard;
}

TEST_F(Anim, RootMotionOverThirtyTicks) {
    struct {
        uint32_t at;
        const char *what;
    } const anims[] = {{TC_ANIM_WRAP_AT, "wrapping walk"}, {TC_ANIM_TURN_AT, "turn"}};
    for (const auto &a : anims) {
        SCOPED_TRACE(a.what);
        memset(root, 0, sizeof *root);
        m->anim = nullptr;
        modelSetAnimation(m, anim(a.at), 0, 0.0f, 1.0f, 0.0f);
        for (int k = 1; k <= 30; k++) {
            modelTickAnim(m, 1, 1);
            subcalcpos(m);
            if (a.at == TC_ANIM_WRAP_AT) {
                // Every frame of the stream moves x by 4 and z by 10 at height 50.
                EXPECT_FLOAT_EQ(root->pos.x, (f32)(TC_ANIM_WRAP_DX * k)) << k;
                EXPECT_FLOAT_EQ(root->pos.y, (f32)TC_ANIM_WALK_Y) << k;
                EXPECT_FLOAT_EQ(root->pos.z, (f32)(TC_ANIM_WALK_DZ * k)) << k;
            } else {
                // 3/16 of a turn a frame until the last frame (7) holds.
                const int frames = k < TC_ANIM_TURN_FRAMES - 1 ? k : TC_ANIM_TURN_FRAMES - 1;
                const f32 want = fmodf((f32)(frames * TC_ANIM_TURN_STEP) * (2.0f * kPi / 65536.0f), 2.0f * kPi);
                EXPECT_NEAR(root->subroty, want, 1e-4f) << k;
                EXPECT_FLOAT_EQ(root->pos.x, 0.0f) << k;
            }
        }
    }
}

TEST_F(Anim, RootCallbackCanRefuseOrCorrect) {
    modelSetAnimation(m, anim(TC_ANIM_WALK_AT), 0, 0.0f, 1.0f, 0.0f);
    modelTickAnim(m, 1, 1);
    modelTickAnimF(m, 0.5f, 1);
    const ModelRwData_HeaderRecord before = *root;

    modelSetRootPositionFunc(m, [](Model *, coord3d *, coord3d *, f32 *) -> s32 { return 0; });
    subcalcpos(m);
    EXPECT_EQ(memcmp(&before.pos, &root->pos, sizeof root->pos), 0) << "a refusing callback writes nothing";

    modelSetRootPositionFunc(m, [](Model *, coord3d *, coord3d *proposed, f32 *) -> s32 {
        proposed->x -= 5.0f;
        return 1;
    });
    subcalcpos(m);
    EXPECT_FLOAT_EQ(root->pos.z, (before.unk34.z + before.unk24.z) / 2.0f);
    EXPECT_FLOAT_EQ(root->pos.x, -5.0f);
    EXPECT_FLOAT_EQ(root->unk34.x, before.unk34.x - 5.0f);
    EXPECT_FLOAT_EQ(root->unk24.x, before.unk24.x - 5.0f);
    EXPECT_FLOAT_EQ(root->unk34.z, before.unk34.z);
}

TEST_F(Anim, HeadingOverrideKeepsTheHeading) {
    root->unk18 = 0.5f;
    modelSetAnimation(m, anim(TC_ANIM_TURN_AT), 0, 0.0f, 1.0f, 0.0f);
    for (int k = 0; k < 5; k++) {
        modelTickAnim(m, 1, 1);
        subcalcpos(m);
        EXPECT_EQ(root->subroty, 0.0f) << k;
    }
}

TEST_F(Anim, RootValuesAndFrameCopies) {
    // A locomotion record: x stored in 12 bits comes back signed, y from a
    // descriptor of no bits, z with its value offset; mirrored, x is negated.
    coord16 v;
    const ModelAnimation *loco = anim(kAnimLocomotionOffsets[1]);
    EXPECT_EQ(modelAnimReadJointValues(0, 0, body.Skeleton, loco, 3, &v), 0);
    EXPECT_EQ(v.x, TC_ANIM_LOCO_X);
    EXPECT_EQ(v.y, TC_ANIM_LOCO_Y);
    EXPECT_EQ(v.z, TC_ANIM_LOCO_Z(1, 3));
    const ModelAnimation *turn = anim(TC_ANIM_TURN_AT);
    EXPECT_EQ(modelAnimReadJointValues(0, 1, body.Skeleton, turn, 2, &v), 65536 - TC_ANIM_TURN_STEP);
    EXPECT_EQ(modelAnimReadJointValues(0, 1, body.Skeleton, loco, 2, &v), 0);
    EXPECT_EQ(v.x, -TC_ANIM_LOCO_X);

    // Joint data copies: 16-byte aligned, odd sources read from the right
    // byte, each value the byte shifted into the top of 16 bits.
    modelResetAnimationsScratchBuffer();
    for (uint32_t at : {TC_ANIM_WALK_AT, TC_ANIM_WRAP_AT}) {
        u8 *d = loadAnimationFrame(anim(at), 3);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(((uintptr_t)d & ~(uintptr_t)1) % 16, 0u);
        EXPECT_EQ((uintptr_t)d & 1, at == TC_ANIM_WRAP_AT ? 1u : 0u);
        for (int i = 0; i < 15; i++) EXPECT_EQ(modelAnimReadBitsAsU16Angle(d, 8, 8 * i), TC_ANIM_JOINT_BYTE(3, i) << 8);
    }
    EXPECT_EQ(g_AnimScratch->count, 2u);

    // The scratch holds 720 bytes: what does not fit is refused, as is a
    // frame size from the ROM larger than the whole buffer.
    modelResetAnimationsScratchBuffer();
    int copied = 0;
    logOf([&] {
        while (loadAnimationFrame(anim(TC_ANIM_WALK_AT), 0) && copied < 100) copied++;
    });
    EXPECT_EQ(copied, ANIM_FRAME_BUFFER_BYTES / TC_ANIM_JOINT_BYTES);
    modelResetAnimationsScratchBuffer();
    ModelAnimation huge = *anim(TC_ANIM_WALK_AT);
    huge.unk0E = 8 * 1000;
    logOf([&] { EXPECT_EQ(loadAnimationFrame(&huge, 0), nullptr); });
    EXPECT_EQ(g_AnimScratch->count, 0u);
    ModelAnimation outside = *anim(TC_ANIM_WALK_AT);
    outside.address = (s32)(uintptr_t)(_animation_entriesSegmentRomStart + ROMDATA_ANIM_ENTRIES_BYTES - 8);
    logOf([&] { EXPECT_EQ(loadAnimationFrame(&outside, 0), nullptr); });
}

} // namespace

} // namespace anim_test
