// The builder's AI list encoder and the stages' lists.
#include "testcart_ai.h"

#include "testcart_duel.h"

#include <stdio.h>
#include <string.h>

// Turns AI commands into the byte lists that the test stages' guards and background scripts are
// given. A command becomes its opcode byte followed by its arguments, highest byte first, in the
// widths that the opcode's entry lays down. tcAiEncode does the writing; tcAiEncodeNamed sits in
// front of it, looks commands up by name and insists on the right number of arguments. The
// functions at the end return the finished lists, stage 33's written with opcode numbers and the
// others with names. The opcode is the index into both tables, so the two must keep the same
// order.
const char *const kTcAiArgWidths[TC_AI_OPCODES] = {
    "1", "1", "1", "", "", "12", "2", "", // 0
    "", "", "22211", "1", "", "", "1", "1", // 8
    "1", "1", "1", "1", "221", "221", "221", "221", // 16
    "111", "111", "1", "211", "2", "", "2", "2", // 24
    "1", "", "", "1", "21", "", "", "1", // 32
    "1", "1", "1", "1", "11", "11", "11", "1", // 40
    "11", "11", "1", "", "11", "11", "1", "1", // 48
    "1", "1", "1", "1", "1", "1", "1", "1", // 56
    "11", "1", "1", "1", "21", "1", "1", "11", // 64
    "11", "11", "11", "21", "21", "1221", "1221", "211", // 72
    "211", "21", "221", "221", "121", "21", "11", "11", // 80
    "111", "11", "11", "11", "11", "11", "1", "1", // 88
    "1", "1", "1", "1", "11", "12", "1", "1", // 96
    "111", "11", "11", "11", "111", "11", "11", "11", // 104
    "11", "11", "21", "21", "21", "21", "11", "11", // 112
    "11", "11", "11", "11", "111", "111", "11", "11", // 120
    "11", "1", "1", "1", "11", "1", "1", "1", // 128
    "1", "11", "1", "2", "1", "1", "1", "2", // 136
    "2", "1", "1", "1", "1", "1", "11", "11", // 144
    "11", "111", "4", "4", "41", "4", "4", "41", // 152
    "14", "14", "141", "14", "14", "141", "14", "14", // 160
    "141", "1", "11", "2", "12", "s", "", "", // 168
    "", "", "1", "31", "31", "", "", "2", // 176
    "", "", "1", "21", "21", "112241", "111241", "2141", // 184
    "241", "121", "2", "2", "21", "112", "122", "122", // 192
    "122", "1", "121", "1", "22", "22", "1", "1", // 200
    "111", "1", "", "", "2", "122", "21", "1", // 208
    "", "121", "", "", "1", "", "", "1", // 216
    "11", "11", "111", "1", "1", "11", "121", "1", // 224
    "1", "", "", "1", "", "", "222222", "", // 232
    "1", "1", "11", "1", "111", "1", "", "11", // 240
    "11", "", "", "", "1", // 248
};

