// The overlay's data model and dossier against the 16.7 ms tick of a 60 Hz
// frame: one build of the whole record (every registry row, device, store
// list and character) with its publish; the publish of an unchanged record
// (the compare that keeps the render side from copying); the photos' decode
// from the test cartridge (once a run, in the front end); and a headless
// frame of the SETTINGS tab showing 80 rows.
#include "../tests/overlay/overlay_headless.h"

#include <benchmark/benchmark.h>

#include "game/model/image_internal.h"
#include "overlay/ov_dossier.h"
#include "overlay/ov_model.h"
#include "overlay/ov_theme.h"
#include "overlay/overlay_internal.h"
#include "port_overlay.h"
#include "port_paths.h"
#include "romdata.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace bench_overlay_model {

namespace {

void benchFolder(void) {
    static std::string dir;
    if (!dir.empty()) return;
    char tmpl[] = "/tmp/qvbenchovm.XXXXXX";
    dir = mkdtemp(tmpl) ? tmpl : "/tmp";
    setenv("QV_NOINISAVE", "1", 1);
    portRootTestSet((dir + "/").c_str());
}

OvModel sModel;

void BM_ModelBuildAndPublish(benchmark::State &state) {
    benchFolder();
    ovModelTestReset();
    int flip = 0;
    for (auto _ : state) {
        ovModelBuild(&sModel, 0, 1);
        sModel.frontMenus = flip ^= 1;  // a change, so every publish copies
        benchmark::DoNotOptimize(ovModelPublish(&sModel));
    }
}
BENCHMARK(BM_ModelBuildAndPublish)->Unit(benchmark::kMicrosecond);

void BM_UnchangedPublish(benchmark::State &state) {
    benchFolder();
    ovModelTestReset();
    ovModelBuild(&sModel, 0, 1);
    ovModelPublish(&sModel);
    for (auto _ : state) benchmark::DoNotOptimize(ovModelPublish(&sModel));
}
BENCHMARK(BM_UnchangedPublish)->Unit(benchmark::kMicrosecond);

// The cartridge's tables attached as the program attaches them.
bool attachCart(void) {
    static std::vector<uint8_t> img;
    if (img.empty()) {
        FILE *f = fopen(QV_TESTCART_PATH, "rb");
        if (!f) return false;
        fseek(f, 0, SEEK_END);
        img.resize((size_t)ftell(f));
        rewind(f);
        if (fread(img.data(), 1, img.size(), f) != img.size()) img.clear();
        fclose(f);
        uint32_t size = 0;
        uint8_t *cdata = img.empty() ? nullptr : romdataCdataInflate(img.data(), (uint32_t)img.size(), &size);
        if (!cdata || romdataFileTableParse(cdata, size, img.data(), (uint32_t)img.size()) != 1) return false;
        romdataApplyTablesTo(img.data(), (uint32_t)img.size());
        image_entries_load();
    }
    return !img.empty();
}

void BM_PhotoDecode(benchmark::State &state) {
    if (!attachCart()) {
        state.SkipWithError("no test cartridge");
        return;
    }
    for (auto _ : state) {
        ovModelTestReset();  // frees the last pass's pictures
        ovPhotosDecode();
    }
    ovModelTestReset();
}
BENCHMARK(BM_PhotoDecode)->Unit(benchmark::kMillisecond);

void BM_SettingsFrame80Rows(benchmark::State &state) {
    overlayHeadless();
    // The clock moves one frame at each read.
    ovCorePlatform()->counter = [] { return OverlayFake::clock += 16667; };
    ovModelTestReset();
    ovUiTestReset();
    ovUiGl()->upload = [](const OvPhoto &) { return 0u; };
    static OvModel m;
    memset(&m, 0, sizeof m);
    m.setCount = OV_MODEL_SET;
    for (int i = 0; i < OV_MODEL_SET; i++) {
        PortMpOvRow &row = m.set[i];
        snprintf(row.key, sizeof row.key, "row%d", i);
        snprintf(row.label, sizeof row.label, "Option number %d", i);
        row.section = 2;
        row.count = 8;
        row.cur = i % 8;
        for (int k = 0; k < 8; k++) {
            row.values[k] = k;
            snprintf(row.choice[k], sizeof row.choice[k], "Choice %d", k);
        }
        snprintf(row.value, sizeof row.value, "Choice %d", row.cur);
        snprintf(m.help[i], sizeof m.help[i], "What option %d does, in one line of help.", i);
    }
    ovModelPublish(&m);
    portOverlayOpen(PORT_OVERLAY_TAB_SETTINGS, 0);
    gUi.setCat = 2;
    for (auto _ : state) portOverlayRender(nullptr);
    portOverlayClose();
    ovUiGl()->upload = nullptr;
}
BENCHMARK(BM_SettingsFrame80Rows)->Unit(benchmark::kMicrosecond);

}  // namespace

} // namespace bench_overlay_model
