// The animation table and the animation groups.
#include "game/model/animtable.h"

#include "game/chr/chranim.h"
#include "game/player/gun.h"
#include "memp.h"
#include "romdata.h"

#include <math.h>
#include <string.h>

// Start-up code that turns animation data stored as offsets into data reachable through pointers.
// alloc_load_expand_ani_table copies the table into permanent memory and rebases the records its
// three lists name. initWeaponAnimGroups then rebases the pointers in the hit reaction and firing
// tables and reads those records to work out turn and locomotion figures. The second step needs
// the first: it adds ptr_animation_table, and it measures just the records that the lists have
// rebased. A static flag for each step makes it take effect once.
u32 animation_table_ptrs1[ANIMTABLE_LIST1_ENTRIES + 1];
u32 animation_table_ptrs2[ANIMTABLE_LIST2_ENTRIES + 1];

// The lists are program data: the game's copies start as the shared lists.
static_assert(sizeof animation_table_ptrs1 == sizeof kAnimTableList1, "list 1 size");
// The start-up copies use the destination's size, so a shorter shared list would be read past its
// end and a longer one would lose its terminating zero.
static_assert(sizeof animation_table_ptrs2 == sizeof kAnimTableList2, "list 2 size");

u8 *ptr_animation_table;
u8 animations_frame_buffer[ANIM_FRAME_BUFFER_BYTES] __attribute__((aligned(16)));
AnimFrameScratch g_AnimFrameScratch;
f32 g_AnimLocomotionFigures[ANIMTABLE_LOCOMOTION_COUNT];
u32 animation_table_direct[ANIMTABLE_DIRECT_ENTRIES + 1];

#define ANIM_QUEUE_MESSAGES 8
#define ANIM_AREA_BYTES 192

static OSMesgQueue animMsgQ;
static OSMesg animMesg[ANIM_QUEUE_MESSAGES];
static u8 s_AnimArea[ANIM_AREA_BYTES];
static OSMesgQueue *s_AnimQueue;
static void *s_AnimAreaPtr;
static s32 s_TableReady, s_GroupsReady;

#define TWO_PI_F 6.2831855f

// Keeps the pointers without copying what they point to, so the scratch record, queue and area
// must stay alive; start-up passes objects with static storage.
void initAnimationsBuffer(AnimFrameScratch *scratch, OSMesgQueue *queue, void *area) {
    g_AnimScratch = scratch;
    s_AnimQueue = queue;
    s_AnimAreaPtr = area;
}

// Works in place on a list ended by 0. Each value is compared with its segment's size before the
// base is added, so a record shared by two lists is not shifted twice. This relies on real
// addresses lying above those sizes. With the table at 0x80200000, entry 0x40 becomes 0x80200040
// and a second pass leaves it alone.
void expand_ani_table_entries(u32 *list) {
    const u32 table = (u32)(uintptr_t)ptr_animation_table;
    const u32 frames = (u32)(uintptr_t)_animation_entriesSegmentRomStart;
    for (u32 *e = list; *e; e++) {
        // A placeholder is a marker, not an offset; rebasing or dereferencing it would touch
        // memory that holds no record.
        if (*e == ANIMTABLE_NO_ANIMATION) continue;
        // A record named twice is rebased once: a field still smaller than
        // its segment is an offset, anything else an address already.
        if (*e < ROMDATA_ANIM_DATA_BYTES) *e += table;
        ModelAnimation *a = (ModelAnimation *)(uintptr_t)*e;
        if ((uintptr_t)a->bitDescriptors < ROMDATA_ANIM_DATA_BYTES)
            a->bitDescriptors = (ModelAnimBitField *)((uintptr_t)a->bitDescriptors + table);
        if ((uintptr_t)a->bitStream < ROMDATA_ANIM_DATA_BYTES) a->bitStream += table;
    }
    // By now the entries are addresses and can be dereferenced. The frame data lives in another
    // segment, so this field has its own base and its own size test.
    for (u32 *e = list; *e; e++) {
        if (*e == ANIMTABLE_NO_ANIMATION) continue;
        ModelAnimation *a = (ModelAnimation *)(uintptr_t)*e;
        if ((u32)a->address < ROMDATA_ANIM_ENTRIES_BYTES) a->address = (s32)((u32)a->address + frames);
    }
}

