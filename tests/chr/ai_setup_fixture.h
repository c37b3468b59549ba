// A setup file made in-process for tests of AI lists: one pad, list 0x0402 (a
// whole list naming pads 9999 and 10050) and list 0x0403, whose bytes end the
// file; loaded from a block of exactly its size, so a walk past the end is
// caught by the address sanitizer.
#pragma once

#include <gtest/gtest.h>

#include "game/chr/aicmds.h"
#include "game/chr/chr.h"
#include "game/model/modelinst.h"
#include "game/prop/setup.h"

#include "../../tools/testcart_levels.h"

#include <stdint.h>
#include <string.h>

#include <memory>
#include <vector>

namespace aisetup {
// Header words: path waypoints, waypoint groups, intro, propDefs, patrol
// paths, AI lists, pads, bound pads, pad names, bound pad names.
enum { HDR_AILISTS = 5, HDR_PADS = 6, HDR_WORDS = 10 };

// A setup of one pad, list 0x0402 (a whole list naming pads 9999 and 10050)
// and list 0x0403, whose bytes end the file.
inline std::vector<uint8_t> aiSetupWithTail(const std::vector<uint8_t> &tail) {
    TcLevelWriter w;
    uint32_t hdr[HDR_WORDS];
    for (uint32_t &h : hdr) h = w.reserve32();
    const uint32_t name = w.pos();
    w.keepBytes((const uint8_t *)"p1a", 4);
    w.align(4);
    w.patch32(hdr[HDR_PADS], w.pos());
    for (int k = 0; k < 9; k++) w.f32(k == 4 ? 1.0f : 0.0f); // pos, up (0, 1, 0), look
    w.u32(name);
    w.u32(0);
    w.zeros(44);
    const uint8_t whole[] = {AI_IFJarnInRoomWithPad, 0x27, 0x0F, 1,   // pad 9999
                             AI_SfxEmitFromPad, 0, 0x27, 0x42, 0, 1, // pad 10050
                             AI_Label, 1, AI_EndList};
    const uint32_t wholeAt = w.pos();
    w.keepBytes(whole, sizeof whole);
    w.align(4);
    w.patch32(hdr[HDR_AILISTS], w.pos());
    w.u32(wholeAt);
    w.u32(0x0402);
    const uint32_t tailRow = w.pos();
    w.u32(0);
    w.u32(0x0403);
    w.zeros(8);
    w.patch32(tailRow, w.pos());
    w.keepBytes(tail.data(), tail.size());
    // In the order the game reads once a file is converted (the header and
    // the tables' links stay offsets; the list bytes are never converted).
    return w.finish().native;
}

} // namespace aisetup
using aisetup::aiSetupWithTail;

// Loads the file (as stage 33's) from a block of exactly its size, output
// swallowed. The blocks stay for the process: the loader's tables keep
// pointing into the last one.
inline u8 *aiSetupLoad(const std::vector<uint8_t> &bytes) {
    static std::vector<std::unique_ptr<u8[]>> blocks;
    blocks.emplace_back(new u8[bytes.size()]);
    u8 *file = blocks.back().get();
    memcpy(file, bytes.data(), bytes.size());
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    setupLoadFromMemory(33, file, (u32)bytes.size());
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    return file;
}

// What a load leaves pointing into the stage bank, which the test's banks
// take back when it ends: its character slots and model slot tables. A later
// test that walks the slots (the animation rate does) would write into
// whatever the bank holds by then.
inline void aiSetupForget() {
    init_guards();
    modelmgrResetSlotCounts();
}
