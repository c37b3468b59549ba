// The monitor screens' built-in command lists and the colours of the monitor
// pictures. Shared by the game (which runs the lists) and the cartridge
// builder (which writes the pictures), so that both agree on what a list
// shows.
#pragma once

#include <stdint.h>

// The command language: an opcode word, then its operands. Distances and
// zooms in 1/1024 of a texture, angles in 1/65536 of a turn.
enum {
    TVCMD_STOPSCROLL = 0,     // 1 word
    TVCMD_SCROLLRELX = 1,     // distance, ticks
    TVCMD_SCROLLRELY = 2,     // distance, ticks
    TVCMD_SCROLLABSX = 3,     // position, ticks
    TVCMD_SCROLLABSY = 4,     // position, ticks
    TVCMD_SCALEABSX = 5,      // zoom, ticks
    TVCMD_SCALEABSY = 6,      // zoom, ticks
    TVCMD_SETTEXTURE = 7,     // image
    TVCMD_PAUSE = 8,          // ticks
    TVCMD_SETCMDLIST = 9,     // list id
    TVCMD_RANDSETCMDLIST = 10, // list id, chance (of 65536)
    TVCMD_RESTART = 11,       // 1 word
    TVCMD_YIELD = 12,         // 1 word
    TVCMD_SETCOLOUR = 13,     // 0xRRGGBBAA, ticks
    TVCMD_ROTATEABS = 14,     // angle
    TVCMD_ROTATEREL = 15,     // speed
    TVCMD_COUNT = 16
};

// Words of each opcode.
static const uint8_t kTvcmdWords[TVCMD_COUNT] = {1, 3, 3, 3, 3, 3, 3, 2, 2, 2, 3, 1, 1, 3, 2, 2};

// List ids: 0 the default list, 1-51 the numbered lists, then the lists
// reached only from other lists.
#define MONITOR_LIST_DEFAULT 0
#define MONITOR_LIST_NUMBERED 51
#define MONITOR_LIST_BLACK_SOLID 33
#define MONITOR_LIST_GREY_SOLID 32
#define MONITOR_LIST_RED_SOLID 34
#define MONITOR_LIST_GREEN_SOLID 35
#define MONITOR_LIST_LINKED_FIRST 52
#define MONITOR_LIST_LINKED_COUNT 4
#define MONITOR_LIST_COUNT (MONITOR_LIST_LINKED_FIRST + MONITOR_LIST_LINKED_COUNT)

// The monitor pictures: image 0 is plain white (the solid fills tint it with
// the screen colour); the others are plain colours around the colour wheel
// with a darker and a lighter half, so that a screenshot tells them apart.
#define MONITOR_IMAGE_COUNT 50
#define MONITOR_IMAGE_WHITE 0
static inline uint32_t monitorImageRgb(int image) {
    if (image <= 0 || image >= MONITOR_IMAGE_COUNT) return 0xFFFFFFu;
    // Six hue sectors, eight steps each.
    const int step = (image - 1) % 48;
    const int sector = step / 8, f = (step % 8) * 32;
    const int hi = image % 2 ? 0xFF : 0xB0, lo = image % 2 ? 0x30 : 0x10;
    const int up = lo + (hi - lo) * f / 256, down = hi - (hi - lo) * f / 256;
    int r = hi, g = lo, b = lo;
    switch (sector) {
    case 0: r = hi; g = up; b = lo; break;
    case 1: r = down; g = hi; b = lo; break;
    case 2: r = lo; g = hi; b = up; break;
    case 3: r = lo; g = down; b = hi; break;
    case 4: r = up; g = lo; b = hi; break;
    default: r = hi; g = lo; b = down; break;
    }
    return (uint32_t)(r << 16 | g << 8 | b);
}

// ---- the lists ----
#define TV_PIC(a, b, t) TVCMD_SETTEXTURE, (a), TVCMD_PAUSE, (t), TVCMD_SETTEXTURE, (b), TVCMD_PAUSE, (t), TVCMD_RESTART
#define TV_TEXT(img, ticks)                                                                                            \
    TVCMD_SETTEXTURE, (img), TVCMD_SCROLLABSY, 0, 0, TVCMD_SCROLLRELY, 1024, (ticks), TVCMD_PAUSE, (ticks),          \
        TVCMD_RESTART
