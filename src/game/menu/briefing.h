// The solo menus around a mission: the briefing (menu 10), the mission
// status page (menu 12) and the statistics page (menu 13), with the briefing
// record they read and the mission's outcome.
#pragma once

#include "console/gbi.h"
#include "console/os.h"

// One objective of a briefing: its text (0 = none) and the lowest
// difficulty it applies at.
typedef struct BriefingDataSomething {
    u16 textid;
    u16 enabled_difficulty;
} BriefingDataSomething;

#define BRIEFING_OBJECTIVES 10
#define BRIEFING_PAGES 4
// A mission's briefing file, its 16-bit fields turned native by the loader.
typedef struct BriefingData {
    u16 brief[BRIEFING_PAGES];
    BriefingDataSomething objective[BRIEFING_OBJECTIVES];
} BriefingData;

// Where the briefing record and the stage's text bank go in the front end's
// scratch buffer, and the room each has.
#define BRIEFING_RECORD_OFFSET 40960
#define BRIEFING_RECORD_BYTES 512
#define BRIEFING_BANK_OFFSET 41472
#define BRIEFING_BANK_BYTES 450048

// The loaded record; null when the chosen row has none (a chapter header).
extern BriefingData *ptrbriefingdata;

// Text ids of bank 39 the pages draw.
#define BRIEFING_TEXT_OBJ_COMPLETED 40027 // 39:91
#define BRIEFING_TEXT_OBJ_FAILED 40028    // 39:92
#define BRIEFING_TEXT_PAGE_TITLE 40029    // 39:93 + page
#define BRIEFING_TEXT_REPORT 40034        // 39:98
#define BRIEFING_TEXT_STATUS 40035        // 39:99
#define BRIEFING_TEXT_KILLED 40036        // 39:100
#define BRIEFING_TEXT_ABORTED 40037       // 39:101
#define BRIEFING_TEXT_COMPLETED 40038     // 39:102
#define BRIEFING_TEXT_FAILED 40039        // 39:103
#define BRIEFING_TEXT_STATISTICS 40040    // 39:104
#define BRIEFING_TEXT_TIME 40041          // 39:105
#define BRIEFING_TEXT_ACCURACY 40042      // 39:106
#define BRIEFING_TEXT_WEAPON 40043        // 39:107
#define BRIEFING_TEXT_SHOTS 40044         // 39:108
#define BRIEFING_TEXT_HEAD 40045          // 39:109
#define BRIEFING_TEXT_BODY 40046          // 39:110
#define BRIEFING_TEXT_LIMB 40047          // 39:111
#define BRIEFING_TEXT_OTHER 40048         // 39:112
#define BRIEFING_TEXT_KILLS 40049         // 39:113
#define BRIEFING_TEXT_BEST_TIME 40209     // 39:273
#define BRIEFING_TEXT_TARGET_TIME 40210   // 39:274
#define BRIEFING_TEXT_NEW_CHEAT 40211     // 39:275

// Loads the chosen mission's briefing record and its stage's text bank into
// the scratch buffer (nothing for a chapter header row).
void load_briefing_text_for_stage(void);
void set_briefing_page(s32 page);
// The objectives list from y, with or without each one's outcome; buffer is
// the caller's text buffer of SOLO_HEADING_BUFFER_BYTES.
Gfx *print_objectives_and_status_to_menu(Gfx *gdl, s32 y, char *buffer, s32 with_status);
// 1 when the player lived and every objective that applies at the stage's
// difficulty is complete.
s32 frontCompleteAllObjectivesAliveSuccess(void);
// The long watch name of the weapon remembered for a player's hand (0 right,
// 1 left).
const char *frontGetPlayersFavoriteWeaponInHand(s32 player, s32 hand);
// The state back to its start, for tests.
void portBriefingResetForTest(void);