// The spelling counts, case included: AI_IfNumberOfActivePlayersLessThan has a small f where
// AI_IFJarnIsDead has a capital. Inserting or dropping a name renumbers those after it, and a
// named list would then encode a different command without any error wherever the argument counts
// happen to agree.
const char *const kTcAiNames[TC_AI_OPCODES] = {
    "AI_GotoNext", "AI_GotoFirst", "AI_Label", "AI_Yield",
    "AI_EndList", "AI_SetChrAiList", "AI_SetReturnAiList", "AI_Return",
    "AI_Stop", "AI_Kneel", "AI_PlayAnimation", "AI_IFPlayingAnimation",
    "AI_PointAtJarn", "AI_LookSurprised", "AI_TRYSidestepping", "AI_TRYSideHopping",
    "AI_TRYSideRunning", "AI_TRYFiringWalk", "AI_TRYFiringRun", "AI_TRYFiringRoll",
    "AI_TRYFireOrAimAtTarget", "AI_TRYFireOrAimAtTargetKneel", "AI_TRYFireOrAimAtTargetUpdate", "AI_TRYFacingTarget",
    "AI_HitChrWithItem", "AI_ChrHitChr", "AI_TRYThrowingGrenade", "AI_TRYDroppingItem",
    "AI_RunToPad", "AI_RunToPadPreset", "AI_WalkToPad", "AI_SprintToPad",
    "AI_StartPatrol", "AI_Surrender", "AI_RemoveMe", "AI_ChrRemoveInstant",
    "AI_TRYTriggeringAlarmAtPad", "AI_AlarmOn", "AI_AlarmOff", "AI_TRYRunFromJarn",
    "AI_TRYRunToJarn", "AI_TRYWalkToJarn", "AI_TRYSprintToJarn", "AI_TRYFindCover",
    "AI_TRYRunToChr", "AI_TRYWalkToChr", "AI_TRYSprintToChr", "AI_IFImOnPatrolOrStopped",
    "AI_IFChrDyingOrDead", "AI_IFChrDoesNotExist", "AI_IFISeeJarn", "AI_SetNewRandom",
    "AI_IFRandomLessThan", "AI_IFRandomGreaterThan", "AI_IFICanHearAlarm", "AI_IFAlarmIsOn",
    "AI_IFGasIsLeaking", "AI_IFIHeardJarn", "AI_IFISeeSomeoneShot", "AI_IFISeeSomeoneDie",
    "AI_IFICouldSeeJarn", "AI_IFICouldSeeJarnsStan", "AI_IFIWasShotRecently", "AI_IFIHeardJarnRecently",
    "AI_IFImInRoomWithChr", "AI_IFIveNotBeenSeen", "AI_IFImOnScreen", "AI_IFMyRoomIsOnScreen",
    "AI_IFRoomWithPadIsOnScreen", "AI_IFImTargetedByJarn", "AI_IFJarnMissedMe", "AI_IFMyAngleToJarnLessThan",
    "AI_IFMyAngleToJarnGreaterThan", "AI_IFMyAngleFromJarnLessThan", "AI_IFMyAngleFromJarnGreaterThan", "AI_IFMyDistanceToJarnLessThanDecimeter",
    "AI_IFMyDistanceToJarnGreaterThanDecimeter", "AI_IFChrDistanceToPadLessThanDecimeter", "AI_IFChrDistanceToPadGreaterThanDecimeter", "AI_IFMyDistanceToChrLessThanDecimeter",
    "AI_IFMyDistanceToChrGreaterThanDecimeter", "AI_TRYSettingMyPresetToChrWithinDistanceDecimeter", "AI_IFJarnDistanceToPadLessThanDecimeter", "AI_IFJarnDistanceToPadGreaterThanDecimeter",
    "AI_IFChrInRoomWithPad", "AI_IFJarnInRoomWithPad", "AI_IFJarnCollectedObject", "AI_IFKeyDropped",
    "AI_IFItemIsAttachedToObject", "AI_IFJarnHasItemEquipped", "AI_IFObjectExists", "AI_IFObjectNotDestroyed",
    "AI_IFObjectWasActivated", "AI_IFJarnUsedGadgetOnObject", "AI_ActivateObject", "AI_DestroyObject",
    "AI_DropObject", "AI_ChrDropAllConcealedItems", "AI_ChrDropAllHeldItems", "AI_JarnCollectObject",
    "AI_ChrEquipObject", "AI_MoveObject", "AI_DoorOpen", "AI_DoorClose",
    "AI_IFDoorStateEqual", "AI_IFDoorHasBeenOpenedBefore", "AI_DoorSetLock", "AI_DoorUnsetLock",
    "AI_IFDoorLockEqual", "AI_IFObjectiveNumComplete", "AI_TRYUnknown6e", "AI_TRYUnknown6f",
    "AI_IFGameDifficultyLessThan", "AI_IFGameDifficultyGreaterThan", "AI_IFMissionTimeLessThan", "AI_IFMissionTimeGreaterThan",
    "AI_IFSystemPowerTimeLessThan", "AI_IFSystemPowerTimeGreaterThan", "AI_IFLevelIdLessThan", "AI_IFLevelIdGreaterThan",
    "AI_IFMyNumArghsLessThan", "AI_IFMyNumArghsGreaterThan", "AI_IFMyNumCloseArghsLessThan", "AI_IFMyNumCloseArghsGreaterThan",
    "AI_IFChrHealthLessThan", "AI_IFChrHealthGreaterThan", "AI_IFChrWasDamagedSinceLastCheck", "AI_IFJarnHealthLessThan",
    "AI_IFJarnHealthGreaterThan", "AI_SetMyMorale", "AI_AddToMyMorale", "AI_SubtractFromMyMorale",
    "AI_IFMyMoraleLessThan", "AI_IFMyMoraleLessThanRandom", "AI_SetMyAlertness", "AI_AddToMyAlertness",
    "AI_SubtractFromMyAlertness", "AI_IFMyAlertnessLessThan", "AI_IFMyAlertnessLessThanRandom", "AI_SetMyHearingScale",
    "AI_SetMyVisionRange", "AI_SetMyGrenadeProbability", "AI_SetMyChrNum", "AI_SetMyHealthTotal",
    "AI_SetMyArmour", "AI_SetMySpeedRating", "AI_SetMyArghRating", "AI_SetMyAccuracyRating",
    "AI_SetMyFlags2", "AI_UnsetMyFlags2", "AI_IFMyFlags2Has", "AI_SetChrBitfield",
    "AI_UnsetChrBitfield", "AI_IFChrBitfieldHas", "AI_SetObjectiveBitfield", "AI_UnsetObjectiveBitfield",
    "AI_IFObjectiveBitfieldHas", "AI_SetMychrflags", "AI_UnsetMychrflags", "AI_IFMychrflagsHas",
    "AI_SetChrchrflags", "AI_UnsetChrchrflags", "AI_IFChrchrflagsHas", "AI_SetObjectFlags",
    "AI_UnsetObjectFlags", "AI_IFObjectFlagsHas", "AI_SetObjectFlags2", "AI_UnsetObjectFlags2",
    "AI_IFObjectFlags2Has", "AI_SetMyChrPreset", "AI_SetChrChrPreset", "AI_SetMyPadPreset",
    "AI_SetChrPadPreset", "AI_PRINT", "AI_MyTimerStart", "AI_MyTimerReset",
    "AI_MyTimerPause", "AI_MyTimerResume", "AI_IFMyTimerIsNotRunning", "AI_IFMyTimerLessThanTicks",
    "AI_IFMyTimerGreaterThanTicks", "AI_HudCountdownShow", "AI_HudCountdownHide", "AI_HudCountdownSet",
    "AI_HudCountdownStop", "AI_HudCountdownStart", "AI_IFHudCountdownIsNotRunning", "AI_IFHudCountdownLessThan",
    "AI_IFHudCountdownGreaterThan", "AI_TRYSpawningChrAtPad", "AI_TRYSpawningChrNextToChr", "AI_TRYGiveMeItem",
    "AI_TRYGiveMeHat", "AI_TRYCloningChr", "AI_TextPrintBottom", "AI_TextPrintTop",
    "AI_SfxPlay", "AI_SfxEmitFromObject", "AI_SfxEmitFromPad", "AI_SfxSetChannelVolume",
    "AI_SfxFadeChannelVolume", "AI_SfxStopChannel", "AI_IFSfxChannelVolumeLessThan", "AI_VehicleStartPath",
    "AI_VehicleSpeed", "AI_AircraftRotorSpeed", "AI_IFCameraIsInIntro", "AI_IFCameraIsInJarnSwirl",
    "AI_TvChangeScreenBank", "AI_IFJarnInTank", "AI_EndLevel", "AI_CameraReturnToJarn",
    "AI_CameraLookAtJarnFromPad", "AI_CameraSwitch", "AI_IFJarnYPosLessThan", "AI_JarnDisableControl",
    "AI_JarnEnableControl", "AI_TRYTeleportingChrToPad", "AI_ScreenFadeToBlack", "AI_ScreenFadeFromBlack",
    "AI_IFScreenFadeCompleted", "AI_HideAllChrs", "AI_ShowAllChrs", "AI_DoorOpenInstant",
    "AI_ChrRemoveItemInHand", "AI_IfNumberOfActivePlayersLessThan", "AI_IFJarnItemTotalAmmoLessThan", "AI_JarnEquipItem",
    "AI_JarnEquipItemCinema", "AI_JarnSetLockedVelocity", "AI_IFObjectInRoomWithPad", "AI_IFImFiringAndLockedForward",
    "AI_IFImFiring", "AI_SwitchSky", "AI_TriggerFadeAndExitLevelOnButtonPress", "AI_IFJarnIsDead",
    "AI_JarnDisableDamageAndPickups", "AI_JarnHideWeapons", "AI_CameraOrbitPad", "AI_CreditsRoll",
    "AI_IFCreditsHasCompleted", "AI_IFObjectiveAllCompleted", "AI_IFFolderActorIsEqual", "AI_IFJarnDamageAndPickupsDisabled",
    "AI_MusicPlaySlot", "AI_MusicStopSlot", "AI_TriggerExplosionsAroundJarn", "AI_IFKilledCiviliansGreaterThan",
    "AI_IFChrWasShotSinceLastCheck", "AI_JarnKilledInAction", "AI_RaiseArms", "AI_GasLeakAndFadeFog",
    "AI_ObjectRocketLaunch",
};

