// Stage backgrounds (minimal: no background file loads yet; the stage's row
// of the stage table gives the scales and the collision tiles, and rooms,
// visibility and drawing are stand-ins that write nothing).
#include "game/level/bg.h"

#include "deb.h"
#include "game/level/lvl.h"
#include "game/level/stan.h"
#include "game/player/player.h"

static s32 bg_c_debug;
static f32 sLevelScale = 1.0f;
static f32 sLevelScaleInverse = 1.0f;
static f32 sVisibilityScale = 1.0f;

void bgInit(void) { debTryAdd(&bg_c_debug, "bg_c_debug"); }

void bgSetLevelScale(f32 levelscale) {
    sLevelScale = levelscale;
    sLevelScaleInverse = 1.0f / levelscale;
    setLevelScale(levelscale);
}

void load_bg_file(s32 stage) {
    debStandinNote("load_bg_file");
    const levelentry *row = lvlGetLevelEntry(stage);
    stanBindStageFile(stage, row->bg_stan_filename);
    bgSetLevelScale(row->levelscale);
    sVisibilityScale = row->visibility;
    jarnviewSetVisibilityScale(row->visibility);
}

f32 bgGetLevelVisibilityScale(void) { return sVisibilityScale; }
f32 get_room_data_float1(void) { return sLevelScale; }
f32 get_room_data_float2(void) { return sLevelScaleInverse; }
void cleanup_rooms(void) { debStandinNote("cleanup_rooms"); }
void updateRoomStatusFlags(void) { debStandinNote("updateRoomStatusFlags"); }
void bgRoomVisibilityRelated(void) { debStandinNote("bgRoomVisibilityRelated"); }

Gfx *bgLevelRender(Gfx *gdl) {
    debStandinNote("bgLevelRender");
    return gdl;
}
