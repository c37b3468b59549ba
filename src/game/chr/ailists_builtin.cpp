// The built-in AI lists: the shared reactions of guards (watching, reacting
// to the player, chasing, raising the alarm, fighting), idle animations and a
// few utility lists. Stage lists reach them by id 0 to 17; several end by
// returning to the chr's return list.
//
// The bytes are the setup files' own form (arguments big-endian) and stay
// constant: a chr keeps its place in a list, never a copy of it. Label ids
// repeat on purpose: a jump finds the next label with its id, so one id chains
// a run of blocks that each skip to the next.
#include "game/chr/ailist.h"

#define AI_U16(v) (u8)((v) >> 8 & 0xff), (u8)((v)&0xff)
#define AI_U24(v) (u8)((v) >> 16 & 0xff), (u8)((v) >> 8 & 0xff), (u8)((v)&0xff)
#define AI_U32(v) (u8)((u32)(v) >> 24 & 0xff), (u8)((v) >> 16 & 0xff), (u8)((v) >> 8 & 0xff), (u8)((v)&0xff)

// Aims at the player without firing, then idles.
static const u8 kAiList0[] = {
    AI_TRYFireOrAimAtTarget, AI_U16(0x21), AI_U16(0), 1,
    AI_Label, 1,
    AI_Yield,
    AI_GotoFirst, 1,
    AI_EndList,
};
static_assert(sizeof(kAiList0) == 12, "list 0");

// Idles: yields on every update and does nothing else.
static const u8 kAiList1[] = {
    AI_Label, 17,
    AI_Yield,
    AI_GotoFirst, 17,
    AI_EndList,
};
static_assert(sizeof(kAiList1) == 6, "list 1");

// The standard watch loop: reacts to sight, shots, sounds and near misses while standing or patrolling,
// else now and then plays an idle animation.
static const u8 kAiList2[] = {
    AI_Label, 1,
    AI_Yield,
    AI_IFChrDyingOrDead, 253, 17,
    AI_IFImOnPatrolOrStopped, 6,
    AI_GotoFirst, 1,
    AI_Label, 6,
    AI_IFISeeJarn, 7,
    AI_IFIWasShotRecently, 13,
    AI_IFIHeardJarnRecently, 14,
    AI_IFJarnMissedMe, 16,
    AI_IFISeeSomeoneShot, 13,
    AI_IFISeeSomeoneDie, 13,
    AI_IFPlayingAnimation, 3,
    AI_SetNewRandom,
    AI_IFRandomGreaterThan, 1, 3,
    AI_SetReturnAiList, AI_U16(2),
    AI_SetChrAiList, 253, AI_U16(3),
    AI_Label, 3,
    AI_GotoFirst, 1,
    AI_Label, 16,
    AI_SetNewRandom,
    AI_IFRandomGreaterThan, 127, 7,
    AI_SetReturnAiList, AI_U16(2),
    AI_SetChrAiList, 253, AI_U16(10),
    AI_Label, 7,
    AI_SetReturnAiList, AI_U16(2),
    AI_SetChrAiList, 253, AI_U16(6),
    AI_Label, 13,
    AI_SetReturnAiList, AI_U16(2),
    AI_SetChrAiList, 253, AI_U16(8),
    AI_Label, 14,
    AI_SetReturnAiList, AI_U16(2),
    AI_SetChrAiList, 253, AI_U16(11),
    AI_Label, 17,
    AI_SetChrAiList, 253, AI_U16(1),
    AI_EndList,
};
static_assert(sizeof(kAiList2) == 88, "list 2");

// One idle animation picked by one random byte, then back to the return list.
static const u8 kAiList3[] = {
    AI_SetNewRandom,
    AI_IFRandomGreaterThan, 50, 3,
    AI_PlayAnimation, AI_U16(154), AI_U16(0), AI_U16(193), 24, 16,
    AI_GotoNext, 2,
    AI_Label, 3,
    AI_IFRandomGreaterThan, 100, 3,
    AI_PlayAnimation, AI_U16(155), AI_U16(0), AI_U16(294), 24, 16,
    AI_GotoNext, 2,
    AI_Label, 3,
    AI_IFRandomGreaterThan, 150, 3,
    AI_PlayAnimation, AI_U16(156), AI_U16(0), AI_U16(183), 24, 16,
    AI_GotoNext, 2,
    AI_Label, 3,
    AI_IFRandomGreaterThan, 200, 3,
    AI_PlayAnimation, AI_U16(157), AI_U16(0), AI_U16(123), 24, 16,
    AI_GotoNext, 2,
    AI_Label, 3,
    AI_IFRandomGreaterThan, 250, 3,
    AI_PlayAnimation, AI_U16(158), AI_U16(0), AI_U16(56), 24, 16,
    AI_GotoNext, 2,
    AI_Label, 3,
    AI_PlayAnimation, AI_U16(159), AI_U16(0), AI_U16(137), 24, 16,
    AI_GotoNext, 2,
    AI_Label, 2,
    AI_Return,
    AI_EndList,
};
static_assert(sizeof(kAiList3) == 96, "list 3");

