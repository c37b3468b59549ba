// qv_scene <file> [--mission]: runs a test scene written by qv_testdl through
// the game's own video path (settings, window, GL device, frame start and
// submission on the main thread or the render thread, the frame run and its
// statistics). Each frame sets segment 1 to the scene's copy in high memory
// and calls the list at its start. With --mission every frame is marked as a
// stage's view, as the level code marks it, so the 3D resolution setting
// applies. Honours the game's switches (QV_FRAMES, QV_SHOT,
// QV_RENDERTHREAD, QV_TRACE_DL, QV_TRACE_DL_FRAME, QV_GFX_STATS) and exits
// as the game does: 0 after QV_FRAMES frames, 1 through a fatal error.
#include "console/gbi.h"
#include "gfx/gfx_pc.h"
#include "pcsched.h"
#include "port_console.h"
#include "port_env.h"
#include "port_mem.h"
#include "port_paths.h"
#include "port_video.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define SCENE_MAX_BYTES (16u << 20)

// The frame's list: segment 1 = the scene, call its start, end.
static Gfx sFrameList[3];

static uint8_t *loadScene(const char *path, uint32_t *size) {
    FILE *f = fopen(path, "rb");
    if (!f) {
        portConLogf("qv_scene: cannot open %s\n", path);
        return nullptr;
    }
    fseek(f, 0, SEEK_END);
    long n = ftell(f);
    fseek(f, 0, SEEK_SET);
    if (n <= 0 || (unsigned long)n > SCENE_MAX_BYTES || n % 8 != 0) {
        portConLogf("qv_scene: %s is not a scene (%ld bytes; whole commands up to %u bytes)\n", path, n,
                    SCENE_MAX_BYTES);
        fclose(f);
        return nullptr;
    }
    uint8_t *copy = (uint8_t *)portAllocHigh((uint32_t)n);
    bool ok = copy && fread(copy, 1, (size_t)n, f) == (size_t)n;
    fclose(f);
    if (!ok) {
        portConLogf("qv_scene: cannot read %s\n", path);
        return nullptr;
    }
    *size = (uint32_t)n;
    return copy;
}

int main(int argc, char **argv) {
    portConInit();
    portRootInit();
    bool mission = argc == 3 && strcmp(argv[2], "--mission") == 0;
    if (argc != 2 && !mission) {
        fprintf(stderr, "usage: qv_scene <file> [--mission]\n");
        return 2;
    }
    portAllocHighReserve();
    uint32_t size = 0;
    uint8_t *scene = loadScene(argv[1], &size);
    if (!scene) return 2;
    portConLogf("qv_scene: %s, %u bytes at %p\n", argv[1], size, (void *)scene);

    sFrameList[0] = Gfx{0xBC000406u, (u32)(uintptr_t)scene}; // segment 1
    sFrameList[1] = Gfx{0x06000000u, 0x01000000u};
    sFrameList[2] = Gfx{0xB8000000u, 0};

    videoInit();
    const char *v = portEnvGet("QV_FRAMES");
    uint32_t limit = v ? (uint32_t)strtoul(v, nullptr, 0) : 0;
    for (uint32_t frames = 1;; frames++) {
        if (mission) portSetSceneWide(0);
        if (portRenderAsyncActive()) {
            videoSubmitAsync(sFrameList);
            gfx_poll_events();
        } else {
            videoStartFrame();
            videoSubmitCommands(sFrameList);
            videoEndFrame();
        }
        if (limit != 0 && frames >= limit) {
            printf("qv: frame limit reached: frames=%u gfxtasks=%u\n", frames, frames);
            portPumpQuit(0);
        }
    }
}