void alloc_load_expand_ani_table(void) {
    if (s_TableReady) return;
    s_TableReady = 1;
    osCreateMesgQueue(&animMsgQ, animMesg, ANIM_QUEUE_MESSAGES);
    g_AnimFrameScratch.count = 0;
    g_AnimFrameScratch.start = g_AnimFrameScratch.next = animations_frame_buffer;
    initAnimationsBuffer(&g_AnimFrameScratch, &animMsgQ, s_AnimArea);
    // The pointer must be set before any list is expanded, since the expansion adds it to the
    // entries and writes into the copied records.
    ptr_animation_table = (u8 *)mempAllocBytesInBank(ROMDATA_ANIM_DATA_BYTES, MEMPOOL_PERMANENT);
    memcpy(ptr_animation_table, _animation_dataSegmentRomStart, ROMDATA_ANIM_DATA_BYTES);
    memcpy(animation_table_ptrs1, kAnimTableList1, sizeof animation_table_ptrs1);
    memcpy(animation_table_ptrs2, kAnimTableList2, sizeof animation_table_ptrs2);
    expand_ani_table_entries(animation_table_ptrs1);
    expand_ani_table_entries(animation_table_ptrs2);
    memcpy(animation_table_direct, kAnimDirectOffsets, sizeof animation_table_direct);
    expand_ani_table_entries(animation_table_direct);
}

// A record the lists rebased: its root descriptors hold an address.
static bool animRebased(const ModelAnimation *a) {
    // Both fields are rebased together by the list expansion, so a small value in either means no
    // list named this record and its data cannot be read.
    return (uintptr_t)a->bitDescriptors >= ROMDATA_ANIM_DATA_BYTES && (uintptr_t)a->bitStream >= ROMDATA_ANIM_DATA_BYTES;
}

bool animTableRecordPlayable(const ModelAnimation *a) { return a && a->unk04 > 0 && animRebased(a); }

// An offset into the table becomes the record's address.
static ModelAnimation *rebase(ModelAnimation *offset) {
    return (ModelAnimation *)((uintptr_t)offset + (uintptr_t)ptr_animation_table);
}

// Rows end at a null anim, and the count returned includes rows whose turn is set to 0. The rebase
// here has no size test, so a table must pass through once only: a second call would add the table
// address again.
s32 initResolveAnimGroupTable(weapon_firing_animation_table *rows) {
    s32 count = 0;
    for (weapon_firing_animation_table *r = rows; r->anim; r++, count++) {
        r->anim = rebase(r->anim);
        const s32 e = (s32)floorf(r->unk04);
        if (e <= 0 || !animRebased(r->anim)) {
            r->turn_angle_per_frame = 0.0f;
            continue;
        }
        // Sixteen bits make the sum wrap at a full turn, so whole turns cancel and only the net
        // heading change remains.
        u16 sum = 0;
        for (s32 f = 0; f < e; f++) {
            coord16 v;
            sum = (u16)(sum + modelAnimReadJointValues(0, 0, &skeleton_guard, r->anim, f, &v));
        }
        f32 angle = (f32)sum * GAMEMATH_S16_ANGLE_TO_RAD;
        // The upper half of the range stands for negative turns. A sum of 0xC000 gives about 4.712
        // radians, less a full turn about -1.571; over 30 frames that is about -0.052 a frame.
        if (sum & 0x8000) angle -= TWO_PI_F;
        r->turn_angle_per_frame = r->unk04 > 0.0f ? angle / r->unk04 : 0.0f;
    }
    return count;
}

// Accepts a null list and returns 0 for it. The rebase is unconditional here too, so a list's
// pointers must still be offsets on entry.
static s32 resolveStruckList(StruckAnim *list) {
    s32 n = 0;
    for (StruckAnim *s = list; s && s->struck_anim; s++, n++) s->struck_anim = rebase(s->struck_anim);
    return n;
}