// A second set of idle animations, then back to the return list.
static const u8 kAiList4[] = {
    AI_SetNewRandom,
    AI_IFRandomGreaterThan, 60, 3,
    AI_PlayAnimation, AI_U16(172), AI_U16(0), AI_U16(69), 0, 16,
    AI_GotoNext, 2,
    AI_Label, 3,
    AI_IFRandomGreaterThan, 120, 3,
    AI_PlayAnimation, AI_U16(173), AI_U16(0), AI_U16(74), 0, 16,
    AI_GotoNext, 2,
    AI_Label, 3,
    AI_IFRandomGreaterThan, 180, 3,
    AI_PlayAnimation, AI_U16(174), AI_U16(0), AI_U16(79), 0, 16,
    AI_GotoNext, 2,
    AI_Label, 3,
    AI_PlayAnimation, AI_U16(175), AI_U16(0), AI_U16(89), 0, 16,
    AI_GotoNext, 2,
    AI_Label, 2,
    AI_Return,
    AI_EndList,
};
static_assert(sizeof(kAiList4) == 64, "list 4");

// A shorter watch loop: no dying test, no hearing, no idle animations.
static const u8 kAiList5[] = {
    AI_Label, 1,
    AI_Yield,
    AI_IFImOnPatrolOrStopped, 6,
    AI_GotoFirst, 1,
    AI_Label, 6,
    AI_IFISeeJarn, 7,
    AI_IFIWasShotRecently, 13,
    AI_IFJarnMissedMe, 16,
    AI_IFISeeSomeoneShot, 13,
    AI_IFISeeSomeoneDie, 13,
    AI_GotoFirst, 1,
    AI_Label, 16,
    AI_SetNewRandom,
    AI_IFRandomGreaterThan, 127, 7,
    AI_SetReturnAiList, AI_U16(2),
    AI_SetChrAiList, 253, AI_U16(10),
    AI_Label, 7,
    AI_SetReturnAiList, AI_U16(2),
    AI_SetChrAiList, 253, AI_U16(6),
    AI_Label, 13,
    AI_SetReturnAiList, AI_U16(2),
    AI_SetChrAiList, 253, AI_U16(8),
    AI_EndList,
};
static_assert(sizeof(kAiList5) == 53, "list 5");

// The reaction to the player: a first point at the player, later one combat move tried in order until one
// starts.
static const u8 kAiList6[] = {
    AI_IFMyFlags2Has, 1, 3,
    AI_SetNewRandom,
    AI_IFRandomGreaterThan, 32, 3,
    AI_PointAtJarn,
    AI_SetMyFlags2, 1,
    AI_Return,
    AI_Label, 3,
    AI_SetMyFlags2, 1,
    AI_TRYThrowingGrenade, 2,
    AI_Label, 3,
    AI_SetNewRandom,
    AI_IFRandomGreaterThan, 10, 3,
    AI_TRYFiringRoll, 2,
    AI_Label, 3,
    AI_SetNewRandom,
    AI_IFRandomGreaterThan, 10, 3,
    AI_TRYSideHopping, 2,
    AI_Label, 3,
    AI_SetNewRandom,
    AI_IFRandomGreaterThan, 25, 3,
    AI_TRYSidestepping, 2,
    AI_Label, 3,
    AI_SetNewRandom,
    AI_IFRandomGreaterThan, 50, 3,
    AI_TRYSideRunning, 2,
    AI_Label, 3,
    AI_SetNewRandom,
    AI_IFRandomGreaterThan, 64, 3,
    AI_TRYFiringWalk, 2,
    AI_Label, 3,
    AI_IFRandomGreaterThan, 127, 3,
    AI_TRYFiringRun, 2,
    AI_Label, 3,
    AI_SetNewRandom,
    AI_IFRandomGreaterThan, 127, 11,
    AI_TRYFireOrAimAtTarget, AI_U16(0x1), AI_U16(0), 2,
    AI_Label, 11,
    AI_TRYFireOrAimAtTargetKneel, AI_U16(0x1), AI_U16(0), 2,
    AI_Label, 2,
    AI_Return,
    AI_EndList,
};
static_assert(sizeof(kAiList6) == 88, "list 6");

