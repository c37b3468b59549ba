// A renderer with a recording device and an empty room and part cache, and
// small room and part lists to feed it.
#pragma once

#include "gfx/dl_fixture.h"

#include "gfx/gfx_roomcache.h"
#include "port_gfx_game.h"
#include "tri_fake_device.h"
#include "test_text.h"

#include <stdlib.h>

#include <string>
#include <utility>
#include <vector>

namespace roomcache_test {

constexpr uint32_t kVtx = 0x04000000u, kTri1 = 0xBF000000u, kEnd = 0xB8000000u, kMtx = 0x01000000u;
constexpr uint32_t kSetGeo = 0xB7000000u, kMark = 0x4A000000u, kDl = 0x06000000u, kMoveWord = 0xBC000000u;

// What a device with retained buffers was asked to do.
struct RetainedDraw {
    int desc;
    std::vector<float> mvp, lights;
    std::vector<uint16_t> indices; // an indexed draw's
};
struct RetainedLog {
    int buffers = 0, descs = 0;
    std::vector<RetainedDraw> draws, indexed;
    std::vector<std::pair<int, std::vector<float>>> matrices;
    // Points api (a copy of the installed device) at this log's retained
    // calls and installs it.
    void install(GfxRenderingAPI *api);
};
inline RetainedLog *gRet;

inline int retCreate(uint32_t) { return gRet->buffers++; }
inline void retDestroy(int) {}
inline int retBuild(int, uint32_t, ShaderProgram *, const float *, size_t, size_t, const float *, const float *,
                    const uint32_t *, const bool *, const uint8_t *, int) {
    return gRet->descs++;
}
inline RetainedDraw retainedDraw(int desc, const float *mvp, const float *lights) {
    RetainedDraw d{desc, std::vector<float>(mvp, mvp + 16), {}, {}};
    if (lights) d.lights.assign(lights, lights + 20);
    return d;
}
inline void retDraw(int desc, const float *mvp, const float *, const float *, const float *, const float *, uint32_t,
                    const float *lights, const float *, const float *) {
    gRet->draws.push_back(retainedDraw(desc, mvp, lights));
}
inline void retDrawIndexed(int desc, const uint16_t *idx, uint32_t n, const float *mvp, const float *, const float *,
                           const float *, const float *, uint32_t, const float *lights, const float *, const float *) {
    RetainedDraw d = retainedDraw(desc, mvp, lights);
    d.indices.assign(idx, idx + n);
    gRet->indexed.push_back(d);
}
inline void retMatrices(int slot, int count, const float *m) {
    gRet->matrices.emplace_back(slot, std::vector<float>(m, m + 16 * count));
}
inline void RetainedLog::install(GfxRenderingAPI *api) {
    gRet = this;
    *api = *gfx_rapi;
    api->retained_create = retCreate;
    api->retained_destroy = retDestroy;
    api->retained_build = retBuild;
    api->retained_draw = retDraw;
    api->retained_draw_indexed = retDrawIndexed;
    api->retained_matrices = retMatrices;
    gfx_rapi = api;
}

class RoomCache : public DlFixture {
  protected:
    void SetUp() override {
        DlFixture::SetUp();
        unsetSwitches();
        dev.install();
        gfx_set_async_mode(0);
        gfx_roc_reset_for_test();
        roc_hooks_reset_for_test();
        identity(rsp.MP_matrix);
        rsp.geometry_mode = 0;
        rsp.current_num_lights = 2;
        for (int i = 0; i < 8; i++) {
            int16_t x = (int16_t)(i % 2 ? 40 : -40), y = (int16_t)(i / 2 % 2 ? 30 : -30);
            verts[i] = GfxVtx{{x, y, (int16_t)(-i)}, 0, {(int16_t)(i * 32), 0}, {200, 100, (uint8_t)(i * 20), 255}};
        }
    }
    void TearDown() override {
        gfx_roc_reset_for_test();
        g_PortRoomCacheMode = 0;
        unsetSwitches();
        DlFixture::TearDown();
    }
    // The switches these tests set: later suites read some of them too.
    static void unsetSwitches(void) {
        for (const char *e : {"QV_ROCGUN", "QV_ROCMODEL", "QV_ROCLOGALL", "QV_FARCLIP", "QV_ROCSTATS", "QV_ROCPARTDBG"})
            unsetenv(e);
    }
    static void identity(float m[4][4]) {
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++) m[r][c] = r == c ? 1.0f : 0.0f;
    }
    static void mode(int m) { portRoomCacheSetMode(m); }

    Gfx vtx(int count, int first = 0) const {
        return Gfx{kVtx | (uint32_t)first << 16 | (uint32_t)count << 4, addr(verts)};
    }
    static Gfx tri(int a, int b, int c) { return Gfx{kTri1, (uint32_t)(a * 10) << 16 | (uint32_t)(b * 10) << 8 | (uint32_t)(c * 10)}; }
    // A room list: the vertices, then two triangles.
    std::vector<Gfx> roomList(std::vector<Gfx> head = {}) const {
        std::vector<Gfx> l = std::move(head);
        l.push_back(vtx(4));
        l.push_back(tri(0, 1, 2));
        l.push_back(tri(1, 3, 2));
        l.push_back(Gfx{kEnd, 0});
        return l;
    }
    // Calls the list behind a room or part marker; the whole is interpreted
    // and the batch handed to the device.
    void callMarked(const std::vector<Gfx> &inner, uint32_t marker) {
        run({Gfx{kMark, marker}, Gfx{kDl, addr(inner.data())}});
        gfx_flush();
    }
    void callRoom(const std::vector<Gfx> &inner, int room = 7) { callMarked(inner, (uint32_t)room | 0x10000u); }
    // A part list's vertices through segment 4.
    void callPart(const std::vector<Gfx> &inner, const void *vertices) {
        segmentPointers[4] = (uintptr_t)vertices;
        callMarked(inner, 0x20004u);
    }

    TriFakeDevice dev;
    GfxVtx verts[8];
};

} // namespace roomcache_test
