// The drawable bg file of stage 57 (see testcart_bgx.h).
#include "testcart_bgx.h"
#include "testcart_envrooms.h"

#include <string.h>
#include <zlib.h>

const uint8_t kTcBgxRoomRgb[5][3] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {160, 160, 160}};
const int kTcBgxDrawnAtSpawn[2] = {1, 2};
const int kTcBgxDrawnForced3[3] = {1, 2, 3};
const int kTcBgxRoomVertices[5] = {0, 4, 12 + 2 * TC_ENV_PIECE_VERTICES, 8, 4};

namespace {

using BgxVtx = TcEnvVertex;

struct BgxRoom {
    float pos[3];
    std::vector<BgxVtx> vtx;
    std::vector<uint32_t> pri, sec; // command words, two per command
};

struct BgxPortal {
    std::vector<float> pts; // x, y, z triples
    uint32_t r1, r2, flags, slack;
};

struct BgxCmd {
    uint32_t type, length;
    int32_t args[3];
    bool polygonOf0; // arg 0 is the file offset of portal 0's polygon
};

void be16(std::vector<uint8_t> &o, uint32_t v) {
    o.push_back((uint8_t)(v >> 8));
    o.push_back((uint8_t)v);
}

void be32(std::vector<uint8_t> &o, uint32_t v) {
    be16(o, v >> 16);
    be16(o, v);
}

std::vector<uint8_t> compress1172(const std::vector<uint8_t> &in) {
    z_stream zs;
    memset(&zs, 0, sizeof zs);
    std::vector<uint8_t> out;
    if (deflateInit2(&zs, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return out;
    out.resize(2 + deflateBound(&zs, (uLong)in.size()));
    out[0] = 0x11;
    out[1] = 0x72;
    zs.next_in = (Bytef *)in.data();
    zs.avail_in = (uInt)in.size();
    zs.next_out = out.data() + 2;
    zs.avail_out = (uInt)(out.size() - 2);
    deflate(&zs, Z_FINISH);
    out.resize(2 + zs.total_out);
    deflateEnd(&zs);
    return out;
}

// A quad of one colour: corners a, b, c, d.
void quad(BgxRoom &r, const int (*c)[3], const uint8_t *rgb, uint8_t alpha) {
    for (int i = 0; i < 4; i++) r.vtx.push_back({c[i][0], c[i][1], c[i][2], {rgb[0], rgb[1], rgb[2], alpha}});
}

// Draws the quads of vertices first .. first + 4 x quads from segment 14.
void drawQuads(std::vector<uint32_t> &dl, int first, int quads) {
    for (int q = 0; q < quads; q++) {
        uint32_t at = (uint32_t)(first + 4 * q) * 16;
        dl.insert(dl.end(), {0x04300040u, 0x0E000000u | at, 0xBF000000u, 0x00000A14u, 0xBF000000u, 0x0000141Eu});
    }
}

// Render modes of one cycle, both cycle halves alike: opaque surfaces
// compare with and write the depth buffer; translucent ones compare with it,
// leave it as it is and blend by the combiner's alpha.
#define RM_OPAQUE 0x00552078u
#define RM_TRANSLUCENT 0x005049D8u

// Set-up of every list: the compact texture command, then the shade
// combiner (vertex colours alone) with no culling and the list's render
// mode; the frame's depth test stays.
void listHead(std::vector<uint32_t> &dl, uint32_t renderMode) {
    dl.insert(dl.end(), {0xE7000000u, 0, 0xC0000000u, TC_BGX_TEXNUM, 0xE7000000u, 0, 0xFCFFFFFFu, 0xFFFE793Cu,
                         0xB6000000u, 0x00003000u, 0xB900031Du, renderMode});
}

// Room 1 as a floor of many small quads, four to a vertex load.
void bigFloor(BgxRoom &r) {
    r.vtx.clear();
    r.pri.clear();
    listHead(r.pri, RM_OPAQUE);
    const int quads = TC_BGX_BIG_ROOM_VERTICES / 4;
    for (int q = 0; q < quads; q++) {
        int x = -200 + (q % 25) * 16, z = -200 + (q / 25) * 16;
        const int c[4][3] = {{x, -60, z}, {x + 16, -60, z}, {x + 16, -60, z + 16}, {x, -60, z + 16}};
        quad(r, c, kTcBgxRoomRgb[1], 255);
    }
    for (int q = 0; q < quads; q += 4) {
        uint32_t at = (uint32_t)q * 4 * 16;
        r.pri.insert(r.pri.end(), {0x04F00100u, 0x0E000000u | at});
        for (int k = 0; k < 4; k++) {
            uint32_t b = (uint32_t)k * 4 * 10;
            r.pri.insert(r.pri.end(), {0xBF000000u, b << 16 | (b + 10) << 8 | (b + 20), 0xBF000000u,
                                       b << 16 | (b + 20) << 8 | (b + 30)});
        }
    }
    r.pri.insert(r.pri.end(), {0xB8000000u, 0});
}

std::vector<BgxRoom> bgxRooms(int count) {
    std::vector<BgxRoom> rooms(1);
    const int floor[4][3] = {{-200, -60, -200}, {200, -60, -200}, {200, -60, 200}, {-200, -60, 200}};
    const int farWall[4][3] = {{-200, -60, 200}, {200, -60, 200}, {200, 140, 200}, {-200, 140, 200}};
    const int backWall[4][3] = {{-200, -60, -200}, {200, -60, -200}, {200, 140, -200}, {-200, 140, -200}};
    const int pane[4][3] = {{-50, -20, 0}, {50, -20, 0}, {50, 60, 0}, {-50, 60, 0}};
    const float pos[5][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 400}, {0, 0, -400}, {400, 0, 0}};
    for (int n = 1; n < count; n++) {
        BgxRoom r;
        int k = n <= 4 ? n : 4;
        memcpy(r.pos, pos[k], sizeof r.pos);
        quad(r, floor, kTcBgxRoomRgb[k], 255);
        if (k == 2) quad(r, farWall, kTcBgxRoomRgb[k], 255);
        if (k == 3) quad(r, backWall, kTcBgxRoomRgb[k], 255);
        listHead(r.pri, RM_OPAQUE);
        drawQuads(r.pri, 0, (int)r.vtx.size() / 4);
        tcEnvRoomPieces(n, r.vtx, r.pri);
        r.pri.insert(r.pri.end(), {0xB8000000u, 0});
        if (k == TC_BGX_TRANSLUCENT_ROOM) {
            const uint8_t light[3] = {128, 255, 128};
            int first = (int)r.vtx.size();
            quad(r, pane, light, 128);
            listHead(r.sec, RM_TRANSLUCENT);
            // A loaded list's combiner takes its alpha from the environment
            // colour (the combiner rewrite at room load): half of it.
            r.sec.insert(r.sec.end(), {0xFB000000u, 0xFFFFFF80u});
            drawQuads(r.sec, first, 1);
            r.sec.insert(r.sec.end(), {0xB8000000u, 0});
        }
        rooms.push_back(r);
    }
    return rooms;
}

BgxPortal portalAtZ(float z, uint32_t r1, uint32_t r2, uint32_t slack) {
    return {{-100, -60, z, 100, -60, z, 100, 100, z, -100, 100, z}, r1, r2, 0, slack};
}

// An opening in the x = 200 wall between z0 and z1.
BgxPortal portalAtX200(float z0, float z1, uint32_t r1, uint32_t r2) {
    return {{200, -60, z0, 200, -60, z1, 200, 100, z1, 200, 100, z0}, r1, r2, 0, 0};
}

// The shaft: room n's floor lies TC_BGX_STACK_STOREY above room n - 1's, and
// the floor portal of room n + 1 is the ceiling of room n.
void stack(std::vector<BgxRoom> &rooms, std::vector<BgxPortal> &portals) {
    rooms = bgxRooms(TC_BGX_STACK_ROOMS + 1);
    portals.clear();
    for (int n = 1; n <= TC_BGX_STACK_ROOMS; n++) {
        rooms[n].pos[0] = rooms[n].pos[2] = 0;
        rooms[n].pos[1] = (float)(TC_BGX_STACK_STOREY * (n - 1));
        if (n == TC_BGX_STACK_ROOMS) break;
        const float y = (float)(TC_BGX_STACK_STOREY * n - 60);
        portals.push_back(
            {{-100, y, -100, 100, y, -100, 100, y, 100, -100, y, 100}, (uint32_t)n, (uint32_t)n + 1, 0, 0});
    }
}

} // namespace

TcLevelFile tcLevelBgx(TcBgxVariant variant) {
    TcLevelWriter w;
    if (variant == TC_BGX_WHOLE_LEVEL) {
        // One display list after empty tables.
        w.u32(0x0F000000u | 48);
        w.u32(0x0F000000u | 20); // rooms: records 0 and 1 empty
        w.u32(0x0F000000u | 40); // portals: the terminating row
        w.u32(0x0F000000u | 68); // visibility: END
        w.u32(0);
        w.zeros(2 * 24);
        if (w.pos() != 68) return TcLevelFile{};
        w.keep32(0);
        w.keep32(0);
        w.mark("dl");
        for (uint32_t v : {0xE7000000u, 0u, 0xB8000000u, 0u}) w.keep32(v);
        return w.finish();
    }
    std::vector<BgxRoom> rooms = bgxRooms(variant == TC_BGX_ROOMS_151 ? 152 : TC_BGX_ROOMS);
    std::vector<BgxPortal> portals = {portalAtZ(200, 1, 2, 0x12), portalAtZ(-200, 1, 3, 0),
                                      portalAtX200(-195, -165, 1, 4)};
    if (variant == TC_BGX_BAD_PORTAL) portals[2].r2 = 9;
    if (variant == TC_BGX_TWO_WAYS)
        portals.insert(portals.end(), {portalAtX200(120, 180, 1, 4), portalAtX200(220, 280, 2, 4)});
    if (variant == TC_BGX_STACK) stack(rooms, portals);
    if (variant == TC_BGX_BIG_ROOM) bigFloor(rooms[1]);
    if (variant == TC_BGX_DAMAGED_ROOM) rooms[3].pri.insert(rooms[3].pri.end() - 2, {TC_BGX_DAMAGED_OPCODE << 24, 0u});
    if (variant == TC_BGX_ENDLESS_ROOM) rooms[4].pri.resize(rooms[4].pri.size() - 2);
    if (variant == TC_BGX_SLACK_32) {
        // A ring of 32 points in the plane z = 200 (a quarter from a short
        // series, mirrored), slack 0x35 (5 x 0.25 x 8).
        portals[0].pts.clear();
        for (int i = 0; i < 32; i++) {
            float t = (float)(i % 8) * 0.19635f; // 2 pi / 32
            float c = 100.0f * (1.0f - t * t / 2 + t * t * t * t / 24), s = 100.0f * (t - t * t * t / 6);
            const float q[4][2] = {{c, s}, {-s, c}, {-c, -s}, {s, -c}};
            portals[0].pts.insert(portals[0].pts.end(), {q[i / 8][0], q[i / 8][1] + 20.0f, 200.0f});
        }
        portals[0].slack = 0x35;
    }
    std::vector<BgxCmd> cmds = {
        {20, 3, {0, 3, 3}, false}, // camera room in 3..3
        {90, 1, {0, 0, 0}, false}, // IF popped
        {30, 1, {0, 0, 0}, false}, //   FORCE_VISIBLE
        {32, 2, {0, 4, 0}, false}, //   ADD_VISIBLE_ROOM 4
        {92, 1, {0, 0, 0}, false}, // ENDIF
        {38, 2, {0, 2, 0}, false}, // PRELOAD_ROOM 2
        {100, 1, {0, 0, 0}, true}, // portal by polygon offset
        {0, 1, {0, 0, 0}, false},
    };
    if (variant == TC_BGX_ZERO_LENGTH) cmds[1].length = 0;

    // Sizes of the tables, so every offset is known before writing.
    const uint32_t nrec = (uint32_t)rooms.size() + 2; // record 0, the rooms, the end record, a zero record
    const uint32_t roomsAt = 20, visAt = roomsAt + 24 * nrec;
    uint32_t slots = 0;
    for (const BgxCmd &c : cmds) slots += c.length ? c.length : 1;
    const uint32_t portalsAt = visAt + 8 * slots;
    const uint32_t listsAt = portalsAt + 8 * ((uint32_t)portals.size() + 1);
    std::vector<uint32_t> polyAt;
    uint32_t p = listsAt;
    for (const BgxPortal &pt : portals) {
        polyAt.push_back(p);
        p += 4 + 4 * (uint32_t)pt.pts.size();
    }
    const uint32_t blobsAt = p;

    // The blobs: vertices in room order, then primary and secondary lists.
    std::vector<std::vector<uint8_t>> vblobs, pblobs, sblobs;
    for (size_t r = 1; r < rooms.size(); r++) {
        std::vector<uint8_t> v, pl, sl;
        for (const BgxVtx &x : rooms[r].vtx) {
            be16(v, (uint32_t)(int16_t)x.x);
            be16(v, (uint32_t)(int16_t)x.y);
            be16(v, (uint32_t)(int16_t)x.z);
            be16(v, 0);
            be16(v, 0);
            be16(v, 0);
            v.insert(v.end(), x.rgba, x.rgba + 4);
        }
        for (uint32_t word : rooms[r].pri) be32(pl, word);
        for (uint32_t word : rooms[r].sec) be32(sl, word);
        vblobs.push_back(compress1172(v));
        pblobs.push_back(compress1172(pl));
        sblobs.push_back(sl.empty() ? std::vector<uint8_t>() : compress1172(sl));
    }
    std::vector<uint32_t> vAt, pAt, sAt;
    uint32_t b = blobsAt;
    for (auto &v : vblobs) {
        vAt.push_back(b);
        b += (uint32_t)v.size();
    }
    const uint32_t vEnd = b;
    for (size_t i = 0; i < pblobs.size(); i++) {
        pAt.push_back(b);
        b += (uint32_t)pblobs[i].size();
        sAt.push_back(sblobs[i].empty() ? 0 : b);
        b += (uint32_t)sblobs[i].size();
    }
    const uint32_t lEnd = b;

    // Header.
    w.u32(0);
    w.u32(0x0F000000u | roomsAt);
    w.u32(0x0F000000u | portalsAt);
    w.u32(0x0F000000u | visAt);
    w.u32(0);
    // Room table: record 0 empty, the rooms, the end record, a zero record.
    w.mark("rooms");
    w.zeros(24);
    for (size_t r = 1; r < rooms.size(); r++) {
        w.u32(0x0F000000u | vAt[r - 1]);
        w.u32(0x0F000000u | pAt[r - 1]);
        w.u32(sAt[r - 1] ? 0x0F000000u | sAt[r - 1] : 0);
        for (float f : rooms[r].pos) w.f32(f);
    }
    w.mark("end");
    w.u32(0x0F000000u | vEnd);
    w.u32(0x0F000000u | lEnd);
    w.u32(0);
    w.zeros(12);
    w.zeros(24);
    // Visibility commands: type and length bytes, then each slot's argument.
    w.mark("vis");
    for (const BgxCmd &c : cmds) {
        uint32_t n = c.length ? c.length : 1;
        for (uint32_t s = 0; s < n; s++) {
            uint8_t head[4] = {(uint8_t)(s == 0 ? c.type : 0), (uint8_t)(s == 0 ? c.length : 0), 0, 0};
            w.keepBytes(head, 4);
            w.s32(c.polygonOf0 && s == 0 ? (int32_t)polyAt[0] : c.args[s]);
        }
    }
    // Portal rows, a terminating row, then the polygons.
    w.mark("portals");
    for (size_t i = 0; i < portals.size(); i++) {
        w.u32(polyAt[i]);
        for (uint32_t v : {portals[i].r1, portals[i].r2, portals[i].flags, portals[i].slack}) w.u8(v);
    }
    w.keep32(0);
    w.keep32(0);
    w.mark("polygons");
    for (const BgxPortal &pt : portals) {
        for (uint32_t v : {(uint32_t)pt.pts.size() / 3, 0u, 0u, 0u}) w.u8(v);
        for (float f : pt.pts) w.f32(f);
    }
    if (w.pos() != blobsAt) return TcLevelFile{}; // the layout above is out of step
    w.mark("blobs");
    for (auto &v : vblobs) w.keepBytes(v.data(), v.size());
    for (size_t i = 0; i < pblobs.size(); i++) {
        w.keepBytes(pblobs[i].data(), pblobs[i].size());
        w.keepBytes(sblobs[i].data(), sblobs[i].size());
    }
    // Blobs are read in multiples of 16 bytes.
    w.align(16);
    w.zeros(16);
    return w.finish();
}

void tcLevelBgxBytes(std::vector<uint8_t> &out) { out = tcLevelBgx(TC_BGX_LEVEL).be; }
void tcLevelBgxDamagedBytes(std::vector<uint8_t> &out) { out = tcLevelBgx(TC_BGX_DAMAGED_ROOM).be; }