#define TV_BARS(img) TVCMD_SETTEXTURE, (img), TVCMD_SCROLLRELX, 640, 10, TVCMD_PAUSE, 10, TVCMD_RESTART
#define TV_SOLID(rgba) TVCMD_SETTEXTURE, MONITOR_IMAGE_WHITE, TVCMD_SETCOLOUR, (rgba), 0, TVCMD_YIELD
#define TV_ZOOM(img)                                                                                                   \
    TVCMD_SETTEXTURE, (img), TVCMD_SCALEABSX, 2048, 60, TVCMD_SCALEABSY, 2048, 60, TVCMD_PAUSE, 60,                  \
        TVCMD_SCALEABSX, 1024, 60, TVCMD_SCALEABSY, 1024, 60, TVCMD_PAUSE, 60, TVCMD_RESTART
#define TV_SPIN(img, speed) TVCMD_SETTEXTURE, (img), TVCMD_ROTATEREL, (uint32_t)(speed), TVCMD_PAUSE, 1, TVCMD_RESTART
#define TV_FADE(img)                                                                                                   \
    TVCMD_SETTEXTURE, (img), TVCMD_SETCOLOUR, 0xFFFFFF40u, 90, TVCMD_PAUSE, 90, TVCMD_SETCOLOUR, 0xFFFFFFFFu, 90,     \
        TVCMD_PAUSE, 90, TVCMD_RESTART
#define TV_CHOICE(a, b) TVCMD_RANDSETCMDLIST, (a), 0x1999, TVCMD_RANDSETCMDLIST, (b), 0xFFFF, TVCMD_PAUSE, 30, TVCMD_RESTART

// One list: its words and their count.
typedef struct MonitorListDef {
    const uint32_t *words;
    int count;
} MonitorListDef;

#define TV_LIST(name, ...) static const uint32_t name[] = {__VA_ARGS__};
TV_LIST(kTvDefault, TV_PIC(1, 2, 120))
TV_LIST(kTvPic01, TV_PIC(3, 4, 90))
TV_LIST(kTvPic02, TV_PIC(5, 6, 90))
TV_LIST(kTvPic03, TV_PIC(7, 8, 90))
TV_LIST(kTvPic04, TV_PIC(9, 10, 90))
TV_LIST(kTvPic05, TV_PIC(11, 12, 60))
TV_LIST(kTvPic06, TV_PIC(13, 14, 60))
TV_LIST(kTvPic07, TV_PIC(15, 16, 60))
TV_LIST(kTvPic08, TV_PIC(17, 18, 60))
TV_LIST(kTvPic09, TV_PIC(19, 20, 150))
TV_LIST(kTvPic10, TV_PIC(21, 22, 150))
TV_LIST(kTvPic11, TV_PIC(23, 24, 150))
TV_LIST(kTvPic12, TV_PIC(25, 26, 150))
TV_LIST(kTvPic13, TV_PIC(27, 28, 45))
TV_LIST(kTvPic14, TV_PIC(29, 30, 45))
TV_LIST(kTvPic15, TV_PIC(31, 32, 45))
TV_LIST(kTvPic16, TV_PIC(33, 34, 45))
TV_LIST(kTvText17, TV_TEXT(35, 240))
TV_LIST(kTvText18, TV_TEXT(36, 240))
TV_LIST(kTvText19, TV_TEXT(37, 180))
TV_LIST(kTvText20, TV_TEXT(38, 180))
TV_LIST(kTvText21, TV_TEXT(39, 300))
TV_LIST(kTvText22, TV_TEXT(40, 300))
TV_LIST(kTvBars23, TV_BARS(41))
TV_LIST(kTvBars24, TV_BARS(42))
TV_LIST(kTvBars25, TV_BARS(43))
TV_LIST(kTvBars26, TV_BARS(44))
TV_LIST(kTvChoice27, TV_CHOICE(52, 53))
TV_LIST(kTvChoice28, TV_CHOICE(54, 55))
TV_LIST(kTvChoice29, TV_CHOICE(53, 52))
TV_LIST(kTvChoice30, TV_CHOICE(55, 54))
TV_LIST(kTvZoom31, TV_ZOOM(45))
TV_LIST(kTvGrey32, TV_SOLID(0x808080FFu))
TV_LIST(kTvBlack33, TV_SOLID(0x000000FFu))
TV_LIST(kTvRed34, TV_SOLID(0xFF0000FFu))
TV_LIST(kTvGreen35, TV_SOLID(0x00FF00FFu))
TV_LIST(kTvZoom36, TV_ZOOM(46))
TV_LIST(kTvZoom37, TV_ZOOM(47))
TV_LIST(kTvZoom38, TV_ZOOM(48))
TV_LIST(kTvSpin39, TV_SPIN(49, 256))
TV_LIST(kTvSpin40, TV_SPIN(3, -256))
TV_LIST(kTvSpin41, TV_SPIN(5, 512))
TV_LIST(kTvSpin42, TV_SPIN(7, -512))
TV_LIST(kTvFade43, TV_FADE(9))
TV_LIST(kTvFade44, TV_FADE(11))
TV_LIST(kTvFade45, TV_FADE(13))
TV_LIST(kTvFade46, TV_FADE(15))
TV_LIST(kTvText47, TV_TEXT(17, 600))
TV_LIST(kTvText48, TV_TEXT(19, 600))
TV_LIST(kTvBars49, TV_BARS(21))
TV_LIST(kTvBars50, TV_BARS(23))
TV_LIST(kTvLast51, TVCMD_SETTEXTURE, 0, TVCMD_SETCOLOUR, 0x000000FFu, 0, TVCMD_YIELD)
// Reached from the choice lists.
TV_LIST(kTvLinked52, TVCMD_SETTEXTURE, 25, TVCMD_SCROLLABSX, 512, 30, TVCMD_PAUSE, 200, TVCMD_SETCMDLIST, 27)
TV_LIST(kTvLinked53, TVCMD_SETTEXTURE, 27, TVCMD_PAUSE, 200, TVCMD_SETCMDLIST, 29)
TV_LIST(kTvLinked54, TV_TEXT(29, 200))
TV_LIST(kTvLinked55, TVCMD_SETTEXTURE, 31, TVCMD_STOPSCROLL, TVCMD_ROTATEABS, 16384, TVCMD_PAUSE, 200,
        TVCMD_ROTATEABS, 0, TVCMD_SETCMDLIST, 28)
