// The two view records, their order and the colour mode, kept when a test
// starts and put back when it ends: stage loads, frame swaps and per-frame
// view sizes reshape them, and later tests expect the records they started
// with.
#pragma once

#include "game/core/viewport.h"
#include "game/player/player.h"

#include <string.h>

struct SavedViews {
    VideoSettings records[VI_RECORD_COUNT];
    u8 front, back;
    s32 colorMode, res;

    SavedViews() {
        memcpy(records, g_ViDataArray, sizeof records);
        front = g_ViFrontIndex;
        back = g_ViBackIndex;
        colorMode = g_viColorOutputMode;
        res = resolution;
    }
    ~SavedViews() {
        memcpy(g_ViDataArray, records, sizeof records);
        g_ViFrontIndex = front;
        g_ViBackIndex = back;
        g_ViFrontData = &g_ViDataArray[front];
        g_ViBackData = &g_ViDataArray[back];
        g_viColorOutputMode = colorMode;
        resolution = res;
    }
};
