// The test cartridge's texture table and image bank, attached the way the
// program attaches an accepted image, and a fresh main pool per test.
#pragma once

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "game/model/image_internal.h"
#include "port_texpack.h"
#include "romdata.h"
#include "testcart_textures.h"

class TextureTest : public ::testing::Test {
protected:
    static std::vector<uint8_t> &image() {
        static std::vector<uint8_t> img;
        if (img.empty()) {
            FILE *f = fopen(QV_TESTCART_PATH, "rb");
            if (!f) return img;
            fseek(f, 0, SEEK_END);
            img.resize((size_t)ftell(f));
            rewind(f);
            if (fread(img.data(), 1, img.size(), f) != img.size()) img.clear();
            fclose(f);
        }
        return img;
    }
    void SetUp() override {
        std::vector<uint8_t> &img = image();
        ASSERT_FALSE(img.empty()) << "no test cartridge at " QV_TESTCART_PATH;
        romdataTablesReset();
        uint32_t size = 0;
        testing::internal::CaptureStderr();
        uint8_t *cdata = romdataCdataInflate(img.data(), (uint32_t)img.size(), &size);
        ASSERT_NE(cdata, nullptr);
        ASSERT_EQ(romdataFileTableParse(cdata, size, img.data(), (uint32_t)img.size()), 1);
        romdataApplyTablesTo(img.data(), (uint32_t)img.size());
        testing::internal::GetCapturedStderr();
        image_entries_load();
        freshPool(kPoolBytes);
        g_TexCacheCount = 0;
        texLogResetForTest();
    }
    void TearDown() override {
        romdataTablesReset();
        // The pool's buffer goes with the fixture: leave no pool and no
        // crosshair copy pointing at it for a later test (the crosshair
        // refresh of a settings load walks both).
        portTexCrosshairForget(poolMem.data(), poolMem.data() + poolMem.size());
        texInitPool(&g_PortGlobalTexPool, nullptr, 0);
        g_TexCacheCount = 0;
    }
    // A new main pool over a buffer of the given size.
    void freshPool(u32 bytes) {
        poolMem.assign(bytes + 64, 0xEE);
        texInitPool(&g_PortGlobalTexPool, poolMem.data() + 32, bytes);
    }
    // The decoded bytes of a texture the builder wrote.
    static std::vector<uint8_t> expected(int num) {
        std::vector<uint8_t> e;
        tcTexEncode(tcTexKindOf(num), &e);
        return e;
    }
    // Loads a texture into the main pool; its data address.
    static u8 *load(int num) {
        u32 word = (u32)num;
        texLoad(&word, nullptr);
        return (u8 *)(uintptr_t)word;
    }
    static const u32 kPoolBytes = 512 * 1024;
    std::vector<uint8_t> poolMem;
};
