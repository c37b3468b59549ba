// One frame of a solo watch tab drawn into a display list with the watch
// fully up (backdrop, bars, static scan line; the status texts with 30
// entries carried; the two volume sliders; ten objectives), to set against
// 5% of the 16.7 ms of a 60 Hz tick. The inventory tab loads the item's
// model, which a program of its own cannot, and the control-options tab has
// its own code: neither is measured here.
#include <benchmark/benchmark.h>

#include "../tests/core/memp_fixture.h"
#include "../tests/menu/text_fixture.h"
#include "game/core/dyn.h"
#include "game/menu/lang.h"
#include "game/menu/menu_frontend.h"
#include "game/menu/watchmenu.h"
#include "game/menu/watchmenu_state.h"
#include "game/player/inventory.h"
#include "game/player/player.h"
#include "game/prop/objective.h"

#include <string.h>

#include <vector>

namespace bench_watch {

namespace {

struct WatchFrame {
    TestBanks banks;
    player rec;
    TestFont font{6, 8};
    std::vector<Gfx> list = std::vector<Gfx>(16384);
    Mtx face = {};
    WatchFrame() {
        const u32 pairs[] = {MEMPOOL_STAGE, 3, MEMPOOL_PERMANENT, 1, 0, 0};
        banks.splitPrivate(0x2000000, pairs);
        mempResetBank(MEMPOOL_STAGE);
        mempResetBank(MEMPOOL_PERMANENT);
        selected_folder_num = -1; // no save folder's settings
        reset_play_data_ptrs();
        memset(&rec, 0, sizeof rec);
        g_playerPointers[0] = &rec;
        set_cur_player(0);
        alloc_additional_item_slots(30);
        reinit_gunheld_totaltime();
        for (s32 w = 1; w <= 30; w++) jarninvAddInvItem(w);
        font.prepare();
        ptrFontBankGothic = ptrFontZurichBold = font.font();
        ptrFontBankGothicChars = ptrFontZurichBoldChars = font.glyphs();
        objectivesResetForTest();
        objective_count = 9;
        for (s32 i = 0; i < 10; i++) objectiveStatuses[i] = (OBJECTIVESTATUS)(i % 3);
        dynInitMemory();
        watchMenuResetForTest();
        g_WatchBackgroundGreen = 160; // a static flash: the scan line too
    }
    ~WatchFrame() {
        objectivesResetForTest();
        textResetForTest();
        reset_play_data_ptrs();
    }
    Gfx *build(u32 tab) {
        dynSwapBuffers();
        watch_screen_index = tab;
        return draw_watch_current_page(list.data(), &face, 1);
    }
};

void BM_WatchTabFrame(benchmark::State &state) {
    // One set-up for every tab: the frame memory is sized once per stage.
    static WatchFrame frame;
    const u32 tab = (u32)state.range(0);
    for (auto _ : state) benchmark::DoNotOptimize(frame.build(tab));
}
BENCHMARK(BM_WatchTabFrame)->Arg(0)->Arg(3)->Arg(4)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace bench_watch