// Sum of the root z values over frames 0 to n - 2, times 0.1 / n.
static f32 locomotionFigure(u32 offset) {
    const ModelAnimation *a = (const ModelAnimation *)(ptr_animation_table + offset);
    const s32 n = a->unk04;
    if (n <= 0 || !animRebased(a)) return 0.0f;
    f32 sum = 0.0f;
    // The last frame is left out of the sum but counted in the divisor: four frames with z values
    // 10, 10, 10 and 50 give 30 * 0.1 / 4 = 0.75. A single frame gives 0.
    for (s32 f = 0; f <= n - 2; f++) {
        coord16 v;
        modelAnimReadJointValues(0, 0, &skeleton_guard, a, f, &v);
        sum += (f32)v.z;
    }
    return sum * 0.1f / (f32)n;
}

void initWeaponAnimGroups(void) {
    // Returning before the flag is set lets a call made ahead of the table load be repeated later.
    if (s_GroupsReady || !ptr_animation_table) return;
    s_GroupsReady = 1;
    for (ChrHitReaction *h = g_HitReactionTable; h->hitpart != -1; h++) {
        if (h->deathAnims) h->deathAnimCount = resolveStruckList(h->deathAnims);
        if (h->flinchAnims) h->flinchAnimCount = resolveStruckList(h->flinchAnims);
    }
    resolveStruckList(death_stagger);
    anim_group_info **arrays[] = {ptr_rifle_firing_animation_groups,         ptr_pistol_firing_animation_groups,
                                  ptr_doubles_firing_animation_groups,       ptr_crouched_rifle_firing_animation_groups,
                                  ptr_crouched_pistol_firing_animation_groups, ptr_crouched_doubles_firing_animation_groups};
    for (anim_group_info **groups : arrays) {
        for (s32 i = 0; i < ANIM_GROUP_POINTERS; i++) {
            anim_group_info *g = groups[i];
            // A negative len marks a group not yet resolved. Storing the row count clears that
            // mark, so a group listed in several arrays is rebased once.
            if (g && g->len < 0) g->len = initResolveAnimGroupTable(g->table);
        }
    }
    initResolveAnimGroupTable(firing_animation_table_1);
    initResolveAnimGroupTable(firing_animation_table_2);
    initResolveAnimGroupTable(crouched_rifle_firing_animation_groupA);
    // The players' third-person bodies read these rows' records as the
    // guards' rows: left as offsets, the first armed body in a match would
    // animate from a stray address.
    weapon_firing_animation_table *bodyRows[] = {
        pistol_firing_animation_group1,         pistol_walking_firing_animation_group,
        pistol_running_firing_animation_group,  sideways_right_firing_animation_group,
        sideways_left_firing_animation_group,   crouched_pistol_firing_animation_group1,
        rifle_firing_animation_group1,          rifle_walking_firing_animation_group,
        rifle_running_firing_animation_group,   doubles_firing_animation_group1,
        doubles_walking_firing_animation_group, doubles_running_firing_animation_group,
        crouched_doubles_firing_animation_group1};
    for (weapon_firing_animation_table *rows : bodyRows) initResolveAnimGroupTable(rows);
    // Read straight from the table by offset, so these records must be among those the lists
    // rebased, or their figure is 0.
    for (s32 i = 0; i < ANIMTABLE_LOCOMOTION_COUNT; i++) g_AnimLocomotionFigures[i] = locomotionFigure(kAnimLocomotionOffsets[i]);
}

static s32 countList(const s32 *list) {
    // A negative entry ends the list, so 0 is a valid member and counts.
    s32 n = 0;
    while (list[n] >= 0) n++;
    return n;
}

void reset_counter_rand_body_head(void) {
    num_bodies = countList(list_of_bodies);
    num_male_heads = countList(random_male_heads);
    num_female_heads = countList(random_female_heads);
}

void casingsInit(void) {
    // Only the header is reset; the other fields of a record keep their old contents.
    for (CasingRecord &c : g_Casings) c.header = nullptr;
}
