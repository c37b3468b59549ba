// Glass shards and bullet sparks (stand-ins: no spark or shard exists yet).
#include "game/level/glass.h"

#include "deb.h"

void bullet_sparks_reset(void) { debStandinNote("bullet_sparks_reset"); }
void bullet_sparks_update_all(void) { debStandinNote("bullet_sparks_update_all"); }

Gfx *bullet_sparks_render_all(Gfx *gdl, s32) {
    debStandinNote("bullet_sparks_render_all");
    return gdl;
}

void glassAllocShardPool(void) { debStandinNote("glassAllocShardPool"); }
void glassCleanupShardPool(void) { debStandinNote("glassCleanupShardPool"); }
void update_broken_windows(void) { debStandinNote("update_broken_windows"); }

Gfx *glassRenderShards(Gfx *gdl) {
    debStandinNote("glassRenderShards");
    return gdl;
}
