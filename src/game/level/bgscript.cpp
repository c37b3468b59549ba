// The stage's visibility script: a small stack program run at the start of
// every view, before the portal walk, that adds rooms the walk would miss,
// keeps rooms off the drawn list and loads rooms ahead of time.
#include "game/level/bg.h"

#include "game/level/lvl.h"
#include "port_env.h"

#include <stdio.h>

enum GlobalVisOpcode {
    VISOP_END = 0,
    VISOP_PUSH = 1,
    VISOP_POP = 2,
    VISOP_AND = 3,
    VISOP_OR = 4,
    VISOP_NOT = 5,
    VISOP_XOR = 6,
    VISOP_PUSH_IF_ROOM_IN_RANGE = 20,
    VISOP_FORCE_VISIBLE = 30,
    VISOP_MATCH_PORTAL_VIS = 31,
    VISOP_ADD_VISIBLE_ROOM = 32,
    VISOP_REMOVE_VIS = 33,
    VISOP_VISIBLE_IF_SEEN_THROUGH_PORTAL = 34,
    VISOP_NOT_VISIBLE_IF_SEEN_THROUGH_PORTAL = 35,
    VISOP_DISABLE_ROOM = 36,
    VISOP_DISABLE_ROOM_RANGE = 37,
    VISOP_PRELOAD_ROOM = 38,
    VISOP_PRELOAD_ROOM_RANGE = 39,
    VISOP_IF_STATEMENT = 80,
    VISOP_DONT_EXEC_COMMANDS_EVEN_ON_RETURN = 81,
    VISOP_ENDIF_CONTINUE_EXEC = 82,
    VISOP_IF_STATEMENT_PULL_FROM_STACK = 90,
    VISOP_TOGGLE_EXEC_VS_READONLY = 91,
    VISOP_ENDIF = 92,
};

#define BG_VISDBG_PERIOD 60

s32 g_BgStack[BG_STACK_SIZE];
s32 g_BgStackCount;
s32 current_visibility;
u8 list_visible_rooms_in_cur_global_vis_packet[BG_SCRIPT_ROOMS_MAX];
s32 num_visible_rooms_in_cur_global_vis_packet;

static bbox2d sScriptBox;
static s32 sStopFlag;

void bgStackPush(s32 v) {
    g_BgStack[g_BgStackCount] = v;
    g_BgStackCount = (g_BgStackCount + 1) % BG_STACK_SIZE;
}

s32 bgStackPop(void) {
    g_BgStackCount = (g_BgStackCount + BG_STACK_SIZE - 1) % BG_STACK_SIZE;
    return g_BgStack[g_BgStackCount];
}

s32 bgStackGetNthValueFromEnd(s32 n) {
    return g_BgStack[((g_BgStackCount - 1 - n) % BG_STACK_SIZE + BG_STACK_SIZE) % BG_STACK_SIZE];
}

// The end of the bg file when the running list lies in it, else null.
static const u8 *sScriptEnd;

// A block ends at a command of length 0 and where the list reaches the end
// of its file.
static bool bgBlockEnds(const GlobalVisCommand *c) {
    if (sScriptEnd && (const u8 *)(c + 1) > sScriptEnd) return true;
    if (c->length == 0) return true;
    return sScriptEnd && (const u8 *)(c + c->length) > sScriptEnd;
}

static void bgScriptBounds(const GlobalVisCommand *list) {
    sScriptEnd = bgInBgFile(list, sizeof *list) ? bgBgFileEnd() : nullptr;
}

static bool bgScriptRoom(s32 room) { return room >= 1 && room < g_MaxNumRooms; }

// The command's argument in slot k (0 to 2), or 0 past the command.
static s32 bgArg(const GlobalVisCommand *c, s32 k) { return k < c->length ? c[k].arg : 0; }

// The portal's screen box clipped to the view; false when it projects
// nothing, the portal is not in the table, or the clip is empty.
static bool bgPortalViewBox(s32 portal, bbox2d *out) {
    if (portal < 0 || portal >= bgPortalCount()) return false;
    if (!bgGetPortalScreenBox(portal, out)) return false;
    return bgRectIntersect(out, bgViewBox()) != 0;
}

static bool bgVisDbg(void) {
    static s32 on = -1;
    if (on < 0) on = portEnvOn("QV_VISDBG");
    return on && g_GlobalTickCount % BG_VISDBG_PERIOD == 0;
}

static void bgScriptAddRoom(s32 room) {
    if (!bgScriptRoom(room) || current_visibility != 0 || !bgIsRoomOnScreen(room, &sScriptBox)) return;
    bgAddDrawnRoom(room, 0, &sScriptBox, 0);
    if (num_visible_rooms_in_cur_global_vis_packet < BG_SCRIPT_ROOMS_MAX)
        list_visible_rooms_in_cur_global_vis_packet[num_visible_rooms_in_cur_global_vis_packet++] = (u8)room;
}

// Pins and loads rooms first..last until one had to be loaded.
static void bgScriptPreload(s32 first, s32 last, u8 *preload) {
    if (!*preload) return;
    // Only rooms of the stage: a damaged range must not loop over every number.
    if (first < 1) first = 1;
    if (last > g_MaxNumRooms - 1) last = g_MaxNumRooms - 1;
    for (s32 r = first; r <= last; r++) {
        g_BgRoomInfo[r].field_35 = 1;
        if (!g_BgRoomInfo[r].model_bin_loaded) {
            bgLoadRoomModelData(r);
            *preload = 0;
            return;
        }
    }
}

