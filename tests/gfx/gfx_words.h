// Display-list words as tests compare them: the commands between two write
// positions, and a comparison that names the first command that differs.
#pragma once

#include <gtest/gtest.h>

#include "console/gbi.h"

#include <vector>

struct GfxWords {
    u32 w0, w1;
};

inline std::vector<GfxWords> gfxWords(const Gfx *from, const Gfx *to) {
    std::vector<GfxWords> v;
    for (const Gfx *c = from; c < to; c++) v.push_back({c->w0, c->w1});
    return v;
}

inline void expectGfxWords(const std::vector<GfxWords> &got, const std::vector<GfxWords> &want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
        EXPECT_EQ(got[i].w0, want[i].w0) << "command " << i << " w0";
        EXPECT_EQ(got[i].w1, want[i].w1) << "command " << i << " w1";
    }
}
