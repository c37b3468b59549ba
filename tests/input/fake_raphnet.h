// A fake raphnet adapter behind the adapter's transport table, for the
// adapter's own tests and the pad tools' adapter paths.
#pragma once

#include "input/raphnet_internal.h"

#include <stdlib.h>
#include <string.h>

#include <mutex>
#include <vector>

// One accessory write the fake received.
struct VekWrite {
    int chan;
    u16 addr;
    u8 fill;
};

// A raphnet adapter with two channels. It answers only reports of its
// firmware's size, echoes the suspend commands, reads pads and answers
// accessory writes with the data CRC (or its complement without a Vek).
struct FakeAdapter {
    bool plugged = true;
    int reportSize = 63;
    bool pad[2] = {true, false};
    u16 buttons[2] = {};
    s8 x[2] = {}, y[2] = {};
    bool vek[2] = {};
    int missReads[2] = {};  // reads answered "no pad" before the pad answers again
    int replyLen = 0;       // bytes of a read's reply (0: the whole report)
    u8 cmd[65] = {};
    int enumerates = 0;
    std::vector<VekWrite> writes;
    std::vector<int> suspends;  // the argument of each suspend command: 1 suspend, 0 resume
    u32 ticks = 5000;
};

inline FakeAdapter *gFake;
inline std::mutex gFakeLock;  // the poller thread talks to the fake too

// The CRC as a plain CRC-8 (polynomial 0x85) of the 32 bytes: the same value
// the adapter gives for the data followed by eight zero bits.
inline u8 fakeCrc(const u8 *data) {
    u8 crc = 0;
    for (int i = 0; i < 32; i++) {
        crc ^= data[i];
        for (int b = 0; b < 8; b++) crc = (u8)(crc & 0x80 ? crc << 1 ^ 0x85 : crc << 1);
    }
    return crc;
}

inline int fakeEnumerate(char (*paths)[RAPHNET_PATH_MAX], int max) {
    std::lock_guard<std::mutex> l(gFakeLock);
    gFake->enumerates++;
    if (!gFake->plugged || max < 1) return 0;
    strcpy(paths[0], "/dev/hidraw-test");
    return 1;
}
inline void *fakeOpen(const char *) { return gFake->plugged ? gFake : nullptr; }
inline void fakeClose(void *) {}
inline int fakeSet(void *, const u8 *buf, int len) {
    std::lock_guard<std::mutex> l(gFakeLock);
    if (!gFake->plugged || len != gFake->reportSize + 1 || buf[0] != 0) return -1;
    memcpy(gFake->cmd, buf, (size_t)len);
    if (buf[1] == 0x03) gFake->suspends.push_back(buf[2]);
    return len;
}
inline int fakeGet(void *, u8 *buf, int len) {
    std::lock_guard<std::mutex> l(gFakeLock);
    FakeAdapter &f = *gFake;
    if (!f.plugged) return -1;
    memset(buf + 1, 0, (size_t)len - 1);
    const u8 *c = f.cmd + 1;
    buf[1] = c[0];
    buf[2] = c[1];
    if (c[0] != 0x80) return len;
    int chan = c[1] & 1;
    if (c[3] == 0x01) {
        bool answers = f.pad[chan] && f.missReads[chan] == 0;
        if (f.missReads[chan] > 0) f.missReads[chan]--;
        if (answers) {
            buf[3] = 4;
            buf[4] = (u8)(f.buttons[chan] >> 8);
            buf[5] = (u8)f.buttons[chan];
            buf[6] = (u8)f.x[chan];
            buf[7] = (u8)f.y[chan];
        }
        return f.replyLen ? f.replyLen : len;
    }
    if (c[3] == 0x03) {
        f.writes.push_back({chan, (u16)(c[4] << 8 | c[5]), c[6]});
        u8 crc = fakeCrc(c + 6);
        buf[3] = 1;
        buf[4] = f.pad[chan] && f.vek[chan] ? crc : (u8)~crc;
    }
    return len;
}
inline u32 fakeTicks(void) { return gFake->ticks; }
inline u64 fakeMicros(void) { return (u64)gFake->ticks * 1000u; }
inline void fakeSleep(u32 ms) { gFake->ticks += ms; }

inline RaphnetHidOps fakeRaphnetOps() {
    return {fakeEnumerate, fakeOpen, fakeClose, fakeSet, fakeGet, fakeTicks, fakeMicros, fakeSleep};
}

// A fake adapter in place of the real transport for one test, polled inline
// (no poller thread) unless the test asks for the thread.
struct FakeRaphnetInstall {
    FakeAdapter fake;
    RaphnetHidOps ops = fakeRaphnetOps();
    void install() {
        gFake = &fake;
        setenv("QV_RAPHNET_SYNC", "1", 1);
        raphnetTestReset(&ops);
    }
    void remove() {
        raphnetTestReset(nullptr);
        unsetenv("QV_RAPHNET_SYNC");
        gFake = nullptr;
    }
};
