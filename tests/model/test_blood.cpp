// The blood overlay: the animation's coding and its authored frames, one
// step's texture, and the display lists for a 320 x 240 screen.
#include <gtest/gtest.h>

#include "core/memp_fixture.h"
#include "core/view_fixture.h"
#include "gfx/gfx_words.h"
#include "game/core/dyn.h"
#include "game/core/frametiming.h"
#include "game/core/viewport.h"
#include "game/model/blood.h"
#include "game/model/model.h"
#include "game/player/player.h"

#include <string.h>

#include <initializer_list>
#include <vector>

namespace {

// The coded picture is transposed against the texture: 96 coded rows of 80 values become the
// texture's 96 columns of 80 texels, as the border test below relies on.
constexpr int kRows = BLOOD_CODED_ROWS;
constexpr int kValues = BLOOD_CODED_ROW_VALUES;

struct Decoded {
    // Prefilled with 0x55, which is neither 0 nor 255, so a value the decoder leaves unwritten
    // fails the frame test's check instead of passing as dark.
    std::vector<u8> values = std::vector<u8>(kRows * kValues, 0x55);
    const u8 *after = nullptr;
    u8 header = 0;
    int covered() const {
        int n = 0;
        for (u8 v : values) n += v == 255;
        return n;
    }
    std::vector<u8> row(int r) const { return {values.begin() + r * kValues, values.begin() + (r + 1) * kValues}; }
};

// The returned position points into the caller's data, just behind the frame. Passing it back in
// as the next start walks the frames in turn, since they carry no index; it is valid only as long
// as that data is.
Decoded decode(const u8 *data) {
    Decoded d;
    d.after = decrypt_bleeding_animation_data(data, kValues, kRows, d.values.data(), &d.header);
    return d;
}

// A row of runs (value, count), in order.
std::vector<u8> runs(std::initializer_list<std::pair<u8, int>> list) {
    std::vector<u8> v;
    for (const auto &r : list) v.insert(v.end(), (size_t)r.second, r.first);
    return v;
}

}  // namespace

TEST(BloodAnimation, FramesDecodeInTurnFromFirstDripsToFullCover) {
    const u8 *p = die_blood_image_1;
    const u8 *end = die_blood_image_1 + die_blood_image_1_len;
    // Starts below zero so that the strict comparison also holds for frame 0, whatever its count.
    int before = -1;
    for (int f = 0; f < BLOOD_FRAME_COUNT; f++) {
        // Fatal on purpose: if an earlier frame consumed too much, decoding here would read past
        // the array.
        ASSERT_LT(p, end) << "frame " << f << " starts inside the data";
        Decoded d = decode(p);
        for (u8 v : d.values) ASSERT_TRUE(v == 0 || v == 255) << "frame " << f;
        const int covered = d.covered();
        if (f == 0) {
            EXPECT_EQ(covered, 41);
        }
        EXPECT_GT(covered, before) << "frame " << f << ": the blood runs on every frame";
        before = covered;
        p = d.after;
    }
    EXPECT_EQ(p, end) << "the 42 frames fill the data exactly";
    EXPECT_EQ(before, kRows * kValues) << "the last frame is fully covered";
}