// An alert watch loop without the standing test.
static const u8 kAiList7[] = {
    AI_Label, 1,
    AI_Yield,
    AI_IFISeeJarn, 7,
    AI_IFIWasShotRecently, 13,
    AI_IFIHeardJarnRecently, 13,
    AI_IFJarnMissedMe, 13,
    AI_IFISeeSomeoneShot, 13,
    AI_IFISeeSomeoneDie, 13,
    AI_GotoFirst, 1,
    AI_Label, 7,
    AI_SetReturnAiList, AI_U16(2),
    AI_SetChrAiList, 253, AI_U16(6),
    AI_Label, 13,
    AI_SetReturnAiList, AI_U16(2),
    AI_SetChrAiList, 253, AI_U16(8),
    AI_Label, 14,
    AI_SetReturnAiList, AI_U16(2),
    AI_SetChrAiList, 253, AI_U16(11),
    AI_EndList,
};
static_assert(sizeof(kAiList7) == 45, "list 7");

// Chasing the player until the chr stops or sees the player.
static const u8 kAiList8[] = {
    AI_SetMyFlags2, 1,
    AI_TRYRunToJarn, 1,
    AI_Return,
    AI_Label, 1,
    AI_Yield,
    AI_IFImOnPatrolOrStopped, 6,
    AI_IFISeeJarn, 7,
    AI_GotoFirst, 1,
    AI_Label, 7,
    AI_SetChrAiList, 253, AI_U16(6),
    AI_Label, 6,
    AI_Return,
    AI_EndList,
};
static_assert(sizeof(kAiList8) == 24, "list 8");

// Raising the alarm at the chr's pad preset.
static const u8 kAiList9[] = {
    AI_Label, 1,
    AI_Yield,
    AI_IFImOnPatrolOrStopped, 6,
    AI_GotoFirst, 1,
    AI_Label, 6,
    AI_IFISeeJarn, 15,
    AI_IFMyNumCloseArghsGreaterThan, 0, 16,
    AI_IFIHeardJarnRecently, 16,
    AI_IFISeeSomeoneShot, 16,
    AI_IFISeeSomeoneDie, 16,
    AI_GotoFirst, 1,
    AI_Label, 16,
    AI_IFMyNumArghsGreaterThan, 0, 15,
    AI_LookSurprised,
    AI_Label, 4,
    AI_Yield,
    AI_IFImOnPatrolOrStopped, 15,
    AI_GotoFirst, 4,
    AI_Label, 15,
    AI_RunToPad, AI_U16(9000),
    AI_Label, 3,
    AI_Yield,
    AI_IFImOnPatrolOrStopped, 2,
    AI_GotoFirst, 3,
    AI_Label, 2,
    AI_IFChrDistanceToPadGreaterThanDecimeter, 253, AI_U16(10), AI_U16(9000), 2,
    AI_TRYTriggeringAlarmAtPad, AI_U16(9000), 5,
    AI_GotoNext, 2,
    AI_Label, 5,
    AI_Yield,
    AI_IFImOnPatrolOrStopped, 2,
    AI_GotoFirst, 5,
    AI_Label, 2,
    AI_SetReturnAiList, AI_U16(2),
    AI_SetChrAiList, 253, AI_U16(8),
    AI_EndList,
};
static_assert(sizeof(kAiList9) == 79, "list 9");

// Looks surprised, waits until that ends, then chases.
static const u8 kAiList10[] = {
    AI_LookSurprised,
    AI_Label, 1,
    AI_Yield,
    AI_IFImOnPatrolOrStopped, 2,
    AI_GotoFirst, 1,
    AI_Label, 2,
    AI_SetChrAiList, 253, AI_U16(8),
    AI_EndList,
};
static_assert(sizeof(kAiList10) == 15, "list 10");

// Hearing the player: chases, or clones itself once when it has not been on screen.
static const u8 kAiList11[] = {
    AI_SetMyFlags2, 1,
    AI_IFIveNotBeenSeen, 14,
    AI_SetChrAiList, 253, AI_U16(8),
    AI_Label, 14,
    AI_IFChrDoesNotExist, 249, 14,
    AI_SetChrAiList, 253, AI_U16(2),
    AI_Label, 14,
    AI_TRYCloningChr, 253, AI_U16(12), 3,
    AI_SetChrAiList, 253, AI_U16(8),
    AI_Label, 3,
    AI_SetChrAiList, 253, AI_U16(2),
    AI_EndList,
};
static_assert(sizeof(kAiList11) == 35, "list 11");

