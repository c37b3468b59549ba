// Video start-up. No window yet: the renderer is not written.
#include "port_video.h"

void videoInit(void) {}