// Each case codes its interesting rows by hand and the loop pads the frame to full height. The
// first byte is the base length. A byte such as 0x22 then gives (1 + 1) = 2 rows of 3 + 2 = 5 lit
// values. 0xFF instead opens and closes a list of run lengths that starts with 255 and alternates
// with 0; the value whose turn is next fills the row. Because 0xFF is taken as that marker, eight
// rows at offset 31 have no item byte, so the last case stops at seven.
TEST(BloodAnimation, ItemsOfTheCoding) {
    struct Case {
        const char *what;
        std::vector<u8> frame;  // the base, the items of the first rows
        int rowsGiven;
        std::vector<std::vector<u8>> want;
    } cases[] = {
        {"an item byte: (v >> 5) + 1 rows of base + (v & 0x1F)", {3, 0x22}, 2,
         {runs({{255, 5}, {0, 75}}), runs({{255, 5}, {0, 75}})}},
        {"a run list 0, 5: the fill continues the alternation", {3, 0xFF, 0, 5, 0xFF}, 1,
         {runs({{0, 5}, {255, 75}})}},
        {"a run list 10, 20, 3", {3, 0xFF, 10, 20, 3, 0xFF}, 1, {runs({{255, 10}, {0, 20}, {255, 3}, {0, 47}})}},
        {"an empty run list fills with 255", {3, 0xFF, 0xFF}, 1, {runs({{255, 80}})}},
        {"runs past the row end stop at it", {3, 0xFF, 70, 30, 0xFF}, 1, {runs({{255, 70}, {0, 10}})}},
        {"an item longer than the row", {60, 0x1F}, 1, {runs({{255, 80}})}},
        {"seven rows at the largest offset", {0, 0xDF}, 7, std::vector<std::vector<u8>>(7, runs({{255, 31}, {0, 49}}))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Copied because the padding and the tail are appended, while the case's own bytes are
        // still needed for the base. With two rows given, 94 remain: eleven items of 0xE0 cover 88
        // and a last 0xA0 covers 6.
        std::vector<u8> frame = c.frame;
        // The rest of the 96 rows: eight empty rows an item.
        for (int r = c.rowsGiven; r < kRows; r += 8) frame.push_back((u8)(((kRows - r >= 8 ? 8 : kRows - r) - 1) << 5));
        // A marker behind the frame: the decoder must stop exactly on it, having consumed neither
        // too few nor too many bytes.
        const u8 tail = 0xAB;
        frame.push_back(tail);
        Decoded d = decode(frame.data());
        EXPECT_EQ(d.header, c.frame[0]);
        EXPECT_EQ(*d.after, tail) << "the position after the frame";
        for (int r = 0; r < c.rowsGiven; r++) EXPECT_EQ(d.row(r), c.want[(size_t)r]) << "row " << r;
        const int base = c.frame[0];
        // The padding items have offset 0, so these rows are lit for the base length alone. This
        // also shows that a run list or a clipped row does not disturb the base for later rows.
        for (int r = c.rowsGiven; r < kRows; r++) EXPECT_EQ(d.row(r), runs({{255, base}, {0, kValues - base}}));
    }
}

TEST(BloodTexture, SmoothingReadsItsOwnPassAsItGoes) {
    // One lit texel at row 2, column 2 of the 80 x 96 texture.
    std::vector<u8> t(BLOOD_TEX_VALUES, 0);
    // Returns a reference, so the same helper sets the lit texel and reads the results.
    auto at = [&](int row, int col) -> u8 & { return t[(size_t)(row * BLOOD_TEX_WIDTH + col)]; };
    at(2, 2) = 255;
    // Input and output may be the same buffer here because the neighbours read lie ahead of the
    // texel being written. The lit texel contributes to four texels, each (255 + 2) / 4 = 64,
    // where the 2 rounds to nearest.
    bloodBlurForward(t.data(), BLOOD_TEX_HEIGHT, t.data());
    // Each texel takes itself, right, below and below-right, unsmoothed.
    EXPECT_EQ(at(1, 1), 64);
    EXPECT_EQ(at(1, 2), 64);
    EXPECT_EQ(at(2, 1), 64);
    EXPECT_EQ(at(2, 2), 64);
    // The forward pass spreads light up and to the left, so the texel below and to the right stays
    // dark until the second pass.
    EXPECT_EQ(at(3, 3), 0);
    // This pass depends on running left to right and top to bottom: (2, 2) needs the finished
    // values of (1, 1), (1, 2) and (2, 1). Reading a saved copy of the input instead would give
    // different numbers.
    bloodBlurBackward(t.data(), BLOOD_TEX_HEIGHT, t.data());
    // Left, above and above-left as this pass already wrote them.
    EXPECT_EQ(at(1, 1), 16);  // (64 + 2) / 4
    EXPECT_EQ(at(1, 2), 20);  // (64 + 16 + 2) / 4
    // Dark after the forward pass, it is lit by its already smoothed left neighbour: (0 + 20 + 2)
    // / 4 = 5.
    EXPECT_EQ(at(1, 3), 5);
    EXPECT_EQ(at(2, 1), 20);
    EXPECT_EQ(at(2, 2), 30);  // (64 + 20 + 20 + 16 + 2) / 4
    EXPECT_EQ(at(2, 3), 14);  // (0 + 30 + 5 + 20 + 2) / 4

    // A separate output gets the same picture and leaves the input alone.
    std::vector<u8> in(BLOOD_TEX_VALUES, 0), out(BLOOD_TEX_VALUES, 0x77);
    in[2 * BLOOD_TEX_WIDTH + 2] = 255;
    std::vector<u8> copy = in;
    // The output starts as 0x77, so a texel the pass skipped would show up in the comparison with
    // the in-place result.
    bloodBlurForward(in.data(), BLOOD_TEX_HEIGHT, out.data());
    bloodBlurBackward(out.data(), BLOOD_TEX_HEIGHT, out.data());
    EXPECT_EQ(out, t);
    EXPECT_EQ(in, copy);

    // Two values go into one byte, the first in the high half. The low four bits are cut off, not
    // rounded: 0x1F gives 1 and 0x7F gives 7. The count passed is the number of packed bytes.
    const u8 pairs[] = {0xF0, 0x1F, 0x80, 0x7F, 0xFF, 0xFF};
    u8 packed[3];
    bloodPackNibbles(pairs, 3, packed);
    EXPECT_EQ(packed[0], 0xF1);
    EXPECT_EQ(packed[1], 0x87);
    EXPECT_EQ(packed[2], 0xFF);

    const u8 grid[] = {0, 30, 60, 90, 120, 150};  // 3 wide, 2 high
    u8 mean[6];
    // The last argument is the radius. The window is clipped at the grid's edges and the sum
    // divided by the cells really inside it: four at a corner, six for the middle column. Radius 0
    // leaves one cell, so the grid comes back unchanged.
    bloodBoxBlur(grid, 3, 2, mean, 1);
    EXPECT_EQ(mean[0], 60);   // (0 + 30 + 90 + 120 + 2) / 4
    EXPECT_EQ(mean[1], 75);   // 450 / 6
    EXPECT_EQ(mean[5], 90);   // (30 + 60 + 120 + 150 + 2) / 4
    bloodBoxBlur(grid, 3, 2, mean, 0);
    EXPECT_EQ(0, memcmp(mean, grid, sizeof grid));
}

namespace {

// A stage's frame memory and one player, so a step can take its texture and
// scratch from the frame; the views as a 320 x 240 screen.
class BloodStep : public ::testing::Test {
  protected:
    // The player must be constructed before it is made current, since the step and the helpers
    // below reach their texture through g_CurrentPlayer.
    void SetUp() override {
        TestBanks::splitArena("-ml0 -me0 -mgfx80 -mt646 -ma001");
        reset_play_data_ptrs();
        init_player_data_ptrs_construct_viewports(1);
        dynInitMemory();
        set_cur_player(0);
        viSetXY(320, 240);
        viSetViewPosition(0, 0);
        viSetViewSize(320, 240);
    }
    TestBanks banks;
    SavedViews views;

    // One step in a frame of its own.
    static s32 step(s32 mode) {
        // The texture is taken from the frame's memory, so a pointer from an earlier step may be
        // overwritten later; a test that compares across steps has to copy the bytes first.
        dynSwapBuffers();
        return die_blood_image_routine(mode);
    }
    static const u8 *texture() { return g_CurrentPlayer->bloodImgBufPtrArray[g_CurrentPlayer->bloodImgIdx]; }
    // Unpacks one 4-bit texel: even indices sit in the high half of a byte, odd ones in the low
    // half. Row 1, column 0 is index 96, the high half of byte 48.
    static u8 texel(const u8 *tex, int row, int col) {
        const int i = row * BLOOD_TEX_WIDTH + col;
        return i & 1 ? tex[i / 2] & 0x0F : tex[i / 2] >> 4;
    }
};

}  // namespace

// Mode 0 restarts at the first frame, mode 1 advances, and mode 2 draws the current frame again.
// The result is 1 once the last frame is shown, and bloodImgCur points at the coded start of the
// frame on display.
TEST_F(BloodStep, StepsRunToTheCoveredFrameAndStayThere) {
    EXPECT_EQ(step(0), 0);
    const std::vector<u8> firstCopy(texture(), texture() + BLOOD_TEX_BYTES);
    const u8 *first = firstCopy.data();
    EXPECT_EQ(g_CurrentPlayer->bloodImgCur, die_blood_image_1);
    int lit = 0;
    for (int i = 0; i < BLOOD_TEX_VALUES; i++) lit += texel(first, i / BLOOD_TEX_WIDTH, i % BLOOD_TEX_WIDTH) != 0;
    EXPECT_GT(lit, 0) << "the first drips show";

    // The two textures alternate; another mode repeats the frame.
    const s32 idx = g_CurrentPlayer->bloodImgIdx;
    EXPECT_EQ(step(2), 0);
    EXPECT_NE(g_CurrentPlayer->bloodImgIdx, idx);
    EXPECT_EQ(0, memcmp(texture(), first, BLOOD_TEX_BYTES)) << "the same frame again";
    EXPECT_EQ(g_CurrentPlayer->bloodImgCur, die_blood_image_1);

    // Frame 0 is already shown, so 40 advances reach frame 40 and must report 0; the next one
    // reaches frame 41, the last of the 42.
    for (int f = 1; f < BLOOD_FRAME_COUNT - 1; f++) ASSERT_EQ(step(1), 0) << "frame " << f;
    EXPECT_EQ(step(1), 1) << "the last frame ends the animation";
    std::vector<u8> full(BLOOD_TEX_BYTES, 0xFF);
    EXPECT_EQ(0, memcmp(texture(), full.data(), BLOOD_TEX_BYTES)) << "fully covered: every texel 0xF";
    const u8 *last = g_CurrentPlayer->bloodImgCur;
    EXPECT_EQ(step(1), 1) << "advancing past the end repeats the last frame";
    EXPECT_EQ(g_CurrentPlayer->bloodImgCur, last);
    EXPECT_EQ(0, memcmp(texture(), full.data(), BLOOD_TEX_BYTES));
    EXPECT_EQ(step(0), 0) << "restarting";
    EXPECT_EQ(0, memcmp(texture(), first, BLOOD_TEX_BYTES));
}

TEST_F(BloodStep, BorderTexelsKeepTheirDecodedValues) {
    // Frame 20: part covered, so both values lie on the border.
    const u8 *p = die_blood_image_1;
    step(0);
    // The coded position and the animation move together: after 20 rounds p is the start of frame
    // 20 and the texture shows that same frame.
    for (int f = 0; f < 20; f++) {
        p = decode(p).after;
        step(1);
    }
    Decoded d = decode(p);
    const u8 *tex = texture();
    int lit = 0, dark = 0;
    auto check = [&](int row, int col) {
        // Texture row = coded value index, column = coded row.
        const u8 want = d.values[(size_t)(col * kValues + row)] >> 4;
        EXPECT_EQ(texel(tex, row, col), want) << "texel " << row << "," << col;
        (want ? lit : dark)++;
    };
    for (int col = 0; col < BLOOD_TEX_WIDTH; col++) {
        check(0, col);
        check(BLOOD_TEX_HEIGHT - 1, col);
    }
    // Rows 0 and the last are left out because the loop above has already checked the corners.
    for (int row = 1; row < BLOOD_TEX_HEIGHT - 1; row++) {
        check(row, 0);
        check(row, BLOOD_TEX_WIDTH - 1);
    }
    // Guards the test itself: a border of one value would match even if smoothing had touched it.
    EXPECT_GT(lit, 0);
    EXPECT_GT(dark, 0);
}

namespace {

// A display list word holds 32 bits, so the expected address is cut down the same way.
u32 addr(const void *p) { return (u32)(uintptr_t)p; }

}  // namespace

TEST_F(BloodStep, OverlayListsForA320x240Screen) {
    Mtx projection, logo[2];
    Mtx *savedProj = g_IntroGunbarrelMatrices[0], *savedLogo = g_IntroLogoMatrices[2];
    const s32 savedIndex = g_IntroMatrixIndex;
    g_IntroGunbarrelMatrices[0] = &projection;
    g_IntroLogoMatrices[2] = logo;
    // With the index at 1 the setup must name logo[1], so picking the wrong element shows up as a
    // different address.
    g_IntroMatrixIndex = 1;

    // Each call writes from the start of the buffer again; the longest list expected here is 26
    // commands.
    Gfx buf[40];
    g_CurrentPlayer->bloodImgBufPtrArray[0] = g_CurrentPlayer->bloodImgBufPtrArray[1] = nullptr;
    EXPECT_EQ(gameplayBloodOverlayDL(buf), buf) << "nothing decoded: nothing drawn";
    EXPECT_EQ(gunbarrelBloodOverlayDL(buf), buf);

    step(0);
    // Read after the step, because the step chooses which buffer the lists must name.
    const u32 tex = addr(texture());
    const std::vector<GfxWords> setup = {
        {0x01030040, addr(&projection)}, {0x01020040, addr(&logo[1])}, {0xE7000000, 0}, {0xBA001402, 0},
        {0xB900031D, 0x00552048},        {0xB7000000, 0x00000204}};
    expectGfxWords(gfxWords(buf, introMatrixSetupDL(buf)), setup);

    // The texture's load and the rectangle over a view (lower right, upper
    // left and texel steps given per case).
    auto draw = [&](GfxWords rect, u32 steps) {
        return std::vector<GfxWords>{
            {0xBB000001, 0x80008000}, {0xB900031D, 0x00504340}, {0xFC119623, 0xFF2FFFFF},
            {0xBA000602, 0},          {0xFA000000, 0x960000B4}, {0xBA001301, 0},
            {0xFD900000, tex},        {0xF5900000, 0x07080200}, {0xE6000000, 0},
            {0xF3000000, 0x0777F156}, {0xE7000000, 0},          {0xF5800C00, 0x00080200},
            {0xF2000000, 0x0017C13C}, {0x48000000, 1},          rect,
            {0xB4000000, 0},          {0xB3000000, steps},      {0x48000000, 0}};
    };
    const std::vector<GfxWords> head = {{0xBA000E02, 0}, {0xBA000C02, 0x00002000}};
    const std::vector<GfxWords> tail = {{0xE7000000, 0}, {0xBA000602, 0x00000040}, {0xBA001301, 0x00080000}};
    auto join = [](std::initializer_list<std::vector<GfxWords>> parts) {
        std::vector<GfxWords> v;
        for (const auto &p : parts)
            v.insert(v.end(), p.begin(), p.end());
        return v;
    };
    const std::vector<GfxWords> oneCycle = {{0xBA001402, 0}, {0xB7000000, 0x00000204}};

    // 1279 = 4 x 320 - 1, 959 = 4 x 240 - 1; steps 98,304 / 320 = 307 and
    // 81,920 / 240 = 341.
    expectGfxWords(gfxWords(buf, gameplayBloodOverlayDL(buf)),
                   join({head, oneCycle, draw({0xE44FF3BF, 0}, 0x01330155), tail}));
    // The lower view of a two-player split: 320 x 120 from row 120.
    viSetViewPosition(0, 120);
    // The top edge becomes 4 x 120 = 0x1E0 while the lower right stays at 1279, 959. The same
    // texture height now covers half the rows, so the vertical step doubles: 81,920 / 120 = 682 =
    // 0x2AA.
    viSetViewSize(320, 120);
    expectGfxWords(gfxWords(buf, gameplayBloodOverlayDL(buf)),
                   join({head, oneCycle, draw({0xE44FF3BF, 0x000001E0}, 0x013302AA), tail}));
    // The title sequence's overlay covers the screen whatever the view.
    expectGfxWords(gfxWords(buf, gunbarrelBloodOverlayDL(buf)),
                   join({head, setup, draw({0xE44FF3BF, 0}, 0x01330155)}));

    // The view is still the lower half, yet the fill starts at 0, 0 and ends at 4 x 320 = 0x500
    // and 4 x 240 = 0x3C0, without the 1 taken off in the textured rectangle.
    expectGfxWords(gfxWords(buf, gunbarrelRedFillDL(buf)), join({setup,
                                                                 {{0xB900031D, 0x00504340},
                                                                  {0xFCFFFFFF, 0xFFFDF6FB},
                                                                  {0xFA000000, 0x960000B4},
                                                                  {0xBA000602, 0},
                                                                  {0x48000000, 1},
                                                                  {0xF65003C0, 0},
                                                                  {0x48000000, 0}}}));
    // Here the corner is the last pixel itself: 4 x 319 = 0x4FC and 4 x 239 = 0x3BC.
    expectGfxWords(gfxWords(buf, clear_framebuffer_black(buf)), {{0xBA001402, 0x00300000},
                                                                 {0xFF10013F, addr(viGetFrameBuf2())},
                                                                 {0xF7000000, 0x00010001},
                                                                 {0xF64FC3BC, 0}});

    // The matrices are locals, so the globals must be put back before the test returns; an early
    // return above this point would leave them dangling.
    g_IntroGunbarrelMatrices[0] = savedProj;
    g_IntroLogoMatrices[2] = savedLogo;
    g_IntroMatrixIndex = savedIndex;
}

namespace {
// The clock hook takes a plain function without a context argument, so the time it reports has to
// live outside the test.
u32 s_BloodNow;
u32 bloodClock(void) { return s_BloodNow; }
}  // namespace

// The time is set by hand to test both sides of the limit: one tick short gives 0 and must leave
// the stamp alone, or the call at exactly 1,551,750 ticks would not be due. That call gives 1 and
// moves the stamp on, so the next wait counts from there.
TEST(BloodPace, FramesComeEveryTwoVideoFields) {
    portTickSetClock(bloodClock);
    s_BloodNow = 5000;
    u32 stamp = 5000;
    EXPECT_EQ(portBloodFrameDue(&stamp), 0);
    s_BloodNow = 5000 + 1551749;
    EXPECT_EQ(portBloodFrameDue(&stamp), 0);
    s_BloodNow = 5000 + 1551750;
    EXPECT_EQ(portBloodFrameDue(&stamp), 1);
    EXPECT_EQ(stamp, 5000u + 1551750u);
    // Without this, later tests in the same process would keep reading the stopped clock.
    portTickSetClock(nullptr);
}
