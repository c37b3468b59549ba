// The front end's state that the save folders use: the chosen folder, stage
// and difficulty, the solo mission table, the target times and the K42
// sliders (the option values a save folder stores are playeropts.cpp's).
#include "game/menu/menu_frontend.h"


s32 selected_folder_num = 0;
s32 selected_folder_num_copy = 0;
s32 selected_difficulty = -1;
s32 selected_stage = -1;
s32 briefingpage = -1;
s32 gamemode = GAMEMODE_SOLO;
s32 g_AppendCheatSinglePlayer = 0;
s32 g_NewCheatUnlocked = 0;
s32 array_favweapon[FAVWEAPON_PLAYERS][FAVWEAPON_HANDS];
f32 slider_K42_mode_reaction = 0.0f;
f32 slider_K42_mode_health = 1.0f;
f32 slider_K42_mode_damage = 1.0f;
f32 slider_K42_mode_accuracy = 1.0f;

// Each mission has one target, at one difficulty.
s16 solo_target_time_array[SOLO_STAGE_COUNT][SOLO_TARGET_DIFFICULTIES] = {
    {0, 160, 0},   {0, 0, 125},   {300, 0, 0}, {0, 210, 0}, {0, 0, 240}, {180, 0, 0}, {0, 270, 0},
    {0, 0, 255},   {90, 0, 0},    {0, 195, 0}, {0, 0, 80},  {105, 0, 0}, {0, 100, 0}, {0, 0, 325},
    {225, 0, 0},   {0, 600, 0},   {0, 0, 570}, {135, 0, 0}, {0, 540, 0}, {0, 0, 360},
};

static_assert(sizeof(mission_folder_setup) == 28, "the front end's mission rows are 28 bytes");

// Chapter headers and missions in play order; the last row ends the table.
mission_folder_setup mission_folder_setup_entries[MISSION_FOLDER_SETUP_ROWS] = {
    {"1", 40056, 0, -1, 0, 1, -1, nullptr},
    {"i", 40057, 0, 33, 0, 0, 0, "UbriefdamZ"},
    {"ii", 40058, 0, 34, 0, 0, 1, "UbriefarkZ"},
    {"iii", 40059, 0, 35, 0, 0, 2, "UbriefrunZ"},
    {"2", 40060, 0, -1, 0, 1, -1, nullptr},
    {"i", 40061, 0, 36, 0, 0, 3, "UbrieftlvxZ"},
    {"ii", 40062, 0, 9, 0, 0, 4, "UbrieftlvbunkerZ"},
    {"3", 40063, 0, -1, 0, 1, -1, nullptr},
    {"i", 40064, 40065, 20, 0, 0, 5, "UbriefsiloZ"},
    {"4", 40066, 0, -1, 0, 1, -1, nullptr},
    {"i", 40067, 0, 26, 0, 0, 6, "UbriefdestZ"},
    {"5", 40060, 0, -1, 0, 1, -1, nullptr},
    {"i", 40061, 0, 43, 0, 0, 7, "UbrieftlvxbZ"},
    {"ii", 40062, 0, 27, 0, 0, 8, "UbrieftlvbZ"},
    {"6", 40068, 0, -1, 0, 1, -1, nullptr},
    {"i", 40069, 40070, 22, 0, 0, 9, "UbriefstatueZ"},
    {"ii", 40071, 40072, 24, 0, 0, 10, "UbriefarchZ"},
    {"iii", 40073, 0, 29, 0, 0, 11, "UbriefdolmZ"},
    {"iv", 40074, 0, 30, 0, 0, 12, "UbriefdepoZ"},
    {"v", 40075, 0, 25, 0, 0, 13, "UbrieftraZ"},
    {"7", 40076, 0, -1, 0, 1, -1, nullptr},
    {"i", 40077, 0, 37, 0, 0, 14, "UbriefjunZ"},
    {"ii", 40078, 40079, 23, 0, 0, 15, "UbriefcontrolZ"},
    {"iii", 40080, 40081, 39, 0, 0, 16, "UbriefcaveZ"},
    {"iv", 40082, 40083, 41, 0, 0, 17, "UbriefcradZ"},
    {"8", 40084, 0, -1, 0, 1, -1, nullptr},
    {"i", 40085, 40086, 28, 0, 0, 18, "UbriefaztZ"},
    {"9", 40087, 0, -1, 0, 1, -1, nullptr},
    {"i", 40088, 40089, 32, 0, 0, 19, "UbriefcrypZ"},
    {nullptr, 0, 0, -1, 0, 0, -1, nullptr},
};
