// Start-up of the animation table and groups, which runs once per run: in a
// fresh run of the test program (a child), where nothing has run it yet. The
// model audits, whose switches are read once and whose report budget serves
// the whole run, are checked there too.
#include "model/model_fixture.h"

#include "game/chr/chranim.h"
#include "game/model/animtable.h"
#include "game/player/gun.h"
#include "romdata.h"
#include "test_child.h"
#include "testcart_anims.h"

#include <fcntl.h>
#include <math.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace {

using AnimTableStartup = ModelCart;

int countOf(const std::string &text, const std::string &what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

// The child's half: start-up twice over, then the checks.
void startupChild(void) {
    ModelAnimation *const walkOffset = (ModelAnimation *)(uintptr_t)TC_ANIM_WALK_AT;
    weapon_firing_animation_table *rifle = ptr_rifle_firing_animation_groups[0]->table;
    EXPECT_EQ(rifle[0].anim, walkOffset);

    for (int i = 0; i < 2; i++) {
        alloc_load_expand_ani_table();
        initWeaponAnimGroups();
    }
    reset_counter_rand_body_head();
    g_Casings[3].header = (ModelFileHeader *)&g_Casings;
    casingsInit();
    u8 *table = ptr_animation_table;
    ASSERT_NE(table, nullptr);

    // Both lists rebased once; placeholders stay.
    int placeholders = 0;
    for (int i = 0; i < ANIMTABLE_LIST1_ENTRIES; i++) {
        if (kAnimTableList1[i] == ANIMTABLE_NO_ANIMATION) {
            placeholders++;
            EXPECT_EQ(animation_table_ptrs1[i], ANIMTABLE_NO_ANIMATION);
        } else {
            EXPECT_EQ(animation_table_ptrs1[i], (u32)(uintptr_t)(table + kAnimTableList1[i])) << i;
        }
    }
    EXPECT_EQ(placeholders, 13);
    EXPECT_EQ(animation_table_ptrs2[2], (u32)(uintptr_t)(table + 0xE7C0));
    const ModelAnimation *walk = (const ModelAnimation *)(table + TC_ANIM_WALK_AT);
    EXPECT_GE((u8 *)walk->bitDescriptors, table);
    EXPECT_LT((u8 *)walk->bitDescriptors, table + ROMDATA_ANIM_DATA_BYTES);
    EXPECT_GE((u8 *)(uintptr_t)walk->address, _animation_entriesSegmentRomStart);
    EXPECT_EQ(g_AnimScratch, &g_AnimFrameScratch);
    EXPECT_EQ(g_AnimFrameScratch.next, animations_frame_buffer);

    // Groups: the shared rifle group once, its turn row -pi/2 over 4 frames;
    // a row of 0.5 frames turns by 0.
    EXPECT_EQ(ptr_rifle_firing_animation_groups[0]->len, 2);
    EXPECT_EQ(rifle[0].anim, walk) << "rebased once although named three times";
    EXPECT_EQ(rifle[0].turn_angle_per_frame, 0.0f);
    const f32 sum = 4.0f * TC_ANIM_TURN_STEP * GAMEMATH_S16_ANGLE_TO_RAD - 6.2831855f;
    EXPECT_NEAR(sum, -1.5707964f, 1e-4f);
    EXPECT_FLOAT_EQ(rifle[1].turn_angle_per_frame, sum / 4.0f);
    EXPECT_EQ(ptr_pistol_firing_animation_groups[0]->len, 1);
    EXPECT_EQ(ptr_pistol_firing_animation_groups[0]->table[0].turn_angle_per_frame, 0.0f);
    EXPECT_EQ(firing_animation_table_1[0].anim, (ModelAnimation *)(table + 0x318));
    EXPECT_EQ(g_HitReactionTable[0].deathAnimCount, 2);
    EXPECT_EQ(g_HitReactionTable[0].flinchAnimCount, 1);
    EXPECT_EQ(g_HitReactionTable[1].deathAnimCount, 0);
    EXPECT_EQ(death_stagger[1].struck_anim, (ModelAnimation *)(table + 0x23C0));

    // Locomotion: sum of z over frames 0 to 6, times 0.1 / 8.
    for (int i = 0; i < ANIMTABLE_LOCOMOTION_COUNT; i++) {
        // The k-th distinct record (the sixth is named twice).
        int k = 0;
        while (kAnimLocomotionOffsets[k] != kAnimLocomotionOffsets[i]) k++;
        int z = 0;
        if (kAnimLocomotionOffsets[i] == TC_ANIM_GAIT_RUN_AT) {
            // The run record is the head bob's gait: a constant step.
            z = TC_ANIM_GAIT_DZ * (TC_ANIM_GAIT_FRAMES - 1);
            EXPECT_FLOAT_EQ(g_AnimLocomotionFigures[i], (f32)z * 0.1f / TC_ANIM_GAIT_FRAMES) << i;
            continue;
        }
        for (int f = 0; f <= TC_ANIM_LOCO_FRAMES - 2; f++) z += TC_ANIM_LOCO_Z(k, f);
        EXPECT_FLOAT_EQ(g_AnimLocomotionFigures[i], (f32)z * 0.1f / TC_ANIM_LOCO_FRAMES) << i;
    }
    EXPECT_EQ(g_AnimLocomotionFigures[8], g_AnimLocomotionFigures[5]);
    // The body/head table's three pools.
    EXPECT_EQ(num_bodies, 42);
    EXPECT_EQ(num_male_heads, 25);
    EXPECT_EQ(num_female_heads, 4);
    EXPECT_EQ(g_Casings[3].header, nullptr);
}

TEST_F(AnimTableStartup, RunsOnceAndTheAuditsReport) {
    char tmpl[] = "/tmp/qvanimXXXXXX";
    const std::string dir = testChildFolder() ? testChildFolder() : (mkdtemp(tmpl) ? tmpl : "");
    ASSERT_FALSE(dir.empty());
    const std::string out = dir + "/out.txt";
    const pid_t pid = testChildStart(dir);
    if (pid == TEST_CHILD_ELSEWHERE) return;
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        dup2(fd, 2);
        startupChild();
        setenv("QV_COLAUDIT", "1", 1);
        setenv("QV_MODEL_AUDIT", "1", 1);
        newStage();
        ModelFileHeader body = bodyHeader();
        fileLoad(&body, TC_BODY_NAME);
        modelCalculateRwDataLen(&body);
        modelmgrAllocateModelSlots(0);
        modelmgrSetLevelResetting(1);
        modelmgrInstantiateModel(&body); // the tree audit: a good tree says nothing
        modelmgrSetLevelResetting(0);
        ModelFileHeader bad = {};
        bad.RootNode = (ModelNode *)(uintptr_t)0x1002;
        portModelAuditWalk(&bad, bad.RootNode);
        for (int i = 0; i < 45; i++) portModelAuditReport("test", (void *)(uintptr_t)i, nullptr, nullptr);
        fflush(nullptr);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream f(out);
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string log = ss.str();
    unlink(out.c_str());
    rmdir(dir.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << log;
    EXPECT_EQ(WEXITSTATUS(status), 0) << log;
    EXPECT_EQ(countOf(log, "qv: COLAUDIT CbodytestZ: 3 collision link(s), 0 bad\n"), 1) << log;
    EXPECT_EQ(countOf(log, "qv: MODEL AUDIT: modelInit:RootNode bad ptr 0x1002"), 1) << log;
    EXPECT_EQ(countOf(log, "qv: MODEL AUDIT: "), MODEL_AUDIT_REPORT_CAP) << log;
    EXPECT_EQ(countOf(log, " [report cap reached]\n"), 1) << log;
    EXPECT_EQ(countOf(log, "qv: MODEL AUDIT: test bad ptr 0x26 (ctx (nil) (nil)) [report cap reached]\n"), 1) << log;
}

} // namespace
