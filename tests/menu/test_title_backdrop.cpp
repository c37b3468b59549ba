// The backdrop picture: its expansion is bounded by the picture's area and by
// the packed bytes whatever the picture's header claims, its load takes its
// area from the caller's buffer, and its rows are drawn one textured
// rectangle each with a vertical gradient; a negative offset clips the
// texture instead of moving the rectangle.
#include <gtest/gtest.h>

#include "game/files/rle.h"
#include "game/menu/title.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr u32 kArea = GUNBARREL_BACKDROP_BYTES;
constexpr u32 kGuard = 4096;

// A packed picture of w x h: the header, then runs of 255 texels of value v.
std::vector<u8> packedPicture(u32 w, u32 h, u8 v, u32 runs) {
    std::vector<u8> p(RLE_HEADER_BYTES, 0);
    p[0] = (u8)(w >> 8);
    p[1] = (u8)w;
    p[2] = (u8)(h >> 8);
    p[3] = (u8)h;
    for (u32 i = 0; i < runs; i++) {
        p.push_back(255);
        p.push_back(v);
    }
    return p;
}

std::string stderrOf(const std::function<void()> &fn) {
    ::testing::internal::CaptureStderr();
    fn();
    return ::testing::internal::GetCapturedStderr();
}

TEST(TitleBackdrop, AHugeHeaderWritesNothingOutsideThePicturesArea) {
    // 1000 x 1000 texels asked for, runs enough for all of them: only the
    // area is written, the guard behind it stays, one line names the size.
    const std::vector<u8> packed = packedPicture(1000, 1000, 0x5A, 1000 * 1000 / 255 + 1);
    std::vector<u8> mem(kArea + kGuard, 0xEE);
    std::vector<u8> image(kArea);  // exactly the area: the sanitizer sees any write past it
    u32 written = 0;
    const std::string log = stderrOf([&] { written = titleExpandBackdrop(packed.data(), (u32)packed.size(), image.data()); });
    EXPECT_EQ(written, kArea);
    EXPECT_EQ(image[kArea - 1], 0x5A);
    EXPECT_NE(log.find("qv: title: backdrop picture is 1000 x 1000, not 440 x 299"), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    // The same picture through the cursor form of the area inside a larger
    // block: the bytes behind the area are only the packed copy's.
    titleExpandBackdrop(packed.data(), (u32)packed.size(), mem.data());
    for (u32 i = kArea; i < kArea + kGuard; i++) ASSERT_EQ(mem[i], 0xEE) << "byte " << i;
}

TEST(TitleBackdrop, ShortPackedDataStopsAtItsEndAndLeavesTheRestBlack) {
    // A 440 x 299 picture whose runs stop after 3 x 255 texels, and one cut
    // in the middle of a run pair.
    std::vector<u8> packed = packedPicture(TITLE_BACKDROP_W, TITLE_BACKDROP_H, 9, 3);
    std::vector<u8> image(kArea, 0xCC);
    std::string log = stderrOf([&] { EXPECT_EQ(titleExpandBackdrop(packed.data(), (u32)packed.size(), image.data()), 765u); });
    EXPECT_EQ(log, "") << "the right size logs nothing";
    EXPECT_EQ(image[764], 9);
    EXPECT_EQ(image[765], 0) << "the rest of the area is cleared";
    EXPECT_EQ(image[kArea - 1], 0);
    packed.push_back(7);  // half a pair
    EXPECT_EQ(titleExpandBackdrop(packed.data(), (u32)packed.size(), image.data()), 765u);
    // No packed bytes at all: a black picture and a line.
    log = stderrOf([&] { EXPECT_EQ(titleExpandBackdrop(packed.data(), 4, image.data()), 0u); });
    EXPECT_NE(log.find("backdrop picture missing"), std::string::npos) << log;
    EXPECT_EQ(image[0], 0);
}

TEST(TitleBackdrop, TheLoadTakesItsAreaOrNothing) {
    std::vector<u8> block(kArea + 1024, 0);
    u8 *cursor = block.data();
    u32 size = 1000;
    const std::string log = stderrOf([&] { titleLoadIntroBackdrop(&cursor, &size); });
    EXPECT_EQ(cursor, block.data()) << "too little room: the cursor stays";
    EXPECT_EQ(size, 1000u);
    EXPECT_NE(log.find("the backdrop needs 263168 - not loaded"), std::string::npos) << log;
    size = (u32)block.size();
    stderrOf([&] { titleLoadIntroBackdrop(&cursor, &size); });
    EXPECT_EQ(cursor, block.data() + kArea);
    EXPECT_EQ(size, 1024u);
    EXPECT_EQ(titleBackdropImage, block.data());
    titleBackdropImage = titleBackdropPacked = nullptr;
}

// The rows as the renderer reads them: per row the texture address, the
// primitive colour and the rectangle's corners and first texel.
struct Row {
    u32 addr, prim, ulx, uly, lrx, lry, s;
};

std::vector<Row> rowsOf(const std::vector<Gfx> &dl) {
    std::vector<Row> rows;
    Row r = {};
    for (size_t i = 0; i < dl.size(); i++) {
        const u32 op = dl[i].w0 >> 24;
        if (op == 0xFD) r.addr = dl[i].w1;
        if (op == 0xFA) r.prim = dl[i].w1;
        if (op == 0xE4) {
            r.lrx = dl[i].w0 >> 12 & 0xFFF;
            r.lry = dl[i].w0 & 0xFFF;
            r.ulx = dl[i].w1 >> 12 & 0xFFF;
            r.uly = dl[i].w1 & 0xFFF;
            r.s = dl[i + 1].w1 >> 16;
            rows.push_back(r);
        }
    }
    return rows;
}

TEST(TitleBackdrop, RowsAreOnePixelHighWithAGradientAndANegativeOffsetClipsTheTexture) {
    std::vector<u8> image(kArea, 0);
    FolderSelectColour top = {20, 20, 20}, bottom = {50, 80, 255};
    struct Case {
        s32 xOffset;
        u32 ulx, s;
    } cases[] = {{0, 0, 0}, {100, 400, 0}, {-100, 0, 100 << 5}};
    for (const Case &c : cases) {
        std::vector<Gfx> dl(299 * 16);
        Gfx *end = titleRenderFolderMenuBackgroundLines(dl.data(), image.data(), c.xOffset, &top, &bottom);
        dl.resize((size_t)(end - dl.data()));
        const std::vector<Row> rows = rowsOf(dl);
        ASSERT_EQ(rows.size(), 299u) << c.xOffset;
        for (u32 i : {0u, 150u, 298u}) {
            SCOPED_TRACE(i);
            EXPECT_EQ(rows[i].addr, (u32)(uintptr_t)(image.data() + 440 * i));
            EXPECT_EQ(rows[i].uly, (16 + i) * 4);
            EXPECT_EQ(rows[i].lry, (17 + i) * 4);
            EXPECT_EQ(rows[i].lrx, 1759u) << "x = 439.75";
            EXPECT_EQ(rows[i].ulx, c.ulx);
            EXPECT_EQ(rows[i].s, c.s);
            const u32 r = (u32)(20 + 30 * (s32)i / 299), g = (u32)(20 + 60 * (s32)i / 299),
                      b = (u32)(20 + 235 * (s32)i / 299);
            EXPECT_EQ(rows[i].prim, r << 24 | g << 16 | b << 8 | 0xFF);
        }
    }
}

}  // namespace
