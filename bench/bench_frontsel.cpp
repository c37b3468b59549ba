// One file-select frame against the 16.7 ms of a 60 Hz frame: the tick and the
// frame's display list (four folders' texts with an erase question open, the
// two option labels and their hit boxes). The desk backdrop's 299 rows are
// drawn by the intro's code; where that is not linked its stand-in draws
// nothing and they are not counted here.
#include <benchmark/benchmark.h>

#include "../tests/menu/text_fixture.h"
#include "game/files/savefile.h"
#include "game/level/lvl.h"
#include "game/menu/filesel.h"
#include "game/menu/frontcursor.h"
#include "game/menu/lang.h"
#include "game/menu/menu_handlers.h"

#include <string.h>

#include <vector>

namespace bench_frontsel {

namespace {

u16 noPress(s32, u16) { return 0; }
s8 noStick(s32) { return 0; }
const FileSelInput kIdle = {noPress, noStick, noStick};
int noMouse(int *, int *, int, int, int, int) { return 0; }
void noWarp(int, int, int, int, int, int) {}
int noConsole(void) { return 0; }
const FrontCursorInput kStill = {noStick, noStick, noMouse, noWarp, noConsole};

// The menu's state for a frame: the large screen, the fonts, an erase
// question open on folder 1 and every text a short label.
struct FileSelectFrame {
    TestFont font{6, 8};
    std::vector<Gfx> list = std::vector<Gfx>(8192);
    FileSelectFrame() {
        font.prepare();
        ptrFontBankGothic = ptrFontZurichBold = font.font();
        ptrFontBankGothicChars = ptrFontZurichBoldChars = font.glyphs();
        viSetXY(440, 330);
        for (s32 id = FILESEL_TEXT_DIFFICULTY; id <= MODESEL_TEXT_CHEATS; id++) langSetTextForTest(id, "LABEL\n");
        portFileSelTestSetInput(&kIdle);
        portFrontCursorTestSetInput(&kStill);
        selected_folder_num = 0;
        g_ClockTimer = 1;
        interface_menu05_fileselect();
        folder_selected_for_deletion = 1;
    }
    ~FileSelectFrame() {
        portFileSelResetForTest();
        portFrontCursorTestSetInput(nullptr);
        langSetTextForTest(0, nullptr);
        textResetForTest();
    }
    Gfx *build() {
        interface_menu05_fileselect();
        Gfx *end = constructor_menu05_fileselect(list.data());
        end->w0 = 0xB8000000u;  // the end of the list
        end->w1 = 0;
        return end;
    }
};

void BM_FileSelectFrameBuild(benchmark::State &state) {
    FileSelectFrame frame;
    for (auto _ : state) benchmark::DoNotOptimize(frame.build());
}
BENCHMARK(BM_FileSelectFrameBuild)->Unit(benchmark::kMicrosecond);


} // namespace

} // namespace bench_frontsel
