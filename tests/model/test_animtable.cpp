// Start-up of the animation table and groups, which runs once per run: in a
// fresh run of the test program (a child), where nothing has run it yet. The
// model audits, whose switches are read once and whose report budget serves
// the whole run, are checked there too.
#include "model/model_fixture.h"

#include "game/chr/animations.h"
#include "game/chr/chranim.h"
#include "game/chr/chranim_places.h"
#include "game/model/animtable.h"
#include "game/player/gun.h"
#include "game/player/jarncamera.h"
#include "game/player/player.h"
#include "romdata.h"
#include "test_child.h"
#include "testcart_anims.h"
#include "test_text.h"

#include <fcntl.h>
#include <math.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using AnimTableStartup = ModelCart;

// The child's half: start-up twice over, then the checks.
// The highest frame a firing row names (its turn or roll end included).
f32 rowLastFrame(const weapon_firing_animation_table &r) {
    const f32 frames[] = {r.unk04, r.start_frame, r.end_frame, r.shoot_start_frame, r.shoot_end_frame,
                          r.recoil_start_frame, r.recoil_end_frame, r.aim_start_frame, r.aim_end_frame};
    f32 m = 0.0f;
    for (f32 f : frames) m = f > m ? f : m;
    return m;
}

// Every row of a table resolved to a record with room for every frame it names.
void expectRowsFit(const weapon_firing_animation_table *rows, const u8 *table, const char *what) {
    for (int i = 0; rows[i].anim; i++) {
        SCOPED_TRACE(std::string(what) + " row " + std::to_string(i));
        const u8 *a = (const u8 *)rows[i].anim;
        ASSERT_GE(a, table);
        ASSERT_LT(a, table + ROMDATA_ANIM_DATA_BYTES);
        EXPECT_GT((f32)rows[i].anim->unk04, rowLastFrame(rows[i]));
    }
}

void expectStruckFit(const StruckAnim *list, const u8 *table, const char *what) {
    for (int i = 0; list && list[i].struck_anim; i++) {
        SCOPED_TRACE(std::string(what) + " " + std::to_string(i));
        const u8 *a = (const u8 *)list[i].struck_anim;
        ASSERT_GE(a, table);
        ASSERT_LT(a, table + ROMDATA_ANIM_DATA_BYTES);
        const f32 n = (f32)list[i].struck_anim->unk04;
        EXPECT_GT(n, list[i].endframe);
        EXPECT_GT(n, list[i].thudframe1);
        EXPECT_GT(n, list[i].thudframe2);
    }
}

