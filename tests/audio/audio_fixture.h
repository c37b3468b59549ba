// Helpers of the audio tests: command lists written with the synthesizer's
// own writers, a synthesizer over a private heap, and banks from the test
// cartridge builder loaded in memory with a poison pattern on either side.
#pragma once

#include "audio/audio_internal.h"
#include "audiomgr.h"
#include "console/libaudio.h"
#include "libzorta/audio/synthInternal.h"
#include "port_audio.h"
#include "testcart_banks.h"

#include <string.h>

#include <vector>

// A command list being written.
struct TestAcmdList {
    std::vector<Acmd> cmds;
    Acmd *p;
    explicit TestAcmdList(size_t cap = 512) : cmds(cap) {
        p = cmds.data();
        __alCmdEnd = cmds.data() + cap;
        __alCmdOverflow = 0;
    }
    s32 count() const { return (s32)(p - cmds.data()); }
    void run() { portAcmdRun(cmds.data(), count()); }
};

static inline s16 dmem16(u32 addr) {
    s16 v;
    memcpy(&v, portAcmdDmem() + addr, 2);
    return v;
}
static inline void setDmem16(u32 addr, s16 v) { memcpy(portAcmdDmem() + addr, &v, 2); }

// A bank in memory: control and sample file, each with poison around it, or
// (poison 0) each in a heap block of exactly its size, where a read past
// either is an error the sanitizer sees.
#define TEST_BANK_POISON 64
#define TEST_POISON_BYTE 0x5A
struct TestBank {
    std::vector<u8> ctlMem, tblMem;
    u8 *ctl = nullptr, *tbl = nullptr;
    s32 ctlLen = 0, tblLen = 0;
    int poison = TEST_BANK_POISON;
    void load(const TcBank &b, int poisonBytes = TEST_BANK_POISON) {
        poison = poisonBytes;
        ctlLen = (s32)b.ctl.size();
        tblLen = (s32)b.tbl.size();
        ctlMem.assign(ctlLen + 2 * poison, TEST_POISON_BYTE);
        tblMem.assign(tblLen + 2 * poison, TEST_POISON_BYTE);
        ctl = ctlMem.data() + poison;
        tbl = tblMem.data() + poison;
        if (ctlLen) memcpy(ctl, b.ctl.data(), ctlLen);
        if (tblLen) memcpy(tbl, b.tbl.data(), tblLen);
    }
    void convert() { alBnkfNew((ALBankFile *)ctl, tbl, ctlLen, tblLen); }
    ALBankFile *file() const { return (ALBankFile *)ctl; }
    ALSound *sound(int i) const { return file()->bankArray[0]->instArray[0]->soundArray[i]; }
    bool poisonIntact() const {
        for (int i = 0; i < poison; i++) {
            if (ctlMem[i] != TEST_POISON_BYTE || ctlMem[ctlMem.size() - 1 - i] != TEST_POISON_BYTE) return false;
            if (tblMem[i] != TEST_POISON_BYTE || tblMem[tblMem.size() - 1 - i] != TEST_POISON_BYTE) return false;
        }
        return true;
    }
};

// A synthesizer of its own over a private heap; alGlobals points at it until
// it is destroyed (a later test's frame pump would otherwise serve the freed
// synthesizer's clients).
struct TestSynth {
    TestSynth() = default;
    TestSynth(const TestSynth &) = delete;
    TestSynth &operator=(const TestSynth &) = delete;
    ~TestSynth() {
        if (alGlobals == &g) alGlobals = nullptr;
    }
    std::vector<u8> heapMem;
    ALHeap heap;
    ALGlobals g;
    ALSynConfig cfg;
    void init(s32 pvoices, u8 fxType, s32 updates = 256, const s32 *params = CUSTOM_FX_PARAMS_N) {
        heapMem.assign(4 << 20, 0);
        alHeapInit(&heap, heapMem.data(), (s32)heapMem.size() - 64);
        memset(&cfg, 0, sizeof cfg);
        cfg.maxVVoices = pvoices;
        cfg.maxPVoices = pvoices;
        cfg.maxUpdates = updates;
        cfg.maxFXbusses = 1;
        cfg.dmaproc = amDmaNew;
        cfg.heap = &heap;
        cfg.outputRate = 22050;
        cfg.fxType = fxType;
        cfg.params = (s32 *)params;
        memset(&g, 0, sizeof g);
        alGlobals = &g;
        alSynNew(&g.drvr, &cfg);
    }
    ALSynth *drvr() { return &g.drvr; }
};

// Builds and runs one frame of n samples; the output is appended to out.
static inline s32 testRunFrame(s32 n, std::vector<s16> *out, s32 cap = 12288) {
    static std::vector<Acmd> list;
    list.assign(cap > 0 ? cap : 1, Acmd{0, 0});
    std::vector<s16> buf(2 * n + 16, 0x7777);
    s32 len = 0;
    alAudioFrame(list.data(), &len, buf.data(), n, cap);
    u32 skipped = s_StatSkipped;
    portAcmdRun(list.data(), len);
    if (s_StatSkipped != skipped) std::fill(buf.begin(), buf.begin() + 2 * n, 0);
    if (out) out->insert(out->end(), buf.begin(), buf.begin() + 2 * n);
    return len;
}

// A pump driver without a device: the pump keeps time by the clock (the
// test's own, testNoDeviceNow) and still mixes every forced frame.
inline u32 testNoDeviceNow;
inline const PortAudioDriver kTestNoAudioDevice = {
    [] { return -1; },
    [] {},
    [](const char *) { return -1; },
    [] {},
    []() -> const char * { return "none"; },
    [] { return 0; },
    [](int) -> const char * { return "none"; },
    [](const SDL_AudioSpec *, SDL_AudioSpec *) -> SDL_AudioDeviceID { return 0; },
    [](SDL_AudioDeviceID) {},
    [](SDL_AudioDeviceID, int) {},
    [](SDL_AudioDeviceID, const void *, u32) { return -1; },
    [](SDL_AudioDeviceID) -> u32 { return 0; },
    []() -> const char * { return "no device here"; },
    [] { return 0; },
    [](int) -> const char * { return "none"; },
    [] { return testNoDeviceNow; },
    [] { return 0; },
    [] { return 1; },
};
