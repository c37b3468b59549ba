// What the frame step asks of the characters until they are built: weak and
// noted for tests.
#include "game/prop/alarm.h"

#include "deb.h"

#define WEAK __attribute__((weak))

WEAK void check_guard_detonate_proxmine(void) {
    debStandinNote("check_guard_detonate_proxmine");
}
