// Models and animation: the one-time set-up steps of the game's
// initialisation, the matrices the title sequence and explosions share, and
// (through the headers below) the animation table and the model instances.
#pragma once

#include "game/model/animtable.h"
#include "game/model/modelinst.h"
#include "libzorta/gu/gu.h"

// The matrix scale; once among the game's initialisation steps.
void set_gu_scale(void);
void null_init_main_1(void);

// guScale(0.1, 0.1, 0.1), built once by set_gu_scale.
extern Mtx g_GuScaleMtx;

// The title sequence's matrix buffers in the stage bank, with its index.
extern s32 g_IntroMatrixIndex;
extern Mtx *g_IntroLogoMatrices[3];
extern Mtx *g_IntroGunbarrelMatrices[2];
extern Mtx *g_IntroBackdropMatrices;
extern Mtx *g_IntroHeroMatrices;
// Resets the index and takes the seven buffers from bank 4, in the order the
// title code expects: logo 1, gun barrel 1, logo 2 and 3, gun barrel 2,
// backdrop, hero.
void alloc_intro_matrices(void);

#include "game/model/vtxstore.h"
