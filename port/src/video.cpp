// Video start-up. No window yet: the renderer is not written.
#include "port_video.h"

#include <stdint.h>

// Graphics tasks submitted since start (the stall watchdog reads it).
uint32_t g_PortGfxTasksSubmitted;

// Whether the render thread takes frames: no render thread yet.
bool portRenderAsyncActive(void) { return false; }

void videoInit(void) {}
