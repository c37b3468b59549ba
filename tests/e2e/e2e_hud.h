// The HUD in screenshots of a solo view in a 4:3 window: where the HUD
// layout code puts a hand's ammo counter, and the colours of its outlined
// numbers there.
#pragma once

#include "e2e/e2e_scene.h"

#include "../../src/game/model/image_static_data.h"
#include "game/player/hud.h"
#include "game/player/player.h"

#include <algorithm>
#include <vector>

// The console frame the HUD lays out in; a solo view fills it.
#define E2E_HUD_FRAME_W 320
#define E2E_HUD_FRAME_H 240
// The cartridge's HUD font: digits of 6 x 8 pixels, a pixel apart, and the
// outline's pixel around them; a counter shows at most four digits.
#define E2E_HUD_DIGIT_CELL 7
#define E2E_HUD_COUNTER_DIGITS 4
#define E2E_HUD_TEXT_HALF_H 6

// A rectangle of a screenshot's pixels, x0..x1 and y0..y1 inclusive.
struct E2eBox {
    int x0, y0, x1, y1;
};

// The boxes of one hand's two numbers (the magazine and the carried count)
// in a shot of w x h pixels. The ammo icons are all the width of the first.
inline void e2eHudCounterBoxes(s32 hand, int w, int h, E2eBox *magazine, E2eBox *other) {
    const f32 screen[2] = {0.0f, (f32)E2E_HUD_FRAME_W};
    const HudCounterPlace at = hudCounterPlace(hand, 1, 0, E2E_HUD_FRAME_W, E2E_HUD_FRAME_H, screen,
                                               kImgStaticRuns[IMGS_AMMO0].width);
    const int span = E2E_HUD_DIGIT_CELL * E2E_HUD_COUNTER_DIGITS;
    const float sx = (float)w / E2E_HUD_FRAME_W, sy = (float)h / E2E_HUD_FRAME_H;
    auto box = [&](int anchor, int align) {
        const int left = align == HUD_ALIGN_END ? anchor - span : anchor - 1;
        const int right = align == HUD_ALIGN_END ? anchor + 1 : anchor + span;
        return E2eBox{(int)(left * sx), (int)((at.y - E2E_HUD_TEXT_HALF_H) * sy), (int)(right * sx),
                      (int)((at.y + E2E_HUD_TEXT_HALF_H) * sy)};
    };
    *magazine = box(at.magX, at.magAlign);
    *other = box(at.otherX, at.otherAlign);
}

// The outlined numbers' face (white, HUD_TEXT_OUTLINED_RGBA) and outline
// (grey, HUD_TEXT_OUTLINE_RGBA) in a box: near-white pixels (every channel at
// least 240), grey ones (each channel 100 +- 12), and the near-white ones with
// a grey pixel at most two pixels away (a face inside its outline).
struct E2eHudTextCount {
    int white = 0, grey = 0, outlined = 0;
};

inline bool e2eHudGrey(const int c[3]) {
    const int g = (int)(HUD_TEXT_OUTLINE_RGBA >> 24);
    for (int k = 0; k < 3; k++) {
        if (c[k] < g - 12 || c[k] > g + 12) return false;
    }
    return true;
}

inline E2eHudTextCount e2eHudCountText(const E2eShot &shot, const E2eBox &b) {
    E2eHudTextCount n;
    for (int y = b.y0; y <= b.y1; y++) {
        for (int x = b.x0; x <= b.x1; x++) {
            int c[3];
            shot.pixel(x, y, c);
            if (e2eHudGrey(c)) n.grey++;
            if (c[0] < 240 || c[1] < 240 || c[2] < 240) continue;
            n.white++;
            bool near = false;
            for (int dy = -2; dy <= 2 && !near; dy++) {
                for (int dx = -2; dx <= 2 && !near; dx++) {
                    const int px = x + dx, py = y + dy;
                    if (px < 0 || py < 0 || px >= shot.w || py >= shot.h) continue;
                    int d[3];
                    shot.pixel(px, py, d);
                    near = e2eHudGrey(d);
                }
            }
            n.outlined += near;
        }
    }
    return n;
}

// Where the numbers' face is in a box, under any fade that darkens the whole
// frame evenly: pixels of equal channels (within 8) at least scale x 255,
// one flag per pixel, row by row.
inline std::vector<bool> e2eHudTextFace(const E2eShot &shot, const E2eBox &b, float scale) {
    std::vector<bool> face;
    for (int y = b.y0; y <= b.y1; y++) {
        for (int x = b.x0; x <= b.x1; x++) {
            int c[3];
            shot.pixel(x, y, c);
            const int lo = std::min(c[0], std::min(c[1], c[2])), hi = std::max(c[0], std::max(c[1], c[2]));
            face.push_back(hi - lo <= 8 && lo >= (int)(scale * 255.0f));
        }
    }
    return face;
}
