// Glass shards and bullet sparks (stand-ins until their issue: the pools stay
// empty and nothing is drawn).
#pragma once

#include "console/gbi.h"
#include "console/os.h"

void bullet_sparks_reset(void);
void bullet_sparks_update_all(void);
Gfx *bullet_sparks_render_all(Gfx *gdl, s32 pass);
void glassAllocShardPool(void);
void glassCleanupShardPool(void);
void update_broken_windows(void);
Gfx *glassRenderShards(Gfx *gdl);
