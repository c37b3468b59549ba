// A rendering device for the triangle stage that records every call it gets
// and makes programs without a graphics context: each program knows its
// inputs, textures and float count as the shader generator would write them.
#pragma once

#include "null_device.h"

#include <stdint.h>

#include <string>
#include <vector>

struct TriFakeDevice {
    std::vector<std::string> calls; // "set_viewport", "load_shader", ...
    std::vector<size_t> drawLens;   // floats handed over by each draw
    std::vector<size_t> drawTris;
    std::vector<float> lastDraw;    // the floats of the last draw
    std::vector<std::vector<float>> vertices; // the floats of every vertex drawn, in order
    GfxClipParameters clip = {false, false};
    null_device::Programs programs;
    int created = 0;
    // Textures: ids handed out from 1, the texture each slot has selected,
    // and every upload with its texels.
    struct Upload {
        uint32_t texture, width, height;
        std::vector<uint8_t> rgba;
    };
    std::vector<Upload> uploads;
    uint32_t nextTexture = 1;
    uint32_t selected[2] = {0, 0};
    int lastSlot = 0;
    // Colour clears of an area, when the device offers them (canClear, read
    // by install).
    struct Clear {
        int x, y, width, height;
        float rgba[4];
    };
    std::vector<Clear> clears;
    bool canClear = false;

    // Binds the fake as gfx_rapi.
    void install(void);
    size_t count(const std::string &call) const;
};

extern TriFakeDevice *g_TriFake;