// Walks the names from opcode 0 and returns the index of the exact match, or -1 when there is
// none. Callers must test for -1 before they narrow the result to a byte, where it would become
// 255.
int tcAiOpcode(const char *name) {
    for (int op = 0; op < TC_AI_OPCODES; op++)
        if (strcmp(kTcAiNames[op], name) == 0) return op;
    return -1;
}

// Checks nothing. Missing arguments become filler bytes, surplus ones are dropped because the loop
// follows the widths, and bits above an argument's width are cut off. tcDamAiLists relies on the
// filler for its list of every opcode; tcAiEncodeNamed rules out missing and surplus arguments by
// counting them beforehand.
TcAiList tcAiEncode(int32_t id, const std::vector<TcAiCmd> &cmds) {
    TcAiList list;
    list.id = id;
    for (const TcAiCmd &c : cmds) {
        // Taken before the opcode is pushed, so the offset is that of the command's first byte. In
        // guard A's list AI_StartPatrol fills bytes 0 and 1, which puts the mark "loop" at 2 and
        // the mark "seen" at 9. Marks serve only to find a command again; nothing of them goes
        // into the bytes.
        const uint32_t start = (uint32_t)list.bytes.size();
        list.starts.push_back(start);
        if (c.mark) list.at[c.mark] = start;
        list.bytes.push_back(c.op);
        // A byte can hold 253 to 255, past the last entry of the table. Such an opcode is written
        // alone, without reading beyond the array.
        const char *widths = c.op < TC_AI_OPCODES ? kTcAiArgWidths[c.op] : "";
        if (widths[0] == 's') {
            const char *text = c.text ? c.text : "";
            // The + 1 copies the terminating zero as well, so a null text still leaves one zero
            // byte after the opcode. Numeric arguments given to a text command are not written.
            list.bytes.insert(list.bytes.end(), text, text + strlen(text) + 1);
            continue;
        }
        // Counts filler bytes over the whole command, not per argument, and starts again with the
        // next command. AI_PlayAnimation without arguments has the widths 22211 and becomes 0A 02
        // 09 02 09 02 09 02 09.
        int filler = 0;
        for (size_t k = 0; widths[k]; k++) {
            const int n = widths[k] - '0';
            if (k < c.args.size()) {
                // For a three-byte argument of 300, b runs 2, 1, 0 and the bytes are 00 01 2C.
                for (int b = n - 1; b >= 0; b--) list.bytes.push_back((uint8_t)(c.args[k] >> (8 * b)));
            } else {
                // The filler 0x02 has the same value as OP_LABEL, so a list can only be walked
                // command by command with the widths; a scan byte by byte would take filler for
                // labels.
                for (int b = 0; b < n; b++) list.bytes.push_back(filler++ % 2 ? 0x09 : 0x02);
            }
        }
    }
    return list;
}

