// Stages 30 and 34 of the test cartridge (the AI run and the combat run):
// each guard stands on its pad facing where it should, runs its list, and
// has its pistol record and hat; the AI run's background lists get their
// invisible records. On stage 34 a ray through each of the body's boxes
// finds its part, the held pistol and the hats report the gun and hat parts,
// the pistol hangs on the body's right-hand node, and the pistol's flash
// switches start hidden and show when set.
#include "level/level_fixture.h"

#include "game/chr/ailist.h"
#include "game/chr/chr.h"
#include "game/model/modelhit.h"
#include "game/model/modelinst.h"
#include "game/model/modeltypes.h"
#include "game/prop/propshot.h"
#include "game/prop/prop.h"
#include "game/prop/setup.h"
#include "game/prop/weaponobj.h"

#include "../../tools/testcart_ai.h"
#include "../../tools/testcart_chrmodels.h"
#include "../../tools/testcart_models.h"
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
        PropRecord *hat = chr->handle_positiondata_hat;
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
    EXPECT_EQ(get_hat_model(c->handle_positiondata_hat), 3);
    EXPECT_EQ(get_hat_model(d->handle_positiondata_hat), 5);
}

// The part a box model's first box reports.
int firstBoxPart(Model *model) {
    if (!model || !model->obj || !model->obj->RootNode) return -1;
    for (ModelNode *n = model->obj->RootNode->Child; n; n = n->Next)
        if (MODELNODE_KIND(n) == MODELNODE_OPCODE_BBOX) return (int)n->Data->BoundingBox.ModelNumber;
    return -1;
}