#undef TV_LIST

#define TV_DEF(name) {name, (int)(sizeof name / sizeof name[0])}
static const MonitorListDef kMonitorLists[MONITOR_LIST_COUNT] = {
    TV_DEF(kTvDefault),  TV_DEF(kTvPic01),    TV_DEF(kTvPic02),    TV_DEF(kTvPic03),    TV_DEF(kTvPic04),
    TV_DEF(kTvPic05),    TV_DEF(kTvPic06),    TV_DEF(kTvPic07),    TV_DEF(kTvPic08),    TV_DEF(kTvPic09),
    TV_DEF(kTvPic10),    TV_DEF(kTvPic11),    TV_DEF(kTvPic12),    TV_DEF(kTvPic13),    TV_DEF(kTvPic14),
    TV_DEF(kTvPic15),    TV_DEF(kTvPic16),    TV_DEF(kTvText17),   TV_DEF(kTvText18),   TV_DEF(kTvText19),
    TV_DEF(kTvText20),   TV_DEF(kTvText21),   TV_DEF(kTvText22),   TV_DEF(kTvBars23),   TV_DEF(kTvBars24),
    TV_DEF(kTvBars25),   TV_DEF(kTvBars26),   TV_DEF(kTvChoice27), TV_DEF(kTvChoice28), TV_DEF(kTvChoice29),
    TV_DEF(kTvChoice30), TV_DEF(kTvZoom31),   TV_DEF(kTvGrey32),   TV_DEF(kTvBlack33),  TV_DEF(kTvRed34),
    TV_DEF(kTvGreen35),  TV_DEF(kTvZoom36),   TV_DEF(kTvZoom37),   TV_DEF(kTvZoom38),   TV_DEF(kTvSpin39),
    TV_DEF(kTvSpin40),   TV_DEF(kTvSpin41),   TV_DEF(kTvSpin42),   TV_DEF(kTvFade43),   TV_DEF(kTvFade44),
    TV_DEF(kTvFade45),   TV_DEF(kTvFade46),   TV_DEF(kTvText47),   TV_DEF(kTvText48),   TV_DEF(kTvBars49),
    TV_DEF(kTvBars50),   TV_DEF(kTvLast51),   TV_DEF(kTvLinked52), TV_DEF(kTvLinked53), TV_DEF(kTvLinked54),
    TV_DEF(kTvLinked55),
};
#undef TV_DEF
