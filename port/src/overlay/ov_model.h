// The overlay's data model: options, match sheet, weapon sets, bindings,
// layouts, profiles and characters gathered on the game thread into one
// versioned record the pages copy when it moves; the model commands the
// bridge forwards (they touch game state); and the portraits and arena
// photos decoded once from the ROM's textures.
#pragma once
#include "overlay/overlay_bridge.h"
#include "port_mpov.h"

constexpr int OV_MODEL_GAME = 48;
constexpr int OV_MODEL_SET = 80;
constexpr int OV_MODEL_HELP = 200;
constexpr int OV_MODEL_QUICK = 8;
constexpr int OV_MODEL_CHARS = 70;
constexpr int OV_MODEL_WEAPONS = 48;
constexpr int OV_MODEL_SAVED = 50;
constexpr int OV_MODEL_DEVS = 9;
constexpr int OV_MODEL_BINDS = 64;
constexpr int OV_MODEL_LAYOUTS = 40;
constexpr int OV_MODEL_MATCHES = 50;
constexpr int OV_MODEL_PROFILES = 32;
constexpr int OV_MODEL_QUEUE = 32;
constexpr int OV_PHOTOS = 40;  // 0..15 portraits, 16..39 arenas
constexpr int OV_PORTRAITS = 16;
constexpr int OV_ARENAS = 24;

struct OvModel {
    int version;
    int gameCount;
    PortMpOvRow game[OV_MODEL_GAME];
    int gameEditable;
    char gameWhy[64];
    int setCount;
    PortMpOvRow set[OV_MODEL_SET];
    char help[OV_MODEL_SET][OV_MODEL_HELP];
    int quickCount;
    PortMpOvRow quick[OV_MODEL_QUICK];
    int slot;
    int playerChar;
    int localAvailable;
    int frontMenus;
    int charCount;
    struct {
        char name[32];
        int c;
        int photo;
    } chars[OV_MODEL_CHARS];
    int wsetItems[8];
    int wsetCustom;
    int weaponCount;
    struct {
        int item;
        char name[24];
    } weapons[OV_MODEL_WEAPONS];
    int savedCount;
    char saved[OV_MODEL_SAVED][32];
    char savedCurrent[32];
    int devCount;
    int bindDev;
    char devNames[OV_MODEL_DEVS][48];
    int bindCanMode;
    int bindP64;
    int bindCount;
    struct {
        char label[40];
        char value[40];
    } binds[OV_MODEL_BINDS];
    int bindCapRow;
    int layoutCount;
    struct {
        char name[40];
        int user;
        int fits;
    } layouts[OV_MODEL_LAYOUTS];
    int layoutInUse;
    int matchCount;
    char matches[OV_MODEL_MATCHES][24];
    char matchCurrent[24];
    int profSeat;
    int profSeatFixed;
    char profActive[24];
    int profCount;
    struct {
        char name[24];
        int seat;
    } profiles[OV_MODEL_PROFILES];
    int resAsk;
    int canAbort;
    int onlineMatch;
};

struct OvPhoto {
    int w, h;
    unsigned char *rgba;  // w x h pixels, RGBA, top row first
};

// Section names of the settings rows, by number.
extern const char *const ovSetCategory[7];

// Game thread: the bridge forwards an M command (dropped when 32 wait).
void ovModelQueue(const OvCmd *cmd);
// Render side: copies the model when its version moved from *version (1),
// else nothing (0).
int ovModelGet(OvModel *out, int *version);
// Render side: asks for the photos; 1 once all 40 entries are final.
int ovPhotosGet(const OvPhoto **out);

// --- Inside the model (its files and tests) ----------------------------------
// Builds the record as the tick would now (inStage, inFrontMenus as given).
void ovModelBuild(OvModel *m, int inStage, int inFrontMenus);
// Publishes a built record: 1 when it differed and the version moved.
int ovModelPublish(OvModel *m);
// Decodes the 40 photos now (logs the two counts); the ready flag is set
// by the caller.
void ovPhotosDecode(void);
// One texture onto a picture at (ox, oy): 0 for a format that does not
// convert (nothing written).
struct tex;
int ovPhotoPutTile(const struct tex *t, OvPhoto *pic, int ox, int oy);
// Tests: the clock (ms) of the resolution question, and a reset of the
// model's state (queue, editor, seats, photos dropped).
void ovModelTestSetClock(unsigned (*ms)(void));
void ovModelTestReset(void);
// Tests: a copy of the photo entries as they stand, without asking for them.
const OvPhoto *ovPhotosPeek(void);
