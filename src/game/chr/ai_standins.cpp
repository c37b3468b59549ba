// The world commands until they are built: no opcode is theirs, so the run
// loop steps over them as over an unknown opcode (weak, so the real table
// replaces it).
#include "game/chr/aiexec.h"

__attribute__((weak)) s32 aiWorldCommand(AiRun *, const u8 *, AiStep *) {
    return 0;
}
