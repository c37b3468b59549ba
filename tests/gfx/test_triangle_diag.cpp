// The triangle stage's diagnostic switches against a recording device: each
// switch writes its line with the right fields and no more than its cap, and
// with every switch unset nothing is written.
#include "gfx/dl_fixture.h"

#include "gfx/gfx_cc.h"
#include "tri_fake_device.h"

#include <stdlib.h>

#include <sstream>

namespace triangle_diag_test {

namespace {

// Sends triangles and rectangles through gfx_sp_tri1 with one set of environment switches at a
// time and counts the diagnostic lines that come out. A table pairs the switches with a scene
// function, a number of triangles, the stream to read and the expected line count. Scenes work by
// writing the renderer's global state, so the test calls the fixture's TearDown and SetUp between
// runs. Each row runs a second time with the switches unset, when both streams must stay empty.
const char *const kSwitches[] = {"QV_FARDBG",        "QV_NDCPROBE",     "QV_NDCPROBE_FROM", "QV_NDCPROBE_LOOSE",
                                 "QV_NDCPROBE_WMAX", "QV_LIGHTDBG",     "QV_TRACE_TEXADDR", "QV_TRACE_TEXNUM",
                                 "QV_DEC_TRACE",     "QV_XHAIRDBG",     "QV_RECTCLAMPDBG"};

// Packs one combiner cycle into 28 bits: a to d take 4, 4, 5 and 3 bits, the alpha inputs 3 each.
// Arguments are not masked, so one too wide would spill into its neighbour. The 64-bit result lets
// a caller shift a second cycle up by 28.
uint64_t cycle(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t aa, uint32_t ab, uint32_t ac, uint32_t ad) {
    return a | b << 4 | c << 8 | d << 13 | aa << 16 | ab << 19 | ac << 22 | (uint64_t)ad << 25;
}

class TriangleDiag : public DlFixture {
  protected:
    void SetUp() override {
        DlFixture::SetUp();
        for (const char *s : kSwitches) unsetenv(s);
        dev.install();
        // Corners (-0.5,-0.5), (0.5,-0.5) and (0,0.5); with w at 1 these are also the ndc values
        // in the expected lines.
        for (int i = 0; i < 3; i++) vtx(i, i == 1 ? 0.5f : (i == 0 ? -0.5f : 0.0f), i == 2 ? 0.5f : -0.5f, 0.0f, 1.0f);
        num_dls = 0;
    }
    void TearDown() override {
        for (const char *s : kSwitches) unsetenv(s);
        s_DrawingRect = s_RectUvValid = 0;
        // Drops the pointer to texturedState's static entry, which also makes the next
        // texturedState call start from a cleared entry.
        rendering_state.textures[0] = nullptr;
        rdp.loaded_texture[0] = LoadedTexture{};
        gfx_filter_2d = 0;
        num_dls = 0;
        DlFixture::TearDown();
    }
    static void vtx(int slot, float x, float y, float z, float w) {
        rsp.loaded_vertices[slot] = LoadedVertex{x, y, z, w, 0, 0, {10, 20, 30, 40}, 0, 0};
    }
    TriFakeDevice dev;
};

// Scenes: triangle i of a run.
void farScene(int i) {
    for (int k = 0; k < 3; k++) rsp.loaded_vertices[k].z = 2.0f; // beyond the far plane, kept
    // 40 different fog values over 50 triangles, more than the 32 lines expected, so it is the cap
    // that stops the output.
    rsp.fog_mul = (int16_t)(i % 40);
    gfx_sp_tri1(0, 1, 2, false);
}

void probeScene(int i) {
    // 80 triangles give 70 different modes, above the 64 lines expected; from i = 70 on the modes
    // repeat.
    rdp.other_mode_l = (uint32_t)(i % 70) << 6;
    qv_state_serial++;
    gfx_sp_tri1(0, 1, 2, false);
}

// The low four bits of i go to bits 6 to 9, the next two to bits 14 and 15, and bit 6 to bit 3: i
// = 79 gives 001023c8. The 80 triangles of a run thus carry 80 different modes.
void lightScene(int i) {
    // Blending, alpha from coverage; 128 distinct modes.
    rdp.other_mode_l = 0x00100000u | 0x2000u | (uint32_t)(i & 15) << 6 | (uint32_t)((i >> 4) & 3) << 14 |
                       (uint32_t)((i >> 6) & 1) << 3;
    rsp.loaded_vertices[0].color.a = 63;
    qv_state_serial++;
    gfx_sp_tri1(0, 1, 2, false);
}

void textureTraceScene(int) {
    rdp.loaded_texture[0].addr = (const uint8_t *)(uintptr_t)0x00abcd00u;
    gfx_sp_tri1(0, 1, 2, false);
}

// Two decals in frame 5, then in frame 6 an opaque depth-writing triangle
// over them and one beside them.
void decalScene(int i) {
    memset(rsp.P_matrix, 0, sizeof rsp.P_matrix);
    rsp.P_matrix[0][0] = rsp.P_matrix[1][1] = 1.0f;
    rsp.P_matrix[2][2] = -1.2f;
    rsp.P_matrix[2][3] = -1.0f;
    rsp.P_matrix[3][2] = -1.0f;
    rsp.geometry_mode = G_ZBUFFER;
    num_dls = i < 2 ? 5 : 6;
    rdp.other_mode_l = i < 2 ? 0xC00u | 0x10u : 0x20u | 0x10u;
    // Moves x to 4.5..5.5, clear of the decals at -0.5..0.5, so the frame 6 line is expected for i
    // = 2 alone.
    if (i == 3)
        for (int k = 0; k < 3; k++) rsp.loaded_vertices[k].x += 5.0f;
    qv_state_serial++;
    gfx_sp_tri1(0, 1, 2, false);
}

// A 32 x 32 texture in slot 0 under a combiner that reads it.
void texturedState(void) {
    static TextureCacheValue entry;
    // Clears the entry only on the first call of a run; later calls keep whatever has been stored
    // in it since.
    if (rendering_state.textures[0] != &entry) {
        entry = TextureCacheValue{};
        rendering_state.textures[0] = &entry;
    }
    uint64_t texel = cycle(15, 15, 31, 1, 7, 7, 7, 1);
    rdp.combine_mode = texel | texel << 28;
    TextureTile &t = rdp.texture_tile[0];
    t = TextureTile{};
    t.siz = 2;
    t.line_size_bytes = 64;
    // Tile corners count quarter texels, so 124 is texel 31 and the side is 32; 64 bytes a row
    // makes 2 bytes a texel.
    t.lrs = t.lrt = 31 * 4;
    rdp.loaded_texture[0].orig_size_bytes = 64 * 32;
}

void rectScene(int i) {
    texturedState();
    gfx_filter_2d = 1;
    s_DrawingRect = 1;
    s_RectUvValid = 1;
    s_RectUvS0 = s_RectUvT0 = 0;
    // In 1/32 texel: 1024 is 32 texels, then 1056 is 33. Six rectangles thus have three extents
    // and give three rectclamp lines.
    s_RectUvS1 = s_RectUvT1 = 32 * 32 + (i / 2) * 32; // a new extent every second rectangle
    rdp.other_mode_l = (uint32_t)(i / 2) << 6;
    qv_state_serial++;
    gfx_sp_tri1(0, 1, 2, true);
}

void filteredTriScene(int i) {
    texturedState();
    rdp.other_mode_h = i % 2 ? 0 : 0x2000u; // filtering on and off
    qv_state_serial++;
    gfx_sp_tri1(0, 1, 2, false);
}

int countPrefix(const std::string &text, const std::string &prefix, std::string *first) {
    std::istringstream in(text);
    std::string line;
    int n = 0;
    while (std::getline(in, line))
        if (line.compare(0, prefix.size(), prefix) == 0 && n++ == 0) *first = line;
    return n;
}

TEST_F(TriangleDiag, EachSwitchWritesItsLineUpToItsCapAndNothingWhenUnset) {
    // Rows with 0 lines show a switch holding back. No corner lies in the box 0.2..1 by 0.2..1,
    // though the triangle's bounding box overlaps it, so the plain probe writes nothing and the
    // loose one 3 lines; a limit of 0.5 shuts out corners whose w is 1.
    struct Case {
        const char *env[3][2];
        void (*scene)(int);
        int tris;
        bool toStdout;
        const char *prefix;
        int lines;
        const char *field; // found in the first line
    } cases[] = {
        {{{"QV_FARDBG", "1"}}, farScene, 50, false, "fardbg: ", 32,
         "fogmul=0 fogoff=0 fogcol=(0,0,0,0) cc=0000000000000000 zw=(2.000,2.000,2.000) va=(40,40,40) "
         "ndc=(-0.50,-0.50)(0.50,-0.50)(0.00,0.50)"},
        {{{"QV_NDCPROBE", "-0.6,0.6,-0.6,0.6"}}, probeScene, 80, false, "ndcprobe: ", 64,
         "ndcprobe: omode_l=00000000 omode_h=00000000 cc=0000000000000000 geom=00000000 tex=(nil) fmt=0 siz=0 tlut=0 "
         "w=(1.0 1.0 1.0) z/w=(0.000 0.000 0.000) ndc=(-0.500,-0.500)(0.500,-0.500)(0.000,0.500) rgba0=0a141e28"},
        {{{"QV_NDCPROBE", "0.2,1,0.2,1"}}, probeScene, 3, false, "ndcprobe: ", 0, nullptr},
        {{{"QV_NDCPROBE", "0.2,1,0.2,1"}, {"QV_NDCPROBE_LOOSE", "1"}}, probeScene, 3, false, "ndcprobe: ", 3,
         "omode_l=00000000"},
        {{{"QV_NDCPROBE", "-1,1,-1,1"}, {"QV_NDCPROBE_WMAX", "0.5"}}, probeScene, 3, false, "ndcprobe: ", 0, nullptr},
        {{{"QV_NDCPROBE", "-1,1,-1,1"}, {"QV_NDCPROBE_FROM", "7"}}, probeScene, 3, false, "ndcprobe: ", 0, nullptr},
        {{{"QV_LIGHTDBG", "1"}}, lightScene, 80, false, "lightdbg: cvgsel-mode ", 64,
         "omode_l=00102000 omode_h=00000000 cc=0000000000000000 amux=0 geom=00000000 tile0fmt=0 siz=0 -> cvgsel "
         "frame=0 ndc=(-0.50,-0.50) c1a=3f"},
        {{{"QV_LIGHTDBG", "1"}}, lightScene, 80, false, "lightdbg: tri ", 40, "c=0a141e3f/0a141e28/0a141e28"},
        {{{"QV_TRACE_TEXADDR", "abcd"}}, textureTraceScene, 30, false, "textrace: ", 24,
         "textrace: addr=00abcd00 num=-1 omode_l=00000000"},
        {{{"QV_TRACE_TEXADDR", "ffff"}}, textureTraceScene, 3, false, "textrace: ", 0, nullptr},
        {{{"QV_DEC_TRACE", "5"}}, decalScene, 4, false, "dectrace f5 DEC ", 2,
         "dectrace f5 DEC om_l=00000c10 pull=1 b=-1 gm=00000001 P=[1 0 0 0 | 0 1 0 0 | 0 0 -1.2 -1 | 0 0 -1 0] "
         "[-0.5000,-0.5000 z=0.0000000 w=1.00] [0.5000,-0.5000 z=0.0000000 w=1.00] [0.0000,0.5000 z=0.0000000 "
         "w=1.00]"},
        {{{"QV_DEC_TRACE", "5"}}, decalScene, 4, false, "dectrace f6 OPA(bb0) ", 1, "om_l=00000030 ["},
        {{{"QV_DEC_TRACE", "4"}}, decalScene, 4, false, "dectrace ", 0, nullptr},
        {{{"QV_XHAIRDBG", "1"}}, rectScene, 4, true, "qv: xhairdbg: RECT ", 1,
         "qv: xhairdbg: RECT linear=1 mip=0 rdp_textfilt=0 G_TL_LOD=0 filter_2d=1 texid=0 cached_linear=0 32x32 "
         "fmt=0"},
        {{{"QV_XHAIRDBG", "1"}}, rectScene, 4, true, "qv: xhairdbg: XHAIR ", 2,
         "omode_h=00000000 omode_l=00000000 depth=0 cc=1 tm=0 cyc=0 zmode=0 aa=0 linear=1"},
        {{{"QV_XHAIRDBG", "1"}}, filteredTriScene, 4, true, "qv: xhairdbg: ", 0, nullptr},
        {{{"QV_XHAIRDBG", "2"}}, filteredTriScene, 4, true, "qv: xhairdbg: TRI  ", 4, "rdp_textfilt=2 G_TL_LOD=0 filter_2d=0"},
        {{{"QV_RECTCLAMPDBG", "1"}}, rectScene, 6, false, "gfx: rectclamp ", 3,
         "gfx: rectclamp tex=32x32 span s=0..1024 t=0..1024 (texels s=0.00..32.00 t=0.00..32.00) tile uls=0 ult=0 "
         "cms=2 cmt=2"},
    };
    for (const Case &c : cases) {
        for (bool on : {true, false}) {
            SCOPED_TRACE(std::string(c.env[0][0]) + "=" + c.env[0][1] + " " + c.prefix + (on ? " on" : " off"));
            // gtest has already called SetUp, so TearDown comes first to keep the two paired. Two
            // rows share QV_LIGHTDBG and expect their 64 and 40 lines in full, so line counts must
            // not carry over between runs.
            TearDown();
            SetUp();
            // Has to follow SetUp, which unsets the switches.
            if (on) {
                for (const auto &e : c.env)
                    if (e[0]) setenv(e[0], e[1], 1);
            }
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            for (int i = 0; i < c.tris; i++) c.scene(i);
            std::string out = testing::internal::GetCapturedStdout();
            std::string err = testing::internal::GetCapturedStderr();
            if (!on) {
                // The whole of both streams, not just lines with the row's prefix.
                EXPECT_EQ(out + err, "");
                continue;
            }
            std::string first;
            EXPECT_EQ(countPrefix(c.toStdout ? out : err, c.prefix, &first), c.lines) << out << err;
            if (c.field) {
                EXPECT_NE(first.find(c.field), std::string::npos) << first;
            }
        }
    }
}

} // namespace

} // namespace triangle_diag_test