TEST_F(GuardStages, CombatRunBodyPartsGunHatAndFlash) {
    LEVEL_NEEDS_TEST_CART();
    load(TC_COMBAT_STAGE, 1);
    ChrRecord *c = chrFindByLiteralId(TC_COMBAT_CHR_C);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->model, nullptr);
    Model *body = c->model;
    // The body posed upright in its own units: the pelvis group's matrix at
    // the origin, the neck group's at the neck's height.
    Mtxf mats[8];
    for (Mtxf &m : mats) matrix_4x4_set_identity(&m);
    ASSERT_LE(body->obj->numMatrices, 8);
    mats[1].m[3][1] = (float)CHR_TESTBODY_NECK_Y;
    Mtxf *saved = body->render_pos;
    body->render_pos = mats;
    ModelHitEntry *list = modelHitEntriesAppend(nullptr, body);
    ASSERT_NE(list, nullptr);
    modelHitEntriesCalcDepths(list);
    list = modelHitEntriesSort(list);
    for (const TcGuardBodyBox &b : kTcGuardBodyBoxes) {
        SCOPED_TRACE(b.part);
        const float y = (b.ymin + b.ymax) / 2 + (b.onNeck ? (float)CHR_TESTBODY_NECK_Y : 0.0f);
        coord3d start = {{(b.xmin + b.xmax) / 2, y, 1000.0f}}, dir = {{0.0f, 0.0f, -1.0f}};
        ModelHitEntry *entry = list;
        Model *hitModel = nullptr;
        ModelNode *hitNode = nullptr;
        EXPECT_EQ(modelHitEntriesFindRayHit(&entry, &start, &dir, &hitModel, &hitNode), b.part);
        EXPECT_EQ(hitModel, body);
    }
    // Every part from the left foot to the chest has its box; beside the
    // body nothing is hit.
    for (int part = HIT_LEFT_FOOT; part <= HIT_CHEST; part++) {
        bool found = false;
        for (const TcGuardBodyBox &b : kTcGuardBodyBoxes) found |= b.part == part;
        EXPECT_TRUE(found) << part;
    }
    coord3d start = {{400.0f, 900.0f, 1000.0f}}, dir = {{0.0f, 0.0f, -1.0f}};
    ModelHitEntry *entry = list;
    Model *hitModel = nullptr;
    ModelNode *hitNode = nullptr;
    EXPECT_EQ(modelHitEntriesFindRayHit(&entry, &start, &dir, &hitModel, &hitNode), 0);
    modelHitEntriesFree(list);
    body->render_pos = saved;

    // The held pistol reports the gun part, the hat the hat part.
    PropRecord *gun = c->weapons_held[0] ? c->weapons_held[0] : c->weapons_held[1];
    ASSERT_NE(gun, nullptr);
    ASSERT_NE(gun->weapon, nullptr);
    EXPECT_EQ(firstBoxPart(gun->weapon->model), HIT_GUN);
    PropRecord *hat = c->handle_positiondata_hat;
    ASSERT_NE(hat, nullptr);
    EXPECT_EQ(firstBoxPart(hat->obj->model), HIT_HAT);

    // Both hands are offset nodes of the pelvis group at the hands' boxes,
    // each with a matrix of its own after the head's; the pistol (right
    // handed) hangs on the right one.
    for (int h = 0; h < 2; h++) {
        SCOPED_TRACE(h);
        ModelNode *node = body->obj->Switches[h ? CHR_SWITCH_LEFTHAND : CHR_SWITCH_RIGHTHAND];
        ASSERT_NE(node, nullptr);
        ASSERT_EQ(MODELNODE_KIND(node), (u32)MODELNODE_OPCODE_GROUPSIMPLE);
        EXPECT_EQ(MODELNODE_KIND(node->Parent), (u32)MODELNODE_OPCODE_GROUP);
        const ModelRoData_GroupSimpleRecord &r = node->Data->GroupSimple;
        EXPECT_EQ(r.Origin.x, (float)(h ? CHR_TESTBODY_HAND_X : -CHR_TESTBODY_HAND_X));
        EXPECT_EQ(r.Origin.y, (float)CHR_TESTBODY_HAND_Y);
        EXPECT_EQ(r.Group1, TC_GUARD_HAND_MATRIX + h);
        EXPECT_LT(r.Group1, body->obj->numMatrices);
    }
    EXPECT_EQ(gun, c->weapons_held[0]);
    EXPECT_EQ(gun->weapon->model->attachedto, body);
    EXPECT_EQ(gun->weapon->model->attachedto_objinst, body->obj->Switches[CHR_SWITCH_RIGHTHAND]);

    // The pistol's flash: switch 0 a gunfire node, switch 2 a toggle, hidden
    // until shown.
    const ModelFileHeader *file = gun->weapon->model->obj;
    EXPECT_EQ(file->Skeleton, &skeleton_prop_weapon);
    ASSERT_EQ(file->numSwitches, TC_SIDEARM_SWITCHES);
    ASSERT_NE(file->Switches[TC_SIDEARM_GUNFIRE_SWITCH], nullptr);
    ASSERT_NE(file->Switches[TC_SIDEARM_FLASH_SWITCH], nullptr);
    EXPECT_EQ(MODELNODE_KIND(file->Switches[TC_SIDEARM_GUNFIRE_SWITCH]), (u32)MODELNODE_OPCODE_GUNFIRE);
    EXPECT_EQ(MODELNODE_KIND(file->Switches[TC_SIDEARM_FLASH_SWITCH]), (u32)MODELNODE_OPCODE_SWITCH);
    EXPECT_EQ(weaponIsGunfireVisible(gun), 0);
    weaponSetGunfireVisible(gun, 1);
    EXPECT_EQ(weaponIsGunfireVisible(gun), 1);
    EXPECT_EQ(*modelGetNodeRwData(gun->weapon->model, file->Switches[TC_SIDEARM_FLASH_SWITCH]), 1u);
    weaponSetGunfireVisible(gun, 0);
    EXPECT_EQ(weaponIsGunfireVisible(gun), 0);
    EXPECT_EQ(*modelGetNodeRwData(gun->weapon->model, file->Switches[TC_SIDEARM_FLASH_SWITCH]), 0u);
}

} // namespace