// Counts the digits and does not add them up: 22211 is five arguments, though they fill eight
// bytes. A text command counts as 0 because its string travels in the text field, not in args. An
// opcode outside the table gives -1.
int tcAiArgCount(int op) {
    if (op < 0 || op >= TC_AI_OPCODES) return -1;
    const char *widths = kTcAiArgWidths[op];
    return widths[0] == 's' ? 0 : (int)strlen(widths);
}

// All or nothing: the commands are collected in lowered first, and out is written only once they
// have all passed. At the first mistake out stays as the caller left it and error names the
// command; on success error is left alone. The size of a value is not checked, so one too large
// for its width is cut by tcAiEncode.
bool tcAiEncodeNamed(int32_t id, const std::vector<TcAiNamed> &cmds, TcAiList *out, std::string *error) {
    std::vector<TcAiCmd> lowered;
    for (const TcAiNamed &c : cmds) {
        const int op = tcAiOpcode(c.name);
        if (op < 0) {
            *error = std::string("no command named ") + c.name;
            return false;
        }
        // The exact count keeps filler out of named lists. Without it a forgotten label in
        // AI_IFJarnInRoomWithPad would be encoded as 2, a valid label number.
        if ((int)c.args.size() != tcAiArgCount(op)) {
            *error = std::string(c.name) + " takes " + std::to_string(tcAiArgCount(op)) + " arguments, given " +
                     std::to_string(c.args.size());
            return false;
        }
        // The cast loses nothing, since op is an index into a table of 253 entries.
        lowered.push_back({(uint8_t)op, c.args, c.text, c.mark});
    }
    *out = tcAiEncode(id, lowered);
    return true;
}

