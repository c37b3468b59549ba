// Weak stand-ins for what the pause box, the credits and the player's body ask
// of code not written yet: model files of
// bodies, heads and props have the sizes tests set (none: 0 bytes) and load
// nothing; a body is built only when a test supplies one, with one character
// record per player.
#include "deb.h"
#include "game/chr/chr.h"
#include "game/player/jarnpause.h"
#include "game/player/player.h"
#include "game/menu/menu.h"

#define WEAK __attribute__((weak))

// Sizes of body, head and prop model files tests set; the instance's size.
WEAK u32 g_SoloCharStandinFileBytes[3];
WEAK u32 g_SoloCharStandinInstanceBytes;
// The model makeonebody answers (null: none is built).
WEAK struct Model *g_SoloCharStandinModel;

WEAK u32 soloCharFileBytes(s32 kind, s32) { return kind >= 0 && kind < 3 ? g_SoloCharStandinFileBytes[kind] : 0; }
WEAK bool soloCharLoadFile(s32, s32, struct ModelFileHeader *, u8 *, u32) {
    debStandinNote("soloCharLoadFile");
    return true;
}
WEAK u32 soloCharInstanceBytes(s32, s32) { return g_SoloCharStandinInstanceBytes; }
WEAK struct Model *makeonebody(s32, s32, struct ModelFileHeader *, struct ModelFileHeader *, u8 *, u32) {
    debStandinNote("makeonebody");
    return g_SoloCharStandinModel;
}
WEAK struct ChrRecord *soloCharCreateCharacter(struct Model *model) {
    static ChrRecord sBodies[MAX_PLAYER_COUNT];
    const s32 n = get_cur_playernum();
    if (n < 0 || n >= MAX_PLAYER_COUNT) return nullptr;
    sBodies[n] = {};
    sBodies[n].model = model;
    sBodies[n].fadealpha = 255;
    return &sBodies[n];
}
WEAK s32 soloCharModelAnimating(struct Model *) { return 0; }
WEAK void soloCharScale(struct Model *, f32) {}
WEAK s32 soloCharHeadless(s32) { return 0; }
WEAK void chrlvMergeKneelToStand(struct ChrRecord *) { debStandinNote("chrlvMergeKneelToStand"); }