// A clone's list: chases, with the watch loop to return to.
static const u8 kAiList12[] = {
    AI_SetReturnAiList, AI_U16(2),
    AI_SetChrAiList, 253, AI_U16(8),
    AI_EndList,
};
static_assert(sizeof(kAiList12) == 8, "list 12");

// The combat loop: runs at the player, picks combat moves, chases and waits for a line of sight.
static const u8 kAiList13[] = {
    AI_Label, 40,
    AI_TRYRunToJarn, 27,
    AI_PRINT, 'n', 'o', ' ', 'g', 'o', '!', '\n', 0,
    AI_Label, 27,
    AI_Yield,
    AI_IFICouldSeeJarn, 6,
    AI_IFImOnPatrolOrStopped, 2,
    AI_GotoFirst, 27,
    AI_Label, 1,
    AI_Yield,
    AI_IFMyNumArghsLessThan, 6, 45,
    AI_IFMychrflagsHas, AI_U32(0x10), 47,
    AI_Label, 45,
    AI_IFImOnPatrolOrStopped, 6,
    AI_IFMyDistanceToJarnGreaterThanDecimeter, AI_U16(200), 3,
    AI_GotoFirst, 1,
    AI_Label, 3,
    AI_GotoFirst, 40,
    AI_Label, 6,
    AI_IFICouldSeeJarn, 3,
    AI_GotoNext, 2,
    AI_Label, 36,
    AI_Yield,
    AI_IFMyDistanceToJarnLessThanDecimeter, AI_U16(50), 3,
    AI_IFImOnPatrolOrStopped, 3,
    AI_GotoFirst, 40,
    AI_Label, 3,
    AI_IFMychrflagsHas, AI_U32(0x10), 47,
    AI_Label, 43,
    AI_SetNewRandom,
    AI_IFRandomGreaterThan, 10, 3,
    AI_TRYThrowingGrenade, 2,
    AI_Label, 3,
    AI_IFRandomGreaterThan, 50, 3,
    AI_TRYSidestepping, 2,
    AI_Label, 3,
    AI_IFRandomGreaterThan, 60, 3,
    AI_TRYFiringRoll, 2,
    AI_Label, 3,
    AI_IFRandomGreaterThan, 80, 3,
    AI_TRYFiringRoll, 2,
    AI_Label, 3,
    AI_IFRandomGreaterThan, 100, 3,
    AI_TRYFiringWalk, 2,
    AI_Label, 3,
    AI_IFRandomGreaterThan, 150, 3,
    AI_TRYFiringRun, 2,
    AI_Label, 3,
    AI_IFRandomGreaterThan, 200, 3,
    AI_TRYFireOrAimAtTarget, AI_U16(0x1), AI_U16(0), 2,
    AI_Label, 3,
    AI_TRYFireOrAimAtTargetKneel, AI_U16(0x1), AI_U16(0), 2,
    AI_Label, 2,
    AI_IFICouldSeeJarn, 3,
    AI_GotoNext, 27,
    AI_Label, 27,
    AI_Yield,
    AI_SetNewRandom,
    AI_IFRandomGreaterThan, 160, 3,
    AI_GotoNext, 28,
    AI_Label, 3,
    AI_Yield,
    AI_GotoFirst, 1,
    AI_Label, 28,
    AI_MyTimerStart,
    AI_TRYRunToJarn, 29,
    AI_Label, 29,
    AI_Yield,
    AI_IFImOnPatrolOrStopped, 3,
    AI_IFMyTimerGreaterThanTicks, AI_U24(60), 3,
    AI_GotoFirst, 29,
    AI_Label, 3,
    AI_Stop,
    AI_PRINT, 'w', 'a', 'i', 't', '\n', 0,
    AI_UnsetMyFlags2, 4,
    AI_SetNewRandom,
    AI_IFRandomGreaterThan, 160, 3,
    AI_SetMyFlags2, 4,
    AI_Label, 3,
    AI_MyTimerStart,
    AI_Label, 30,
    AI_Yield,
    AI_IFICouldSeeJarn, 3,
    AI_IFJarnMissedMe, 3,
    AI_Yield,
    AI_IFMyTimerLessThanTicks, AI_U24(600), 4,
    AI_IFMyFlags2Has, 4, 5,
    AI_GotoFirst, 40,
    AI_Label, 5,
    AI_GotoFirst, 28,
    AI_Label, 4,
    AI_GotoFirst, 30,
    AI_Label, 3,
    AI_GotoFirst, 1,
    AI_Label, 47,
    AI_IFMyNumArghsLessThan, 6, 3,
    AI_UnsetMychrflags, AI_U32(0x10),
    AI_Label, 3,
    AI_GotoFirst, 43,
    AI_EndList,
};
static_assert(sizeof(kAiList13) == 238, "list 13");