// These must equal the commands' positions in the two tables, and nothing here checks that they
// do. OP_PRINT, for example, is the sixth entry of the widths row that begins at 168, so 173, the
// entry with s.
enum { OP_GOTONEXT = 0, OP_GOTOFIRST = 1, OP_LABEL = 2, OP_YIELD = 3, OP_ENDLIST = 4, OP_STARTPATROL = 32,
       OP_IFISEEJARN = 50, OP_IFJARNINROOMWITHPAD = 85, OP_PRINT = 173 };

// In these lists the last argument of a test is the label to go on from when it holds; otherwise
// the next command runs, which is the jump back to the top of the loop. Guard A's list returns to
// its loop after printing, so the message comes again in each pass that sees the player. The
// background list prints once and then runs into its end command.
std::vector<TcAiList> tcDamAiLists(void) {
    std::vector<TcAiList> lists;
    // Guard A: onto patrol path 0, then each update a look for the player.
    lists.push_back(tcAiEncode(TC_DAM_AILIST_GUARD_A, {{OP_STARTPATROL, {0}},
                                                       {OP_LABEL, {1}, nullptr, "loop"},
                                                       {OP_YIELD, {}},
                                                       {OP_IFISEEJARN, {2}},
                                                       {OP_GOTOFIRST, {1}},
                                                       {OP_LABEL, {2}, nullptr, "seen"},
                                                       {OP_PRINT, {}, "guard A sees the player\n"},
                                                       {OP_GOTOFIRST, {1}},
                                                       {OP_ENDLIST, {}}}));
    // A loop that does nothing but yield. The end command still closes the list, although the jump
    // before it keeps the loop from getting there.
    lists.push_back(tcAiEncode(TC_DAM_AILIST_IDLE,
                               {{OP_LABEL, {0}}, {OP_YIELD, {}}, {OP_GOTOFIRST, {0}}, {OP_ENDLIST, {}}}));
    // The background list: waits for the player in room 3 (pad 15's room).
    lists.push_back(tcAiEncode(TC_DAM_AILIST_BACKGROUND, {{OP_LABEL, {0}},
                                                          {OP_YIELD, {}},
                                                          {OP_IFJARNINROOMWITHPAD, {15, 1}},
                                                          {OP_GOTOFIRST, {0}},
                                                          {OP_LABEL, {1}},
                                                          {OP_PRINT, {}, "the player is in room 3\n"},
                                                          {OP_ENDLIST, {}}}));
    // Every opcode once: the labels and jumps first, the rest in order with
    // filler arguments, the end command last.
    std::vector<TcAiCmd> every = {
        {OP_YIELD, {}},
        {OP_LABEL, {TC_DAM_AI_LABEL_BEHIND}, nullptr, "label_behind"},
        {OP_GOTONEXT, {TC_DAM_AI_LABEL_TWICE}, nullptr, "jump_twice"},
        {OP_LABEL, {TC_DAM_AI_LABEL_TWICE}, nullptr, "label_twice_1"},
    };
    // Of the 253 opcodes, the five skipped here are placed by hand around the loop. That leaves
    // 248, and with four commands before and four after them the list has 256. An opcode added to
    // the tables joins the list by itself.
    for (int op = 0; op < TC_AI_OPCODES; op++) {
        if (op == OP_GOTONEXT || op == OP_LABEL || op == OP_YIELD || op == OP_ENDLIST || op == OP_GOTOFIRST) continue;
        // The text command needs a case of its own: pushed like the others it would have a null
        // text and be encoded as an empty string.
        if (op == OP_PRINT) {
            every.push_back({OP_PRINT, {}, "wait\n", "print"});
            continue;
        }
        // The empty argument list is deliberate, as it makes tcAiEncode write filler for the full
        // width of the arguments.
        every.push_back({(uint8_t)op, {}});
    }
    // The second label with this number. The mark "jump_twice" stands before both, with
    // "label_twice_1" directly after it and this one more than two hundred commands further on, so
    // the two possible targets are easy to tell apart by their offsets.
    every.push_back({OP_LABEL, {TC_DAM_AI_LABEL_TWICE}, nullptr, "label_twice_2"});
    // This jump and the next name the same label, "label_behind", the second command of the list.
    // They differ only in the opcode, so the list holds both kinds of jump to a target that lies
    // before them.
    every.push_back({OP_GOTONEXT, {TC_DAM_AI_LABEL_BEHIND}, nullptr, "jump_back"});
    every.push_back({OP_GOTOFIRST, {TC_DAM_AI_LABEL_BEHIND}, nullptr, "jump_first"});
    every.push_back({OP_ENDLIST, {}, nullptr, "end"});
    lists.push_back(tcAiEncode(TC_DAM_AILIST_EVERY, every));
    return lists;
}

