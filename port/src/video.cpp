// Video start-up and frame submission. No renderer yet: a frame is accepted
// and dropped, so a graphics task is answered at once, and no render thread
// ever runs.
#include "port_video.h"

uint32_t g_PortGfxTasksSubmitted;

void videoInit(void) {}

void videoStartFrame(void) {}
void videoSubmitCommands(Gfx *) {}
void videoEndFrame(void) {}
void videoSubmitAsync(Gfx *) {}

bool portRenderAsyncActive(void) {
    return false;
}
int portRenderDrainCompletions(void) {
    return 0;
}
bool portRenderCanWaitCompletion(void) {
    return false;
}
bool portRenderWaitCompletion(int) {
    return false;
}
bool portRenderThreadWanted(void) {
    return false;
}
void portRenderThreadStart(void) {}
void portRenderThreadStop(void) {}
void portRenderThreadFollowTick(void) {}
