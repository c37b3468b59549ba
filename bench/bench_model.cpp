// Models on the test cartridge: one tick of 100 animated instances (the
// animation tick with root motion, the four frame loads of the matrices and
// the root update), against the 16.7 ms of a 60 Hz tick; and one load of the
// body model (conversion, relocation, list copies).
#include <benchmark/benchmark.h>

#include "game/chr/chranim.h"
#include "game/files/file.h"
#include "game/model/animtable.h"
#include "game/model/modelfile.h"
#include "game/model/modelinst.h"
#include "memp.h"
#include "port_mem.h"
#include "romdata.h"
#include "token.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace bench_model {

namespace {

const int kInstances = 100;
const char *const kBody = "CbodytestZ";
const uint32_t kWrapAt = 0x144; // a wrapping walk of the cartridge's table

std::vector<uint8_t> s_Cart;

// The cartridge the build writes, next to the bench folder.
bool loadCart(void) {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return false;
    self[n] = '\0';
    std::string path(self);
    path = path.substr(0, path.rfind('/')) + "/../testcart.z64";
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return false;
    uint8_t buf[1 << 16];
    size_t got;
    while ((got = fread(buf, 1, sizeof buf, f)) > 0) s_Cart.insert(s_Cart.end(), buf, buf + got);
    fclose(f);
    uint32_t cdSize = 0;
    uint8_t *cd = romdataCdataInflate(s_Cart.data(), (uint32_t)s_Cart.size(), &cdSize);
    if (!cd) return false;
    uint8_t *block = (uint8_t *)calloc(ROM_CDATA_BUFSIZE, 1);
    memcpy(block, cd, cdSize);
    free(cd);
    if (!romdataFileTableParse(block, cdSize, s_Cart.data(), (uint32_t)s_Cart.size())) return false;
    romdataApplyTablesTo(s_Cart.data(), (uint32_t)s_Cart.size());
    uint32_t size = 0;
    void *arena = portGetMempArena(&size);
    tokenSetString("-ml0 -me0 -mgfx100 -mvtx50 -mt700 -ma400");
    mempCheckMemflagTokens(arena, size);
    mempResetBank(MEMPOOL_PERMANENT);
    mempResetBank(MEMPOOL_STAGE);
    obInit();
    portAnimDataInit();
    alloc_load_expand_ani_table();
    initWeaponAnimGroups();
    return true;
}

struct Scene {
    bool ok = false;
    ModelFileHeader body = {};
    std::vector<Model *> models;
    Scene() {
        if (!loadCart()) return;
        body.Skeleton = &skeleton_guard;
        body.numSwitches = 1;
        body.numMatrices = 3;
        body.numtextures = 5;
        fileLoad(&body, kBody);
        modelCalculateRwDataLen(&body);
        modelmgrAllocateAnimModelSlots(kInstances);
        modelmgrSetLevelResetting(1);
        ModelAnimation *walk = (ModelAnimation *)(ptr_animation_table + kWrapAt);
        for (int i = 0; i < kInstances; i++) {
            Model *m = modelmgrInstantiateModelWithAnim(&body);
            if (!m) return;
            modelSetAnimation(m, walk, i & 1, (f32)(i % 10), 0.5f + 0.01f * (f32)i, 0.0f);
            modelSetAnimLooping(m, 0.0f, 4.0f);
            models.push_back(m);
        }
        modelmgrSetLevelResetting(0);
        ok = true;
    }
};

Scene &scene() {
    static Scene s;
    return s;
}

void BM_AnimTick100(benchmark::State &state) {
    Scene &s = scene();
    if (!s.ok) {
        state.SkipWithError("no test cartridge");
        return;
    }
    for (auto _ : state) {
        for (Model *m : s.models) {
            modelTickAnim(m, 1, 1);
            benchmark::DoNotOptimize(loadAnimationFrame(m->anim, m->framea));
            benchmark::DoNotOptimize(loadAnimationFrame(m->anim, m->frameb));
            if (m->anim2) {
                benchmark::DoNotOptimize(loadAnimationFrame(m->anim2, m->frame2a));
                benchmark::DoNotOptimize(loadAnimationFrame(m->anim2, m->frame2b));
            }
            subcalcpos(m);
            modelResetAnimationsScratchBuffer();
        }
    }
    state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(BM_AnimTick100)->Unit(benchmark::kMicrosecond);

// Runs after the tick benchmark: it empties the stage bank the scene's
// instances live in. The loader's log lines go to /dev/null meanwhile.
void BM_ModelLoad(benchmark::State &state) {
    Scene &s = scene();
    if (!s.ok) {
        state.SkipWithError("no test cartridge");
        return;
    }
    fflush(stderr);
    const int saved = dup(2);
    FILE *null = fopen("/dev/null", "w");
    if (null) dup2(fileno(null), 2);
    for (auto _ : state) {
        state.PauseTiming();
        mempResetBank(MEMPOOL_STAGE);
        obBlankResourcesLoadedInBank(MEMPOOL_STAGE);
        ModelFileHeader h = s.body;
        h.RootNode = nullptr;
        state.ResumeTiming();
        fileLoad(&h, kBody);
        modelCalculateRwDataLen(&h);
        benchmark::DoNotOptimize(h.RootNode);
    }
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    if (null) fclose(null);
}
BENCHMARK(BM_ModelLoad)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace bench_model
