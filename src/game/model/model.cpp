// The shared matrices of the title sequence and explosions.
#include "game/model/model.h"

#include "memp.h"

// Two matrices (one per frame buffer) or one, as the title code uses them.
#define INTRO_PAIR_BYTES (2 * sizeof(Mtx))
#define INTRO_SINGLE_BYTES sizeof(Mtx)
#define GU_SCALE_WORLD 0.1f

Mtx g_GuScaleMtx;
s32 g_IntroMatrixIndex;
Mtx *g_IntroLogoMatrices[3];
Mtx *g_IntroGunbarrelMatrices[2];
Mtx *g_IntroBackdropMatrices;
Mtx *g_IntroHeroMatrices;

void null_init_main_1(void) {}

void set_gu_scale(void) { guScale(&g_GuScaleMtx, GU_SCALE_WORLD, GU_SCALE_WORLD, GU_SCALE_WORLD); }

static Mtx *introTake(u32 bytes) { return (Mtx *)mempAllocBytesInBank(bytes, MEMPOOL_STAGE); }

void alloc_intro_matrices(void) {
    g_IntroMatrixIndex = 0;
    g_IntroLogoMatrices[0] = introTake(INTRO_PAIR_BYTES);
    g_IntroGunbarrelMatrices[0] = introTake(INTRO_SINGLE_BYTES);
    g_IntroLogoMatrices[1] = introTake(INTRO_PAIR_BYTES);
    g_IntroLogoMatrices[2] = introTake(INTRO_PAIR_BYTES);
    g_IntroGunbarrelMatrices[1] = introTake(INTRO_PAIR_BYTES);
    g_IntroBackdropMatrices = introTake(INTRO_PAIR_BYTES);
    g_IntroHeroMatrices = introTake(INTRO_PAIR_BYTES);
}
