// The online-room library's binary interface: its address and event records
// and the types of its twelve exports, in plain C (the header compiles as C too) so that a library
// built on its own (the tests' fake one too) shares them byte for byte.
#pragma once

#include <stdint.h>

// The platform's IPv4 socket address: family 2, port and address in network
// order, eight zero bytes.
typedef struct OcxSockaddr {
    uint16_t family;
    uint8_t port[2];
    uint8_t addr[4];
    uint8_t zero[8];
} OcxSockaddr;

typedef struct OcxEvent {
    int kind; // NetOcxEventType
    OcxSockaddr addr;
    char text[160];
    char key[48]; // not used by the game
    char name[48];
} OcxEvent;

#define OCX_ROOMS_CAP 65536
#define OCX_DATAGRAM_CAP 1500

typedef int (*OcxInitFn)(const char *dataDir, const char *serviceUrl);
typedef int (*OcxHostStartFn)(const char *appId, const char *roomName, const char *roomVersion, int maxPlayers,
                              const char *meta, int localPort);
typedef void (*OcxHostUpdateFn)(int players, const char *meta);
typedef void (*OcxHostStopFn)(void);
typedef int (*OcxJoinFn)(const char *appId, const char *roomId, const char *roomVersion, const char *playerName,
                         int localPort);
typedef void (*OcxCancelJoinFn)(void);
typedef void (*OcxRoomsRefreshFn)(const char *appId);
typedef int (*OcxRoomsGetFn)(char *buf, int cap);
typedef int (*OcxOnPacketFn)(const unsigned char *data, int len, const OcxSockaddr *from);
typedef int (*OcxNextSendFn)(unsigned char *buf, int cap, OcxSockaddr *to);
typedef int (*OcxPollEventFn)(OcxEvent *out);
typedef const char *(*OcxVersionFn)(void);