// Runs one block; returns where it stopped. The file's end (when known) and
// a command of length 0 end the block there.
static GlobalVisCommand *bgRunBlock(GlobalVisCommand *c, s32 execute) {
    u8 preload = 1;
    for (;;) {
        if (bgBlockEnds(c)) return c;
        s32 a1 = bgArg(c, 1), a2 = bgArg(c, 2);
        if (execute && c->type != VISOP_END && bgVisDbg()) {
            printf("visdbg: cur=%d op=%d a1=%d a2=%d vis=%d box=%.0f,%.0f-%.0f,%.0f\n", g_BgCurrentRoom, c->type, a1,
                   a2, current_visibility, sScriptBox.x0, sScriptBox.y0, sScriptBox.x1, sScriptBox.y1);
        }
        GlobalVisCommand *next = c + c->length;
        switch (c->type) {
        case VISOP_PUSH:
            if (execute) bgStackPush(c->arg);
            break;
        case VISOP_POP:
            if (execute) bgStackPop();
            break;
        case VISOP_AND:
        case VISOP_OR:
        case VISOP_XOR:
            if (execute) {
                s32 b = bgStackPop(), a = bgStackPop();
                bgStackPush(c->type == VISOP_AND ? a & b : c->type == VISOP_OR ? a | b : a ^ b);
            }
            break;
        case VISOP_NOT:
            if (execute) bgStackPush(bgStackPop() == 0 ? 1 : 0);
            break;
        case VISOP_PUSH_IF_ROOM_IN_RANGE:
            if (execute) bgStackPush(a1 <= g_BgCurrentRoom && g_BgCurrentRoom <= a2);
            break;
        case VISOP_FORCE_VISIBLE:
            if (execute) {
                current_visibility = 0;
                sScriptBox = *bgViewBox();
            }
            break;
        case VISOP_MATCH_PORTAL_VIS:
            if (execute) current_visibility = bgPortalViewBox(a1, &sScriptBox) ? 0 : 1;
            break;
        case VISOP_ADD_VISIBLE_ROOM:
            if (execute) bgScriptAddRoom(a1);
            break;
        case VISOP_REMOVE_VIS:
            if (execute) current_visibility = 1;
            break;
        case VISOP_VISIBLE_IF_SEEN_THROUGH_PORTAL:
            if (execute) {
                bbox2d box;
                if (bgPortalViewBox(a1, &box)) {
                    if (current_visibility == 1) {
                        sScriptBox = box;
                        current_visibility = 0;
                    } else {
                        bgRectOutersect(&sScriptBox, &box);
                    }
                }
            }
            break;
        case VISOP_NOT_VISIBLE_IF_SEEN_THROUGH_PORTAL:
            if (execute && current_visibility == 0) {
                bbox2d box;
                if (!bgPortalViewBox(a1, &box) || !bgRectIntersect(&sScriptBox, &box)) current_visibility = 1;
            }
            break;
        case VISOP_DISABLE_ROOM:
            if (execute && bgScriptRoom(a1)) g_BgRoomInfo[a1].room_loaded_mask = 1;
            break;
        case VISOP_DISABLE_ROOM_RANGE:
            if (execute) {
                const s32 from = a1 < 1 ? 1 : a1, to = a2 < g_MaxNumRooms ? a2 : g_MaxNumRooms - 1;
                for (s32 r = from; r <= to; r++) g_BgRoomInfo[r].room_loaded_mask = 1;
            }
            break;
        case VISOP_PRELOAD_ROOM:
            if (execute) bgScriptPreload(a1, a1, &preload);
            break;
        case VISOP_PRELOAD_ROOM_RANGE:
            if (execute) bgScriptPreload(a1, a2, &preload);
            break;
        case VISOP_IF_STATEMENT: {
            sStopFlag = 0;
            GlobalVisCommand *at = bgRunBlock(next, execute);
            if (bgBlockEnds(at)) return at;
            next = at + at->length;
            break;
        }
        case VISOP_DONT_EXEC_COMMANDS_EVEN_ON_RETURN:
            if (execute) {
                sStopFlag = 1;
                execute = 0;
            }
            break;
        case VISOP_ENDIF_CONTINUE_EXEC:
            sStopFlag = 0;
            return next;
        case VISOP_IF_STATEMENT_PULL_FROM_STACK: {
            s32 v = bgStackPop();
            sStopFlag = 0;
            GlobalVisCommand *at = bgRunBlock(next, (v & 1) & execute);
            if (sStopFlag) execute = 0;
            next = at;
            break;
        }
        case VISOP_TOGGLE_EXEC_VS_READONLY:
            execute = !execute;
            break;
        case VISOP_ENDIF:
            return next;
        default: // VISOP_END and every unknown type end the block
            return c;
        }
        c = next;
    }
}

GlobalVisCommand *parse_global_vis_command_list(GlobalVisCommand *cmd, s32 execute) {
    if (!cmd) return (GlobalVisCommand *)(uintptr_t)execute;
    bgScriptBounds(cmd);
    sStopFlag = 0;
    return bgRunBlock(cmd, execute);
}

void bgRunGlobalVisScript(GlobalVisCommand *list) {
    current_visibility = 0;
    if (!list) return;
    bgScriptBounds(list);
    sStopFlag = 0;
    bgRunBlock(list, 1);
}
