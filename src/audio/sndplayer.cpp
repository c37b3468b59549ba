// The sound-effect player's event-queue policy switch (see sndplayer.h).
#include "sndplayer.h"

#include <stdlib.h>

int sndEvtqPolicyFrom(const char *value) { return !(value && value[0] == '0'); }

int portSndEvtqPolicy(void) {
    static int on = sndEvtqPolicyFrom(getenv("QV_SNDEVTQ"));
    return on;
}