// A list of named commands; a mistake in one is the builder's own and leaves
// the list empty, which the cartridge tests report.
static TcAiList tcAiNamedList(int32_t id, const std::vector<TcAiNamed> &cmds) {
    TcAiList list;
    std::string error;
    if (!tcAiEncodeNamed(id, cmds, &list, &error)) {
        // A mistake does not stop the build: the caller still gets an entry for this id, and the
        // other lists of the stage are encoded as usual.
        fprintf(stderr, "testcart: AI list %d: %s\n", id, error.c_str());
        list = TcAiList{};
        // The reset above clears the id too, so it is set again to let the empty list be found by
        // its number.
        list.id = id;
    }
    return list;
}

// Two lists for the guards and three for the background. Label numbers count within a list, which
// is why several begin at 0 again; inside each list here a number is used once, so a jump has a
// single possible target. The marks give the places that can be looked up by name afterwards.
std::vector<TcAiList> tcAiRunLists(void) {
    // Brings a signed rating into the single byte the command takes: -10, for instance, would
    // become 246, or F6. The first cast narrows to eight bits with a sign, the second keeps the
    // widening to 32 bits from filling the upper bytes with ones.
    const uint32_t accuracy = (uint8_t)(int8_t)TC_AIRUN_ACCURACY;
    std::vector<TcAiList> lists;
    // Waits at label 1 until the player could be seen, prints, and then tries to fire. The fire
    // command's own label, 3, is the very next command, so the list goes on at the same place
    // whether or not the attempt succeeds. It then yields until the guard is on patrol or stopped
    // before it returns to label 1, which gives one "fire" line per attempt and not one per
    // update.
    lists.push_back(tcAiNamedList(TC_AIRUN_LIST_A, {{"AI_SetMyAccuracyRating", {accuracy}},
                                                    {"AI_Label", {1}, nullptr, "wait"},
                                                    {"AI_Yield", {}},
                                                    {"AI_IFICouldSeeJarn", {2}},
                                                    {"AI_GotoFirst", {1}},
                                                    {"AI_Label", {2}},
                                                    {"AI_PRINT", {}, "fire\n", "print"},
                                                    {"AI_TRYFireOrAimAtTarget", {0x1, 0, 3}, nullptr, "fire"},
                                                    {"AI_Label", {3}},
                                                    {"AI_Yield", {}},
                                                    {"AI_IFImOnPatrolOrStopped", {4}},
                                                    {"AI_GotoFirst", {3}},
                                                    {"AI_Label", {4}},
                                                    {"AI_GotoFirst", {1}},
                                                    {"AI_EndList", {}}}));
    // Sets the rating first and then hands over to list 2, the last thing this list does. The list
    // number takes two bytes, so the mark "watch" stands at offset 2, after the two bytes of the
    // rating command.
    lists.push_back(tcAiNamedList(TC_AIRUN_LIST_B, {{"AI_SetMyAccuracyRating", {accuracy}},
                                                    {"AI_SetChrAiList", {253, 2}, nullptr, "watch"},
                                                    {"AI_EndList", {}}}));
    // The yield comes after the print and inside the loop, so each pass prints one line and then
    // gives way.
    lists.push_back(tcAiNamedList(TC_AIRUN_LIST_BG_PRINT, {{"AI_Label", {0}},
                                                           {"AI_PRINT", {}, "bg\n", "print"},
                                                           {"AI_Yield", {}},
                                                           {"AI_GotoFirst", {0}},
                                                           {"AI_EndList", {}}}));
    // The loop has no yield: the label fills bytes 0 and 1, and the jump at byte 2 leads straight
    // back to it. Adding a yield would make it an ordinary idle loop like the one in tcDamAiLists.
    lists.push_back(tcAiNamedList(TC_AIRUN_LIST_BG_SPIN, {{"AI_Label", {0}, nullptr, "label"},
                                                          {"AI_GotoFirst", {0}, nullptr, "jump"},
                                                          {"AI_EndList", {}}}));
    // Two waits, one after the other. The first loop, at label 0, yields until the player has the
    // item equipped; label 1 then turns damage and pickups off and starts the timer. The second
    // loop, at label 2, yields until the timer passes the tick count, and label 3 switches to list
    // 15 under the mark "end". The timer must be started between the loops, so that the time spent
    // waiting for the item is not part of the count.
    lists.push_back(tcAiNamedList(TC_AIRUN_LIST_BG_END, {{"AI_Label", {0}},
                                                         {"AI_Yield", {}},
                                                         {"AI_IFJarnHasItemEquipped", {TC_AIRUN_ITEM_K, 1}},
                                                         {"AI_GotoFirst", {0}},
                                                         {"AI_Label", {1}},
                                                         {"AI_JarnDisableDamageAndPickups", {}, nullptr, "invincible"},
                                                         {"AI_MyTimerStart", {}},
                                                         {"AI_Label", {2}},
                                                         {"AI_Yield", {}},
                                                         {"AI_IFMyTimerGreaterThanTicks", {TC_AIRUN_END_TICKS, 3}},
                                                         {"AI_GotoFirst", {2}},
                                                         {"AI_Label", {3}},
                                                         {"AI_SetChrAiList", {253, 15}, nullptr, "end"},
                                                         {"AI_EndList", {}}}));
    return lists;
}

