// The net frame's wire form.
#include "net/net_frame.h"

#include <string.h>

// Turns a frame into its fixed wire form and back. netFrameWrite and netFrameRead must handle the
// same fields in the same order and widths, since the bytes carry no tags. netFrameSame compares
// two frames by writing both, so equality follows the wire form and struct padding has no say.
void netFrameNeutral(NetFrame *f) {
    memset(f, 0, sizeof *f);
    f->aimScale = 1.0f;
}

// Copies the bits rather than converting the value, so -0.0 and NaN patterns survive the trip.
static u32 floatBits(f32 v) {
    u32 u;
    memcpy(&u, &v, sizeof u);
    return u;
}

static f32 bitsFloat(u32 u) {
    f32 v;
    memcpy(&v, &u, sizeof v);
    return v;
}

void netFrameWrite(NetWriter *w, const NetFrame *f) {
    // All or nothing: a frame cut short would shift every later field.
    if (!netWriterReserve(w, NET_FRAME_BYTES)) return;
    // The widths add up to 2 + 4 + 1 + 20 + 8 + 2 = 37, the size reserved above; a new field must
    // change NET_FRAME_BYTES too.
    netWriteU16(w, f->buttons);
    netWriteU8(w, (u8)f->stickX);
    netWriteU8(w, (u8)f->stickY);
    netWriteU8(w, (u8)f->moveX);
    netWriteU8(w, (u8)f->moveY);
    netWriteU8(w, f->mouseDirect);
    netWriteU32(w, floatBits(f->lookX));
    netWriteU32(w, floatBits(f->lookY));
    netWriteU32(w, floatBits(f->yaw));
    netWriteU32(w, floatBits(f->pitch));
    netWriteU32(w, floatBits(f->aimScale));
    netWriteU32(w, f->actionsHeld);
    netWriteU32(w, f->actionsPressed);
    netWriteU16(w, f->actionOptions);
}

// A failed reader answers 0 for every later field.
void netFrameRead(NetReader *r, NetFrame *f) {
    f->buttons = (u16)netReadU16(r);
    f->stickX = (s8)netReadU8(r);
    f->stickY = (s8)netReadU8(r);
    f->moveX = (s8)netReadU8(r);
    f->moveY = (s8)netReadU8(r);
    f->mouseDirect = (u8)netReadU8(r);
    f->lookX = bitsFloat(netReadU32(r));
    f->lookY = bitsFloat(netReadU32(r));
    f->yaw = bitsFloat(netReadU32(r));
    f->pitch = bitsFloat(netReadU32(r));
    f->aimScale = bitsFloat(netReadU32(r));
    f->actionsHeld = netReadU32(r);
    f->actionsPressed = netReadU32(r);
    f->actionOptions = (u16)netReadU16(r);
}

s32 netFrameSame(const NetFrame *a, const NetFrame *b) {
    u8 wa[NET_FRAME_BYTES], wb[NET_FRAME_BYTES];
    NetWriter w;
    netWriterInit(&w, wa, sizeof wa);
    netFrameWrite(&w, a);
    netWriterInit(&w, wb, sizeof wb);
    netFrameWrite(&w, b);
    return memcmp(wa, wb, sizeof wa) == 0;
}
