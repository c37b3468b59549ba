// Models and animation: the one-time set-up steps of the game's
// initialisation, the matrices the title sequence and explosions share, and
// (through the headers below) the animation table and the model instances.
//
// Files of this folder:
// - models (`model`)
// - the records of model files, instances and animations (`modeltypes.h`)
// - model files and their loader (`modelfile`) with the checks a file from the image passes
//   before relocation (`modelcheck`)
// - instances, slots and per-node data (`modelinst`)
// - animation playback (`anim`)
// - the animation lists shared with the ROM layer and the cartridge builder (`animlists.h`)
// - animation table and groups (`animtable`)
// - game maths (`gamemath`: matrices, fixed point, quaternions, splines)
// - texture table, pools and loader (`image`)
// - record decoders (`image_decode`, `image_methods`)
// - static texture words (`image_static`, with `image_static_data.h`, which the cartridge
//   builder shares)
// - display-list texture commands and water lists (`texdl`)
// - hit tests and joint lists (`modelhit`)
// - the blood overlay and the title sequence's fills (`blood`, with the authored animation
//   `blood_anim.h`)
// - node matrices (`modelmatrix`)
// - model drawing (`modeldraw`)
// - the two vertex stores (`vtxstore`)
// - the Huffman tree shared by the texture decoder and the cartridge builder
//   (`image_huffman.h`)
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
