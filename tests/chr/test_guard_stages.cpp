// Stages 30 and 34 of the test cartridge (the AI run and the combat run):
// each guard stands on its pad facing where it should, runs its list, and
// has its pistol record and hat; the AI run's background lists get their
// invisible records.
#include "level/level_fixture.h"

#include "game/chr/ailist.h"
#include "game/chr/chr.h"
#include "game/prop/prop.h"
#include "game/prop/setup.h"
#include "game/prop/weaponobj.h"

#include "../../tools/testcart_ai.h"
#include "../../tools/testcart_levels.h"

#include <math.h>
#include <string.h>

#include <vector>

namespace {

class GuardStages : public LevelTest {};

struct StageView {
    int stage;
    float scale;
    const TcDamPad *pads;
    const TcStageGuard *guards;
    int nguards;
    int firstPistol; // the record index of the first guard's pistol
    std::vector<TcAiList> lists;
};

// The setup list with the id holds the builder's bytes.
void expectSetupList(const std::vector<TcAiList> &lists, int32_t id) {
    const u8 *list = ailistFindById(id);
    ASSERT_NE(list, nullptr) << id;
    for (const TcAiList &l : lists) {
        if (l.id != id) continue;
        ASSERT_FALSE(l.bytes.empty()) << id;
        EXPECT_EQ(memcmp(list, l.bytes.data(), l.bytes.size()), 0) << id;
        return;
    }
    ADD_FAILURE() << "the builder wrote no list " << id;
}

// Every guard: made on its pad, its pad facing pad 0 (or, for pad 0's
// guard's target, the pad it looks at), its list, its pistol record, its hat.
void expectGuards(const StageView &v, const int *faces) {
    for (int i = 0; i < v.nguards; i++) {
        const TcStageGuard &g = v.guards[i];
        SCOPED_TRACE(g.chrnum);
        ChrRecord *chr = chrFindByLiteralId(g.chrnum);
        ASSERT_NE(chr, nullptr);
        ASSERT_NE(chr->prop, nullptr);
        const TcDamPad &pad = v.pads[g.pad];
        EXPECT_NEAR(chr->prop->pos.x, pad.pos[0] / v.scale, 1.0f);
        EXPECT_NEAR(chr->prop->pos.z, pad.pos[2] / v.scale, 1.0f);
        const PadRecord *rec = setupGetPad(g.pad);
        ASSERT_NE(rec, nullptr);
        const TcDamPad &to = v.pads[faces[i]];
        const float dx = to.pos[0] - pad.pos[0], dz = to.pos[2] - pad.pos[2];
        const float len = sqrtf(dx * dx + dz * dz);
        EXPECT_GT((rec->look.x * dx + rec->look.z * dz) / len, 0.999f);
        EXPECT_EQ((const u8 *)chr->ailist, ailistFindById(g.ailist));
        if (g.ailist > AI_GLOBAL_ID_MAX) expectSetupList(v.lists, g.ailist);
        // The pistol names its holder.
        const WeaponObjRecord *pistol = (const WeaponObjRecord *)setupCommandGetObject(v.stage, v.firstPistol + i);
        ASSERT_NE(pistol, nullptr);
        EXPECT_EQ(pistol->base.pad, g.chrnum);
        EXPECT_TRUE(pistol->base.flags & PROPFLAG_ASSIGNEDTOCHR);
        EXPECT_EQ(pistol->weaponnum, TC_STAGE_PISTOL_ITEM);
        PropRecord *hat = chrGetHat(chr);
        if (g.hat < 0) {
            EXPECT_EQ(hat, nullptr);
        } else {
            ASSERT_NE(hat, nullptr);
            EXPECT_EQ(hat->obj->obj, g.hat);
        }
    }
}

TEST_F(GuardStages, AiRunGuardsAndBackgroundLists) {
    LEVEL_NEEDS_TEST_CART();
    load(TC_AIRUN_STAGE, 1);
    StageView v = {TC_AIRUN_STAGE, TC_AIRUN_LEVELSCALE, kTcAiRunPads, kTcAiRunGuards, TC_AIRUN_GUARDS,
                   TC_AIRUN_PISTOL_A, tcAiRunLists()};
    static const int faces[TC_AIRUN_GUARDS] = {0, 0};
    expectGuards(v, faces);
    // The spawn pad looks ahead, between the guards.
    EXPECT_GT(setupGetPad(0)->look.z, 0.999f);
    // One invisible record per background list, in table order.
    const int32_t background[] = {TC_AIRUN_LIST_BG_PRINT, TC_AIRUN_LIST_BG_SPIN, TC_AIRUN_LIST_BG_END};
    ASSERT_EQ(g_ActiveChrsCount, 3);
    for (int i = 0; i < 3; i++) {
        expectSetupList(v.lists, background[i]);
        EXPECT_EQ(g_ActiveChrs[i].chrnum, CHR_INVISIBLE_NUM);
        EXPECT_EQ((const u8 *)g_ActiveChrs[i].ailist, ailistFindById(background[i]));
    }
    // The lists end where the builder's walk says, each with its end command.
    for (const TcAiList &l : v.lists) {
        const u8 *list = ailistFindById(l.id);
        ASSERT_NE(list, nullptr) << l.id;
        s32 at = 0, last = 0;
        for (int n = 0; at >= 0 && n < 100; n++) {
            last = at;
            at = ailistNext(list, at);
        }
        EXPECT_EQ((uint32_t)last, l.starts.back()) << l.id;
        EXPECT_EQ(list[last], AI_EndList) << l.id;
    }
}

TEST_F(GuardStages, CombatRunGuardsAndHats) {
    LEVEL_NEEDS_TEST_CART();
    load(TC_COMBAT_STAGE, 1);
    StageView v = {TC_COMBAT_STAGE, TC_COMBAT_LEVELSCALE, kTcCombatPads, kTcCombatGuards, TC_COMBAT_GUARDS,
                   TC_COMBAT_PISTOL_C, tcCombatLists()};
    // C faces the spawn, D faces C.
    static const int faces[TC_COMBAT_GUARDS] = {0, 1};
    expectGuards(v, faces);
    ChrRecord *c = chrFindByLiteralId(TC_COMBAT_CHR_C);
    ChrRecord *d = chrFindByLiteralId(TC_COMBAT_CHR_D);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(d, nullptr);
    // D stands within 2,000 units of C; the hats are of kinds 3 and 5.
    const float dx = c->prop->pos.x - d->prop->pos.x, dz = c->prop->pos.z - d->prop->pos.z;
    EXPECT_LT(sqrtf(dx * dx + dz * dz), 2000.0f);
    EXPECT_EQ(get_hat_model(chrGetHat(c)), 3);
    EXPECT_EQ(get_hat_model(chrGetHat(d)), 5);
}

} // namespace