// Waits 60 ticks, then back to the return list.
static const u8 kAiList14[] = {
    AI_MyTimerStart,
    AI_Label, 27,
    AI_Yield,
    AI_IFMyTimerGreaterThanTicks, AI_U24(60), 3,
    AI_GotoFirst, 27,
    AI_Label, 3,
    AI_Return,
    AI_EndList,
};
static_assert(sizeof(kAiList14) == 15, "list 14");

// Ends the stage, then idles.
static const u8 kAiList15[] = {
    AI_EndLevel,
    AI_SetChrAiList, 253, AI_U16(1),
    AI_EndList,
};
static_assert(sizeof(kAiList15) == 6, "list 15");

// A scripted draw and fire, then chases.
static const u8 kAiList16[] = {
    AI_SetMySpeedRating, 40,
    AI_SetMyAccuracyRating, 50,
    AI_Label, 3,
    AI_TRYFacingTarget, AI_U16(0x1), AI_U16(0), 3,
    AI_Label, 3,
    AI_MyTimerStart,
    AI_Label, 27,
    AI_Yield,
    AI_IFMyTimerGreaterThanTicks, AI_U24(20), 3,
    AI_GotoFirst, 27,
    AI_Label, 3,
    AI_PlayAnimation, AI_U16(66), AI_U16(0), AI_U16(20), 4, 16,
    AI_Label, 28,
    AI_Yield,
    AI_IFImOnPatrolOrStopped, 3,
    AI_GotoFirst, 28,
    AI_Label, 3,
    AI_TRYGiveMeItem, AI_U16(205), 6, AI_U32(0x0), 3,
    AI_Label, 3,
    AI_TRYFireOrAimAtTarget, AI_U16(0x21), AI_U16(0), 3,
    AI_Label, 3,
    AI_TRYFireOrAimAtTargetUpdate, AI_U16(0x1), AI_U16(0), 3,
    AI_Label, 3,
    AI_Label, 30,
    AI_Yield,
    AI_IFImOnPatrolOrStopped, 3,
    AI_GotoFirst, 30,
    AI_Label, 3,
    AI_SetReturnAiList, AI_U16(2),
    AI_SetChrAiList, 253, AI_U16(8),
    AI_EndList,
};
static_assert(sizeof(kAiList16) == 89, "list 16");

// Removes the chr at once, then idles.
static const u8 kAiList17[] = {
    AI_ChrRemoveInstant, 253,
    AI_SetChrAiList, 253, AI_U16(1),
    AI_EndList,
};
static_assert(sizeof(kAiList17) == 7, "list 17");

// The table holds writable pointers (the setup's rows share its type); the
// lists themselves lie in read-only memory.
#define AI_ROW(n) {const_cast<u8 *>(kAiList##n), n}
AIListRecord g_GlobalAILists[AI_GLOBAL_LIST_COUNT + 1] = {
    AI_ROW(0),  AI_ROW(1),  AI_ROW(2),  AI_ROW(3),  AI_ROW(4),  AI_ROW(5),  AI_ROW(6),
    AI_ROW(7),  AI_ROW(8),  AI_ROW(9),  AI_ROW(10), AI_ROW(11), AI_ROW(12), AI_ROW(13),
    AI_ROW(14), AI_ROW(15), AI_ROW(16), AI_ROW(17), {nullptr, 0},
};

extern const u32 g_GlobalAIListBytes[AI_GLOBAL_LIST_COUNT] = {
    sizeof(kAiList0),  sizeof(kAiList1),  sizeof(kAiList2),  sizeof(kAiList3),  sizeof(kAiList4),
    sizeof(kAiList5),  sizeof(kAiList6),  sizeof(kAiList7),  sizeof(kAiList8),  sizeof(kAiList9),
    sizeof(kAiList10), sizeof(kAiList11), sizeof(kAiList12), sizeof(kAiList13), sizeof(kAiList14),
    sizeof(kAiList15), sizeof(kAiList16), sizeof(kAiList17),
};
