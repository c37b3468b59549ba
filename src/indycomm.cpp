// Development-host link. The host write routine does nothing on the PC, so
// every packet sent here is dropped and the host never answers: lookups find
// nothing and loads write nothing.
#include "indycomm.h"

#include <string.h>

#define INDY_PACKET_BYTES 64
#define INDY_PKT_GREETING 1
#define INDY_PKT_VERSION 2
#define INDY_PROTOCOL_VERSION 1

typedef struct {
    u32 type;
    u32 size;
    u8 body[INDY_PACKET_BYTES - 8];
} IndyPacket;

s32 g_IndycommInitialised;
static IndyPacket s_IndyPacket;

static void indycommSendPacket(u32 type, const void *body, u32 size) {
    if (size > sizeof s_IndyPacket.body) size = sizeof s_IndyPacket.body;
    s_IndyPacket.type = type;
    s_IndyPacket.size = size;
    if (size) memcpy(s_IndyPacket.body, body, size);
    osWriteHost(&s_IndyPacket, sizeof s_IndyPacket);
}

void indycommInit(void) {
    static const char greeting[] = "HELLO";
    u32 version = INDY_PROTOCOL_VERSION;
    g_IndycommInitialised = 1;
    indycommSendPacket(INDY_PKT_GREETING, greeting, sizeof greeting);
    indycommSendPacket(INDY_PKT_VERSION, &version, sizeof version);
}

void *indycommHostCheckFileExists(const char *, u32 *) { return nullptr; }

s32 indycommHostLoadFile(const char *, void *) { return 1; }

void indycommHostRamRomLoad(const char *, void *) {}
void indycommHostSaveFile(const char *, const void *, u32) {}
void indycommHostSendDump(const void *, u32) {}
void indycommHostSendCmd(const char *) {}
void indyGrabJpg16bit(void) {}
void indyGrabJpg32bit(void) {}
void indyGrabRgb16bit(void) {}
void indyGrabRgb32bit(void) {}