std::vector<TcAiList> tcCombatLists(void) {
    // Health comes before the switch to list 1, because the switch is the last command ahead of
    // the end. The health total is a two-byte argument, so values up to 65535 keep all their bits.
    return {tcAiNamedList(TC_COMBAT_LIST_C, {{"AI_SetMyHealthTotal", {TC_COMBAT_HEALTH_C}},
                                             {"AI_SetChrAiList", {253, 1}, nullptr, "idle"},
                                             {"AI_EndList", {}}})};
}

std::vector<TcAiList> tcDisarmLists(void) {
    // Two timed waits of the same shape, labels 1 and 2 before the pistol is taken and labels 3
    // and 4 before the stage ends, each with its own timer start. The text is printed directly
    // before the removal, with no yield between them. Tick counts take three bytes and the label
    // one: 300 ticks and label 2 would be written as B4 00 01 2C 02.
    return {tcAiNamedList(TC_DISARM_LIST_E, {{"AI_MyTimerStart", {}},
                                             {"AI_Label", {1}},
                                             {"AI_Yield", {}},
                                             {"AI_IFMyTimerGreaterThanTicks", {TC_DISARM_DROP_TICKS, 2}},
                                             {"AI_GotoFirst", {1}},
                                             {"AI_Label", {2}},
                                             {"AI_PRINT", {}, "disarm\n"},
                                             {"AI_ChrRemoveItemInHand", {253, 0}, nullptr, "disarm"},
                                             {"AI_MyTimerStart", {}},
                                             {"AI_Label", {3}},
                                             {"AI_Yield", {}},
                                             {"AI_IFMyTimerGreaterThanTicks", {TC_DISARM_END_TICKS, 4}},
                                             {"AI_GotoFirst", {3}},
                                             {"AI_Label", {4}},
                                             {"AI_SetChrAiList", {253, 15}, nullptr, "end"},
                                             {"AI_EndList", {}}})};
}
