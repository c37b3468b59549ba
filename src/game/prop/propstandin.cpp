// Stand-ins for the prop code the level module calls that is not written yet
// (setup objects, effects, ticks and drawing): each call is noted for the
// level module's tests.
#include "game/prop/prop.h"

#include "deb.h"
#include "game/model/modeldraw.h"
#include "game/model/modelinst.h"
#include "game/prop/objinit.h"
#include "game/model/vtxstore.h"
#include "game/player/player.h"

void cleanupObjectSounds(void) {
    debStandinNote("cleanupObjectSounds");
}
