// What each object model does when it is destroyed: the row of the explosion
// type it goes off with (0: none) and six deformation seeds (0: draw one).
// One row per object model number. The program reads it when an object is
// wrecked and the test cartridge builder when it places objects that must
// blow up, so both agree on every row. Self-contained: the builder includes
// it without the game's headers.
#pragma once

#define OBJ_EXPLOSION_DETAIL_ROWS 341
#define OBJ_EXPLOSION_SEEDS 6

typedef struct ExplosionDetailsRecord {
    short TypeID;                     // row of the explosion types
    short Seed[OBJ_EXPLOSION_SEEDS]; // deformation seeds
} ExplosionDetailsRecord;

// The rows are spread by a fixed stride: a model's key is its number times
// the stride, modulo the row count (a permutation, the stride being prime to
// it), and the first 139 keys go off. The explosion types models use.
#define OBJ_EXPLOSION_STRIDE 97
#define OBJ_EXPLOSION_ROWS_IN_USE 139
#define OBJ_EXPLOSION_SEEDED_EVERY 50
#define OBJ_EXPLOSION_SEEDED_AT 7

static constexpr short kObjExplosionTypesUsed[13] = {2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15};

static constexpr ExplosionDetailsRecord objExplosionDetailsRow(int model) {
    ExplosionDetailsRecord r = {0, {0, 0, 0, 0, 0, 0}};
    const int key = (model * OBJ_EXPLOSION_STRIDE) % OBJ_EXPLOSION_DETAIL_ROWS;
    if (key >= OBJ_EXPLOSION_ROWS_IN_USE) return r;
    r.TypeID = kObjExplosionTypesUsed[key % 13];
    if (model % OBJ_EXPLOSION_SEEDED_EVERY == OBJ_EXPLOSION_SEEDED_AT) {
        for (int i = 0; i < OBJ_EXPLOSION_SEEDS; i++) r.Seed[i] = (short)(model * 31 + i * 7 + 1);
    }
    return r;
}

struct ObjExplosionDetailsTable {
    ExplosionDetailsRecord rows[OBJ_EXPLOSION_DETAIL_ROWS];
    constexpr ObjExplosionDetailsTable() : rows() {
        for (int i = 0; i < OBJ_EXPLOSION_DETAIL_ROWS; i++) rows[i] = objExplosionDetailsRow(i);
    }
};

static constexpr ObjExplosionDetailsTable object_explosion_details_table{};
#define object_explosion_details (object_explosion_details_table.rows)

static constexpr int objExplosionZeroRows() {
    int n = 0;
    for (int i = 0; i < OBJ_EXPLOSION_DETAIL_ROWS; i++) {
        const ExplosionDetailsRecord &r = object_explosion_details[i];
        bool zero = r.TypeID == 0;
        for (int k = 0; k < OBJ_EXPLOSION_SEEDS; k++) zero = zero && r.Seed[k] == 0;
        n += zero;
    }
    return n;
}
static_assert(objExplosionZeroRows() == 202, "202 models leave no explosion and no seeds");
static_assert(object_explosion_details[1].TypeID != 0, "the crate goes off");