// The child's half: start-up twice over, then the checks.
void startupChild(void) {
    const uintptr_t fastOffset = animOffsetOf(ANIM_fire_standing_fast);
    weapon_firing_animation_table *rifle = ptr_rifle_firing_animation_groups[0]->table;
    EXPECT_EQ(rifle[0].anim, (ModelAnimation *)fastOffset);
    // A row on the turning record and one of half a frame, resolved here.
    weapon_firing_animation_table turnRows[] = {
        {(ModelAnimation *)(uintptr_t)TC_ANIM_TURN_AT, 4.0f, 0, 0, 0, 7, 1, 3, 1, 2, 0, 7, 0.5f, 0.5f, 0.7f, 0.7f, 0, 0},
        {(ModelAnimation *)(uintptr_t)TC_ANIM_WRAP_AT, 0.5f, 0, 0, 0, 9, 2, 4, 2, 3, 0, 9, 0.4f, 0.4f, 0.6f, 0.6f, 0, 0},
        {},
    };

    for (int i = 0; i < 2; i++) {
        alloc_load_expand_ani_table();
        initWeaponAnimGroups();
    }
    EXPECT_EQ(initResolveAnimGroupTable(turnRows), 2);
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

    // Groups: the front rifle group once although two sectors name it; the
    // turn row -pi/2 over 4 frames; a row of 0.5 frames and a still record
    // turn by 0.
    EXPECT_EQ(ptr_rifle_firing_animation_groups[0]->len, 1);
    EXPECT_EQ(ptr_rifle_firing_animation_groups[31], ptr_rifle_firing_animation_groups[0]);
    EXPECT_EQ(rifle[0].anim, (ModelAnimation *)(table + fastOffset)) << "rebased once although named twice";
    EXPECT_EQ(rifle[0].turn_angle_per_frame, 0.0f);
    const f32 sum = 4.0f * TC_ANIM_TURN_STEP * GAMEMATH_S16_ANGLE_TO_RAD - 6.2831855f;
    EXPECT_NEAR(sum, -1.5707964f, 1e-4f);
    EXPECT_FLOAT_EQ(turnRows[0].turn_angle_per_frame, sum / 4.0f);
    EXPECT_EQ(turnRows[1].turn_angle_per_frame, 0.0f);
    // The pistol's front group starts with the standing shot, exactly.
    EXPECT_EQ(ptr_pistol_firing_animation_groups[0]->len, 4);
    const weapon_firing_animation_table &p = ptr_pistol_firing_animation_groups[0]->table[0];
    EXPECT_EQ(p.anim, (ModelAnimation *)(table + animOffsetOf(ANIM_fire_standing_one_handed_weapon)));
    const f32 quoted[] = {26, 0, 0, 12, 140, 58, 92, 60, 79, 20, 120, 0.8726646f, -0.6981317f, 0.6981317f, -0.6981317f,
                          0, 0};
    const f32 *got = &p.unk04;
    for (int i = 0; i < 17; i++) EXPECT_EQ(got[i], quoted[i]) << "field " << i;
    EXPECT_EQ(firing_animation_table_1[0].anim, (ModelAnimation *)(table + animOffsetOf(ANIM_fire_walking)));
    EXPECT_EQ(firing_animation_table_2[19].anim,
              (ModelAnimation *)(table + animOffsetOf(ANIM_fire_kneel_dual_wield_hands_crossed_left)));
    EXPECT_EQ(firing_animation_table_2[20].anim, nullptr);
    // Hit reactions: no lists for nothing and the hat; every body part and the gun have both.
    EXPECT_EQ(g_HitReactionTable[0].deathAnimCount, 0);
    EXPECT_EQ(g_HitReactionTable[0].flinchAnimCount, 0);
    EXPECT_EQ(g_HitReactionTable[8].deathAnimCount, 3);
    EXPECT_EQ(g_HitReactionTable[8].deathAnims[0].struck_anim, (ModelAnimation *)(table + animOffsetOf(ANIM_death_neck)));
    EXPECT_EQ(g_HitReactionTable[17].hitpart, 110);
    EXPECT_EQ(g_HitReactionTable[17].deathAnimCount, 0);
    EXPECT_EQ(g_HitReactionTable[18].hitpart, -1);
    for (int r = 1; r <= 16; r++) {
        EXPECT_GT(g_HitReactionTable[r].deathAnimCount, 0) << r;
        EXPECT_GT(g_HitReactionTable[r].flinchAnimCount, 0) << r;
    }
    EXPECT_EQ(death_stagger[1].struck_anim, (ModelAnimation *)(table + kAnimTableList1[kChrDeathPlaces[2]]));

    // Every table's frames lie within its records: the neck death reaches 241.
    EXPECT_GT(((ModelAnimation *)(table + animOffsetOf(ANIM_death_neck)))->unk04, 241);
    anim_group_info **families[] = {ptr_rifle_firing_animation_groups,          ptr_pistol_firing_animation_groups,
                                    ptr_doubles_firing_animation_groups,        ptr_crouched_rifle_firing_animation_groups,
                                    ptr_crouched_pistol_firing_animation_groups, ptr_crouched_doubles_firing_animation_groups};
    for (anim_group_info **fam : families) {
        for (int s = 0; s < ANIM_GROUP_POINTERS; s++) {
            ASSERT_NE(fam[s], nullptr) << s;
            EXPECT_GT(fam[s]->len, 0) << s;
            expectRowsFit(fam[s]->table, table, "family");
        }
    }
    expectRowsFit(firing_animation_table_2, table, "roll");
    // The players' third-person bodies' aim tables: one row each, a record of
    // the first list whose window holds the loop and end frames the body
    // plays it between (-1: the whole record).
    const struct BodyRow {
        const char *name;
        const weapon_firing_animation_table *rows;
        f32 loop, end;
    } bodyRows[] = {
        {"pistol stand", pistol_firing_animation_group1, 79, 87},
        {"pistol walk", pistol_walking_firing_animation_group, 0, -1},
        {"pistol run", pistol_running_firing_animation_group, 0, -1},
        {"sideways right", sideways_right_firing_animation_group, 0, -1},
        {"sideways left", sideways_left_firing_animation_group, 0, -1},
        {"pistol crouch", crouched_pistol_firing_animation_group1, 56, 68},
        {"rifle stand", rifle_firing_animation_group1, 35, 40},
        {"rifle walk", rifle_walking_firing_animation_group, 0, -1},
        {"rifle run", rifle_running_firing_animation_group, 0, -1},
        {"rifle crouch", crouched_rifle_firing_animation_groupA, 45, 55},
        {"doubles stand", doubles_firing_animation_group1, 32, 42},
        {"doubles walk", doubles_walking_firing_animation_group, 0, -1},
        {"doubles run", doubles_running_firing_animation_group, 0, -1},
        {"doubles crouch", crouched_doubles_firing_animation_group1, 37, 47},
    };
    for (const BodyRow &b : bodyRows) {
        SCOPED_TRACE(b.name);
        ASSERT_NE(b.rows[0].anim, nullptr);
        EXPECT_EQ(b.rows[1].anim, nullptr);
        expectRowsFit(b.rows, table, "body");
        const u32 offset = (u32)((const u8 *)b.rows[0].anim - table);
        bool listed = false;
        for (int k = 0; k < ANIMTABLE_LIST1_ENTRIES; k++) listed |= kAnimTableList1[k] == offset && offset != 1;
        EXPECT_TRUE(listed) << std::hex << offset;
        const weapon_firing_animation_table &r = b.rows[0];
        EXPECT_GT((f32)r.anim->unk04, b.end);
        if (b.end >= 0) {
            EXPECT_GE(b.loop, r.start_frame);
            EXPECT_LE(b.end, r.end_frame);
            EXPECT_GT(r.aim_end_frame, r.aim_start_frame);
        }
    }
    // The records the bodies name by offset (unarmed stand, walk, run and
    // crouch, and the deaths): converted and rebased like the lists' records,
    // each long enough for the end frame the body plays to (-1: the whole
    // record).
    const struct OffsetRow {
        u32 offset;
        f32 end;
    } offsetRows[] = {{0x8194, -1}, {0x8204, -1}, {0x777C, -1}, {0x6C18, 29}};
    std::vector<OffsetRow> bodyRecords(std::begin(offsetRows), std::end(offsetRows));
    for (const s32 *d = g_jarnviewJarnDeathAnimations; *d; d++) bodyRecords.push_back({(u32)*d, -1});
    for (const OffsetRow &b : bodyRecords) {
        SCOPED_TRACE(::testing::Message() << "body record 0x" << std::hex << b.offset);
        const ModelAnimation *a = (const ModelAnimation *)(table + b.offset);
        EXPECT_GE((const u8 *)a->bitDescriptors, table);
        EXPECT_LT((const u8 *)a->bitDescriptors, table + ROMDATA_ANIM_DATA_BYTES);
        EXPECT_GE((const u8 *)(uintptr_t)a->address, _animation_entriesSegmentRomStart);
        EXPECT_GT((f32)a->unk04, b.end);
        EXPECT_GT(a->unk04, 0);
    }
    // The stage intros' rows: a playable record long enough for the row's
    // start and end frames wherever the direct list names it; the two rows
    // that would start inside a record of the first list are no records, and
    // the intro plays nothing for them.
    for (const IntroAnimRow &r : stage_intro_anim_table) {
        SCOPED_TRACE(::testing::Message() << "intro record 0x" << std::hex << r.anim);
        bool direct = false;
        for (const uint32_t *e = kAnimDirectOffsets; *e; e++) direct |= *e == (u32)r.anim;
        const ModelAnimation *a = (const ModelAnimation *)(table + r.anim);
        EXPECT_EQ(animTableRecordPlayable(a), direct);
        if (direct) {
            EXPECT_GT((f32)a->unk04, r.startframe);
            EXPECT_GT((f32)a->unk04, r.endframe);
        } else {
            EXPECT_TRUE(r.anim == 0x78C8 || r.anim == 0x7F0C);
        }
    }
    for (int i = 0; i < 8; i++) {
        // Walking fire plays whole records.
        EXPECT_EQ(firing_animation_table_1[i].start_frame, 0.0f);
        EXPECT_EQ(firing_animation_table_1[i].end_frame, -1.0f);
    }
    for (int r = 0; g_HitReactionTable[r].hitpart != -1; r++) {
        expectStruckFit(g_HitReactionTable[r].deathAnims, table, "death");
        expectStruckFit(g_HitReactionTable[r].flinchAnims, table, "flinch");
    }
    expectStruckFit(death_stagger, table, "stagger");
    for (const ExplosionDeathAnim &e : explosion_death_animations) {
        const f32 n = (f32)((const ModelAnimation *)(table + e.anim))->unk04;
        EXPECT_GT(n, e.startframe);
        EXPECT_GT(n, e.thudframe1);
        EXPECT_GT(n, e.endframe);
    }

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
    const bool ended = testChildWait(pid, &status, "the start-up audits");
    std::ifstream f(out);
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string log = ss.str();
    unlink(out.c_str());
    rmdir(dir.c_str());
    ASSERT_TRUE(ended) << log;
    ASSERT_TRUE(WIFEXITED(status)) << log;
    EXPECT_EQ(WEXITSTATUS(status), 0) << log;
    EXPECT_EQ(countOf(log, "qv: COLAUDIT CbodytestZ: 3 collision link(s), 0 bad\n"), 1) << log;
    EXPECT_EQ(countOf(log, "qv: MODEL AUDIT: modelInit:RootNode bad ptr 0x1002"), 1) << log;
    EXPECT_EQ(countOf(log, "qv: MODEL AUDIT: "), MODEL_AUDIT_REPORT_CAP) << log;
    EXPECT_EQ(countOf(log, " [report cap reached]\n"), 1) << log;
    EXPECT_EQ(countOf(log, "qv: MODEL AUDIT: test bad ptr 0x26 (ctx (nil) (nil)) [report cap reached]\n"), 1) << log;
}

} // namespace
