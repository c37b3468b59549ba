// The bridge between the overlay's render side and the game thread: the
// published snapshot of netplay's state and the queue of the overlay's
// commands (16 a tick). The render side reads with ovBridgeGet and writes
// with ovBridgePush; portOverlaySimTick runs on the game thread.
#pragma once

struct OvMember {
    int used;
    char name[24];
    int ready, isHost, isYou, link, rtt;
};

struct OvRoom {
    char id[48];
    char name[32];
    char host[24];
    int players, max, online;
};

constexpr int OV_SNAP_MEMBERS = 4;
constexpr int OV_SNAP_ROOMS = 32;
constexpr int OV_SNAP_CHAT = 12;

struct OvSnapshot {
    int netState;
    int inLobby;
    int isHost;
    int ready;
    int allReady;
    int memberCount;
    int matchActive;
    char name[24];
    char lobbyName[32];
    char lobbyId[48];
    char status[96];
    int statusVersion;
    OvMember members[OV_SNAP_MEMBERS];
    OvRoom rooms[OV_SNAP_ROOMS];
    int roomCount;
    int listVersion;
    int searching;
    char chat[OV_SNAP_CHAT][96];
    int chatCount;
    int chatTotal;
    int oculmere;
    int publish;
    int soloMission;
    int internet;
};

enum OvCmdType : int {
    OV_CMD_NAME = 1, OV_CMD_HOST, OV_CMD_JOIN, OV_CMD_LIST, OV_CMD_LEAVE, OV_CMD_READY, OV_CMD_START,
    OV_CMD_SAY, OV_CMD_PUBLISH, OV_CMD_GAMESET, OV_CMD_OPTSET, OV_CMD_OPTSTEP, OV_CMD_CHAR, OV_CMD_LOCAL,
    OV_CMD_WSET_EDIT, OV_CMD_WSET_SLOT, OV_CMD_WSET_LOAD, OV_CMD_WSET_SAVE, OV_CMD_WSET_DELETE, OV_CMD_QUIT,
    OV_CMD_UPDATE_RESTART, OV_CMD_OPEN_URL, OV_CMD_INVITE_SEEN, OV_CMD_BIND_DEV, OV_CMD_BIND_MODE,
    OV_CMD_BIND_ARM, OV_CMD_BIND_CANCEL, OV_CMD_BIND_CLEAR, OV_CMD_BIND_RESET, OV_CMD_LAYOUT_APPLY,
    OV_CMD_LAYOUT_SAVE, OV_CMD_LAYOUT_DELETE, OV_CMD_MATCH_LOAD, OV_CMD_MATCH_SAVE, OV_CMD_MATCH_DELETE,
    OV_CMD_PROF_SEAT, OV_CMD_PROF_LOAD, OV_CMD_PROF_SAVE, OV_CMD_PROF_CLEAR, OV_CMD_PROF_DELETE,
    OV_CMD_RES_KEEP, OV_CMD_ABORT,
};

struct OvCmd {
    int type;
    int arg;
    char text[96];
};

constexpr int OV_CMD_QUEUE = 16;

void ovBridgeGet(OvSnapshot *out);
// Dropped without a word when 16 are waiting.
void ovBridgePush(const OvCmd *cmd);
// Takes the waiting commands (at most 16) and empties the queue; the count.
int ovBridgeTake(OvCmd *out);
// Replaces the published snapshot (the tick's copy, tests).
void ovBridgePublish(const OvSnapshot *s);
