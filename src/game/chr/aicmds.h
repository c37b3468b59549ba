// The AI command set: the opcode numbers and, per command, the layout of its
// argument bytes after the opcode (multi-byte arguments big-endian, as the
// setup files store them; the list bytes are never converted).
#pragma once

#include "console/os.h"

// Numbers the 253 AI list commands and lays out the bytes of each one. Every opcode has one packed
// record struct that starts with the opcode byte, and a static_assert ties that struct's size to
// the command's length. Code that reads a list looks at the byte at its position, picks the record
// for that opcode, takes single bytes straight from the fields and wider values through the aiArg
// helpers, then moves on by the record's size. AI_PRINT is the exception, since its text varies in
// length. The numbers are data in stored lists, so an existing command must keep its value and
// layout.
typedef enum AI_CMD {
    // Zero is a working command and not a terminator, so a zeroed byte at a command position reads
    // as AI_GotoNext. The list end has its own opcode, AI_EndList, which is 4.
    AI_GotoNext = 0,
    AI_GotoFirst = 1,
    AI_Label = 2,
    AI_Yield = 3,
    AI_EndList = 4,
    AI_SetChrAiList = 5,
    AI_SetReturnAiList = 6,
    AI_Return = 7,
    AI_Stop = 8,
    AI_Kneel = 9,
    AI_PlayAnimation = 10,
    AI_IFPlayingAnimation = 11,
    AI_PointAtJarn = 12,
    AI_LookSurprised = 13,
    AI_TRYSidestepping = 14,
    AI_TRYSideHopping = 15,
    AI_TRYSideRunning = 16,
    AI_TRYFiringWalk = 17,
    AI_TRYFiringRun = 18,
    AI_TRYFiringRoll = 19,
    AI_TRYFireOrAimAtTarget = 20,
    AI_TRYFireOrAimAtTargetKneel = 21,
    AI_TRYFireOrAimAtTargetUpdate = 22,
    AI_TRYFacingTarget = 23,
    AI_HitChrWithItem = 24,
    AI_ChrHitChr = 25,
    AI_TRYThrowingGrenade = 26,
    AI_TRYDroppingItem = 27,
    AI_RunToPad = 28,
    AI_RunToPadPreset = 29,
    AI_WalkToPad = 30,
    AI_SprintToPad = 31,
    AI_StartPatrol = 32,
    AI_Surrender = 33,
    AI_RemoveMe = 34,
    AI_ChrRemoveInstant = 35,
    AI_TRYTriggeringAlarmAtPad = 36,
    AI_AlarmOn = 37,
    AI_AlarmOff = 38,
    AI_TRYRunFromJarn = 39,
    AI_TRYRunToJarn = 40,
    AI_TRYWalkToJarn = 41,
    AI_TRYSprintToJarn = 42,
    AI_TRYFindCover = 43,
    AI_TRYRunToChr = 44,
    AI_TRYWalkToChr = 45,
    AI_TRYSprintToChr = 46,
    AI_IFImOnPatrolOrStopped = 47,
    AI_IFChrDyingOrDead = 48,
    AI_IFChrDoesNotExist = 49,
    AI_IFISeeJarn = 50,
    AI_SetNewRandom = 51,
    AI_IFRandomLessThan = 52,
    AI_IFRandomGreaterThan = 53,
    AI_IFICanHearAlarm = 54,
    AI_IFAlarmIsOn = 55,
    AI_IFGasIsLeaking = 56,
    AI_IFIHeardJarn = 57,
    AI_IFISeeSomeoneShot = 58,
    AI_IFISeeSomeoneDie = 59,
    AI_IFICouldSeeJarn = 60,
    AI_IFICouldSeeJarnsStan = 61,
    AI_IFIWasShotRecently = 62,
    AI_IFIHeardJarnRecently = 63,
    AI_IFImInRoomWithChr = 64,
    AI_IFIveNotBeenSeen = 65,
    AI_IFImOnScreen = 66,
    AI_IFMyRoomIsOnScreen = 67,
    AI_IFRoomWithPadIsOnScreen = 68,
    AI_IFImTargetedByJarn = 69,
    AI_IFJarnMissedMe = 70,
    AI_IFMyAngleToJarnLessThan = 71,
    AI_IFMyAngleToJarnGreaterThan = 72,
    AI_IFMyAngleFromJarnLessThan = 73,
    AI_IFMyAngleFromJarnGreaterThan = 74,
    AI_IFMyDistanceToJarnLessThanDecimeter = 75,
    AI_IFMyDistanceToJarnGreaterThanDecimeter = 76,
    AI_IFChrDistanceToPadLessThanDecimeter = 77,
    AI_IFChrDistanceToPadGreaterThanDecimeter = 78,
    AI_IFMyDistanceToChrLessThanDecimeter = 79,
    AI_IFMyDistanceToChrGreaterThanDecimeter = 80,
    AI_TRYSettingMyPresetToChrWithinDistanceDecimeter = 81,
    AI_IFJarnDistanceToPadLessThanDecimeter = 82,
    AI_IFJarnDistanceToPadGreaterThanDecimeter = 83,
    AI_IFChrInRoomWithPad = 84,
    AI_IFJarnInRoomWithPad = 85,
    AI_IFJarnCollectedObject = 86,
    AI_IFKeyDropped = 87,
    AI_IFItemIsAttachedToObject = 88,
    AI_IFJarnHasItemEquipped = 89,
    AI_IFObjectExists = 90,
    AI_IFObjectNotDestroyed = 91,
    AI_IFObjectWasActivated = 92,
    AI_IFJarnUsedGadgetOnObject = 93,
    AI_ActivateObject = 94,
    AI_DestroyObject = 95,
    AI_DropObject = 96,
    AI_ChrDropAllConcealedItems = 97,
    AI_ChrDropAllHeldItems = 98,
    AI_JarnCollectObject = 99,
    AI_ChrEquipObject = 100,
    AI_MoveObject = 101,
    AI_DoorOpen = 102,
    AI_DoorClose = 103,
    AI_IFDoorStateEqual = 104,
    AI_IFDoorHasBeenOpenedBefore = 105,
    AI_DoorSetLock = 106,
    AI_DoorUnsetLock = 107,
    AI_IFDoorLockEqual = 108,
    AI_IFObjectiveNumComplete = 109,
    // The suffix is the opcode itself in hexadecimal: 0x6e is 110, and the next entry's 0x6f is
    // 111.
    AI_TRYUnknown6e = 110,
    AI_TRYUnknown6f = 111,
    AI_IFGameDifficultyLessThan = 112,
    AI_IFGameDifficultyGreaterThan = 113,
    AI_IFMissionTimeLessThan = 114,
    AI_IFMissionTimeGreaterThan = 115,
    AI_IFSystemPowerTimeLessThan = 116,
    AI_IFSystemPowerTimeGreaterThan = 117,
    AI_IFLevelIdLessThan = 118,
    AI_IFLevelIdGreaterThan = 119,
    AI_IFMyNumArghsLessThan = 120,
    AI_IFMyNumArghsGreaterThan = 121,
    AI_IFMyNumCloseArghsLessThan = 122,
    AI_IFMyNumCloseArghsGreaterThan = 123,
    AI_IFChrHealthLessThan = 124,
    AI_IFChrHealthGreaterThan = 125,
    AI_IFChrWasDamagedSinceLastCheck = 126,
    AI_IFJarnHealthLessThan = 127,
    // From 128 upwards the top bit of the opcode byte is set. The byte has to be read as unsigned,
    // as the records do with u8 cmd; through a signed char this opcode would come out as -128 and
    // match no enumerator.
    AI_IFJarnHealthGreaterThan = 128,
    AI_SetMyMorale = 129,
    AI_AddToMyMorale = 130,
    AI_SubtractFromMyMorale = 131,
    AI_IFMyMoraleLessThan = 132,
    AI_IFMyMoraleLessThanRandom = 133,
    AI_SetMyAlertness = 134,
    AI_AddToMyAlertness = 135,
    AI_SubtractFromMyAlertness = 136,
    AI_IFMyAlertnessLessThan = 137,
    AI_IFMyAlertnessLessThanRandom = 138,
    AI_SetMyHearingScale = 139,
    AI_SetMyVisionRange = 140,
    AI_SetMyGrenadeProbability = 141,
    AI_SetMyChrNum = 142,
    AI_SetMyHealthTotal = 143,
    AI_SetMyArmour = 144,
    AI_SetMySpeedRating = 145,
    AI_SetMyArghRating = 146,
    AI_SetMyAccuracyRating = 147,
    AI_SetMyFlags2 = 148,
    AI_UnsetMyFlags2 = 149,
    AI_IFMyFlags2Has = 150,
    AI_SetChrBitfield = 151,
    AI_UnsetChrBitfield = 152,
    AI_IFChrBitfieldHas = 153,
    AI_SetObjectiveBitfield = 154,
    AI_UnsetObjectiveBitfield = 155,
    AI_IFObjectiveBitfieldHas = 156,
    AI_SetMychrflags = 157,
    AI_UnsetMychrflags = 158,
    AI_IFMychrflagsHas = 159,
    AI_SetChrchrflags = 160,
    AI_UnsetChrchrflags = 161,
    AI_IFChrchrflagsHas = 162,
    AI_SetObjectFlags = 163,
    AI_UnsetObjectFlags = 164,
    AI_IFObjectFlagsHas = 165,
    AI_SetObjectFlags2 = 166,
    AI_UnsetObjectFlags2 = 167,
    AI_IFObjectFlags2Has = 168,
    AI_SetMyChrPreset = 169,
    AI_SetChrChrPreset = 170,
    AI_SetMyPadPreset = 171,
    AI_SetChrPadPreset = 172,
    // The one opcode whose length can't be taken from sizeof its record, because a string of
    // varying length follows it. See AiPRINTRecord for how to find the next command.
    AI_PRINT = 173,
    AI_MyTimerStart = 174,
    AI_MyTimerReset = 175,
    AI_MyTimerPause = 176,
    AI_MyTimerResume = 177,
    AI_IFMyTimerIsNotRunning = 178,
    AI_IFMyTimerLessThanTicks = 179,
    AI_IFMyTimerGreaterThanTicks = 180,
    AI_HudCountdownShow = 181,
    AI_HudCountdownHide = 182,
    AI_HudCountdownSet = 183,
    AI_HudCountdownStop = 184,
    AI_HudCountdownStart = 185,
    AI_IFHudCountdownIsNotRunning = 186,
    AI_IFHudCountdownLessThan = 187,
    AI_IFHudCountdownGreaterThan = 188,
    AI_TRYSpawningChrAtPad = 189,
    AI_TRYSpawningChrNextToChr = 190,
    AI_TRYGiveMeItem = 191,
    AI_TRYGiveMeHat = 192,
    AI_TRYCloningChr = 193,
    AI_TextPrintBottom = 194,
    AI_TextPrintTop = 195,
    AI_SfxPlay = 196,
    AI_SfxEmitFromObject = 197,
    AI_SfxEmitFromPad = 198,
    AI_SfxSetChannelVolume = 199,
    AI_SfxFadeChannelVolume = 200,
    AI_SfxStopChannel = 201,
    AI_IFSfxChannelVolumeLessThan = 202,
    AI_VehicleStartPath = 203,
    AI_VehicleSpeed = 204,
    AI_AircraftRotorSpeed = 205,
    AI_IFCameraIsInIntro = 206,
    AI_IFCameraIsInJarnSwirl = 207,
    AI_TvChangeScreenBank = 208,
    AI_IFJarnInTank = 209,
    AI_EndLevel = 210,
    AI_CameraReturnToJarn = 211,
    AI_CameraLookAtJarnFromPad = 212,
    AI_CameraSwitch = 213,
    AI_IFJarnYPosLessThan = 214,
    AI_JarnDisableControl = 215,
    AI_JarnEnableControl = 216,
    AI_TRYTeleportingChrToPad = 217,
    AI_ScreenFadeToBlack = 218,
    AI_ScreenFadeFromBlack = 219,
    AI_IFScreenFadeCompleted = 220,
    AI_HideAllChrs = 221,
    AI_ShowAllChrs = 222,
    AI_DoorOpenInstant = 223,
    AI_ChrRemoveItemInHand = 224,
    // Spelled with If where the other conditional opcodes have IF, so a case-sensitive search for
    // AI_IF does not find it. Its record and its static_assert use the same spelling.
    AI_IfNumberOfActivePlayersLessThan = 225,
    AI_IFJarnItemTotalAmmoLessThan = 226,
    AI_JarnEquipItem = 227,
    AI_JarnEquipItemCinema = 228,
    AI_JarnSetLockedVelocity = 229,
    AI_IFObjectInRoomWithPad = 230,
    AI_IFImFiringAndLockedForward = 231,
    AI_IFImFiring = 232,
    AI_SwitchSky = 233,
    AI_TriggerFadeAndExitLevelOnButtonPress = 234,
    AI_IFJarnIsDead = 235,
    AI_JarnDisableDamageAndPickups = 236,
    AI_JarnHideWeapons = 237,
    AI_CameraOrbitPad = 238,
    AI_CreditsRoll = 239,
    AI_IFCreditsHasCompleted = 240,
    AI_IFObjectiveAllCompleted = 241,
    AI_IFFolderActorIsEqual = 242,
    AI_IFJarnDamageAndPickupsDisabled = 243,
    AI_MusicPlaySlot = 244,
    AI_MusicStopSlot = 245,
    AI_TriggerExplosionsAroundJarn = 246,
    AI_IFKilledCiviliansGreaterThan = 247,
    AI_IFChrWasShotSinceLastCheck = 248,
    AI_JarnKilledInAction = 249,
    AI_RaiseArms = 250,
    AI_GasLeakAndFadeFog = 251,
    AI_ObjectRocketLaunch = 252,
    // One past the last opcode and not a command itself: opcode bytes below it are valid, so a
    // table with this many entries can be indexed by any of them. Since the values are written out
    // by hand, adding a command means raising this number too. The opcode is one byte, so only
    // 253, 254 and 255 are left for new commands.
    AI_CMD_COUNT = 253
} AI_CMD;

// A list position is an AIRecord (chr.h): the opcode and the argument bytes.

// Argument layouts. A u16, s16, u24 or u32 argument is kept as its bytes
// (big-endian); aiArgU16, aiArgS16, aiArgU24 and aiArgU32 read them.
typedef struct AiGotoNextRecord {
    // The opcode is at offset 0 in every record, so it can be read before the record type is
    // known. It is a u8 and not an AI_CMD because an enum commonly takes four bytes, which would
    // move each argument and break the sizes checked below.
    u8 cmd;
    // Where a record carries a GOTOLABEL it is the last byte, and every IF and TRY record has one.
    // Its offset is therefore sizeof the record minus 1: here 2 - 1 = 1, and in
    // AiTRYSpawningChrAtPadRecord 12 - 1 = 11.
    u8 GOTOLABEL;
} AiGotoNextRecord;
// Byte for byte the same layout as AiGotoNextRecord. Only the opcode tells the two apart, so a
// list position must not be cast to either one before cmd has been checked.
typedef struct AiGotoFirstRecord {
    u8 cmd;
    u8 GOTOLABEL;
} AiGotoFirstRecord;
typedef struct AiLabelRecord {
    u8 cmd;
    // Same width as the GOTOLABEL fields, so the two can be compared directly. One byte gives 256
    // different labels, 0 to 255. Widening one side would mean widening the other in every
    // branching record.
    u8 label;
} AiLabelRecord;
// A command without arguments is just its opcode byte, so the next command starts at the very next
// byte. The struct still exists so that such commands have a size like the others.
typedef struct AiYieldRecord {
    u8 cmd;
} AiYieldRecord;
// The end of a list can't be found by searching for the byte value 4, since an argument may hold
// the same value: the bytes 0, 4 are AI_GotoNext with label 4. Step from command to command by
// their lengths and test only the opcode bytes.
typedef struct AiEndListRecord {
    u8 cmd;
} AiEndListRecord;
// CHR_NUM is at offset 1 and the list id at offsets 2 and 3, which makes 4 bytes. List id 0x0401
// is stored as the bytes 04 01, and aiArgU16(AI_LIST_ID) gives 0x0401 back.
typedef struct AiSetChrAiListRecord {
    u8 cmd;
    u8 CHR_NUM;
    u8 AI_LIST_ID[2]; // u16
} AiSetChrAiListRecord;
// Has no CHR_NUM, so the list id begins at offset 1 and not at offset 2 as in
// AiSetChrAiListRecord. The two records can't stand in for each other, although both end in a list
// id.
typedef struct AiSetReturnAiListRecord {
    u8 cmd;
    u8 AI_LIST_ID[2]; // u16
} AiSetReturnAiListRecord;
typedef struct AiReturnRecord {
    u8 cmd;
} AiReturnRecord;
typedef struct AiStopRecord {
    u8 cmd;
} AiStopRecord;
typedef struct AiKneelRecord {
    u8 cmd;
} AiKneelRecord;
// The three 16-bit values sit at odd offsets: 1, 3 and 5, followed by single bytes at 7 and 8, for
// 9 bytes in all. Declared as real u16 members they would be aligned to even offsets, a padding
// byte would appear after cmd, and every later argument would be read from the wrong place.
typedef struct AiPlayAnimationRecord {
    u8 cmd;
    u8 ANIMATION_ID[2]; // u16
    u8 START_TIME30[2]; // u16
    u8 END_TIME30[2]; // u16
    // Only one byte wide here, so at most eight flags fit. Fields of the same name in other
    // records take two or four bytes and need a helper to read them.
    u8 BITFIELD;
    u8 INTERPOL_TIME60;
} AiPlayAnimationRecord;
typedef struct AiIFPlayingAnimationRecord {
    u8 cmd;
    u8 GOTOLABEL;
} AiIFPlayingAnimationRecord;
typedef struct AiPointAtJarnRecord {
    u8 cmd;
} AiPointAtJarnRecord;
typedef struct AiLookSurprisedRecord {
    u8 cmd;
} AiLookSurprisedRecord;
typedef struct AiTRYSidesteppingRecord {
    u8 cmd;
    u8 GOTOLABEL;
} AiTRYSidesteppingRecord;
typedef struct AiTRYSideHoppingRecord {
    u8 cmd;
    u8 GOTOLABEL;
} AiTRYSideHoppingRecord;
typedef struct AiTRYSideRunningRecord {
    u8 cmd;
    u8 GOTOLABEL;
} AiTRYSideRunningRecord;
typedef struct AiTRYFiringWalkRecord {
    u8 cmd;
    u8 GOTOLABEL;
} AiTRYFiringWalkRecord;
typedef struct AiTRYFiringRunRecord {
    u8 cmd;
    u8 GOTOLABEL;
} AiTRYFiringRunRecord;
typedef struct AiTRYFiringRollRecord {
    u8 cmd;
    u8 GOTOLABEL;
} AiTRYFiringRollRecord;
// The same six-byte layout serves this command, its Kneel and Update forms and AI_TRYFacingTarget:
// BITFIELD at 1, TARGET at 3, GOTOLABEL at 5. Code shared between the four relies on that, so a
// change to one of these records has to be made to all of them.
typedef struct AiTRYFireOrAimAtTargetRecord {
    u8 cmd;
    // With the high byte first, the lowest flags are in the second byte. The flag 0x0001 is stored
    // as 00 01, so testing BITFIELD[0] for it would miss it; combine the bytes with aiArgU16
    // before testing bits.
    u8 BITFIELD[2]; // u16
    u8 TARGET[2]; // u16
    u8 GOTOLABEL;
} AiTRYFireOrAimAtTargetRecord;
typedef struct AiTRYFireOrAimAtTargetKneelRecord {
    u8 cmd;
    u8 BITFIELD[2]; // u16
    u8 TARGET[2]; // u16
    u8 GOTOLABEL;
} AiTRYFireOrAimAtTargetKneelRecord;
typedef struct AiTRYFireOrAimAtTargetUpdateRecord {
    u8 cmd;
    u8 BITFIELD[2]; // u16
    u8 TARGET[2]; // u16
    u8 GOTOLABEL;
} AiTRYFireOrAimAtTargetUpdateRecord;
typedef struct AiTRYFacingTargetRecord {
    u8 cmd;
    u8 BITFIELD[2]; // u16
    u8 TARGET[2]; // u16
    u8 GOTOLABEL;
} AiTRYFacingTargetRecord;
typedef struct AiHitChrWithItemRecord {
    u8 cmd;
    u8 CHR_NUM;
    // Signed, unlike the bytes around it: a stored FF reads as -1 and not as 255. The range is
    // -128 to 127, and the sign survives when the value is widened to s32.
    s8 PART_NUM;
    u8 ITEM_NUM;
} AiHitChrWithItemRecord;
// Also 4 bytes long, but PART_NUM is at offset 3 here and at offset 2 in AiHitChrWithItemRecord.
// The size check can't tell the two layouts apart, so use the record that belongs to the opcode.
typedef struct AiChrHitChrRecord {
    u8 cmd;
    u8 CHR_NUM;
    u8 CHR_NUM_TARGET;
    s8 PART_NUM;
} AiChrHitChrRecord;
typedef struct AiTRYThrowingGrenadeRecord {
    u8 cmd;
    u8 GOTOLABEL;
} AiTRYThrowingGrenadeRecord;
// PROP_NUM fills offsets 1 and 2, ITEM_NUM is at 3 and GOTOLABEL at 4. The first is a 16-bit
// number and the second a single byte, so they are read in different ways.
typedef struct AiTRYDroppingItemRecord {
    u8 cmd;
    u8 PROP_NUM[2]; // u16
    u8 ITEM_NUM;
    u8 GOTOLABEL;
} AiTRYDroppingItemRecord;
// The run, walk and sprint forms share this layout, with the pad number at offsets 1 and 2. Pad
// 258 is stored as 01 02, since 1 * 256 + 2 = 258.
typedef struct AiRunToPadRecord {
    u8 cmd;
    u8 PAD[2]; // u16
} AiRunToPadRecord;
// Carries no pad number, so it is 1 byte long where AiRunToPadRecord is 3. Reading a PAD here
// would take the bytes of the next command.
typedef struct AiRunToPadPresetRecord {
    u8 cmd;
} AiRunToPadPresetRecord;
typedef struct AiWalkToPadRecord {
    u8 cmd;
    u8 PAD[2]; // u16
} AiWalkToPadRecord;
typedef struct AiSprintToPadRecord {
    u8 cmd;
    u8 PAD[2]; // u16
} AiSprintToPadRecord;
// PATH_NUM is a single byte, so only paths 0 to 255 can be named, while pad numbers in the
// neighbouring commands have 16 bits.
typedef struct AiStartPatrolRecord {
    u8 cmd;
    u8 PATH_NUM;
} AiStartPatrolRecord;
typedef struct AiSurrenderRecord {
    u8 cmd;
} AiSurrenderRecord;
typedef struct AiRemoveMeRecord {
    u8 cmd;
} AiRemoveMeRecord;
typedef struct AiChrRemoveInstantRecord {
    u8 cmd;
    u8 CHR_NUM;
} AiChrRemoveInstantRecord;
// The pad number pushes GOTOLABEL to offset 3. In the alarm tests such as AiIFAlarmIsOnRecord,
// which name no pad, the label is at offset 1.
typedef struct AiTRYTriggeringAlarmAtPadRecord {
    u8 cmd;
    u8 PAD[2]; // u16
    u8 GOTOLABEL;
} AiTRYTriggeringAlarmAtPadRecord;
typedef struct AiAlarmOnRecord {
    u8 cmd;
} AiAlarmOnRecord;
typedef struct AiAlarmOffRecord {
    u8 cmd;
} AiAlarmOffRecord;
typedef struct AiTRYRunFromJarnRecord {
    u8 cmd;
    u8 GOTOLABEL;
} AiTRYRunFromJarnRecord;
typedef struct AiTRYRunToJarnRecord {
    u8 cmd;
    u8 GOTOLABEL;
} AiTRYRunToJarnRecord;
typedef struct AiTRYWalkToJarnRecord {
    u8 cmd;
    u8 GOTOLABEL;
} AiTRYWalkToJarnRecord;
typedef struct AiTRYSprintToJarnRecord {
    u8 cmd;
    u8 GOTOLABEL;
} AiTRYSprintToJarnRecord;
typedef struct AiTRYFindCoverRecord {
    u8 cmd;
    u8 GOTOLABEL;
} AiTRYFindCoverRecord;
// CHR_NUM comes first and the label second, in the run, walk and sprint forms alike. The forms
// that move to or from Jarn have no CHR_NUM and are one byte shorter, with the label at offset 1.
typedef struct AiTRYRunToChrRecord {
    u8 cmd;
    u8 CHR_NUM;
    u8 GOTOLABEL;
} AiTRYRunToChrRecord;
typedef struct AiTRYWalkToChrRecord {
    u8 cmd;
    u8 CHR_NUM;
    u8 GOTOLABEL;
} AiTRYWalkToChrRecord;
typedef struct AiTRYSprintToChrRecord {
    u8 cmd;
    u8 CHR_NUM;
    u8 GOTOLABEL;
} AiTRYSprintToChrRecord;
typedef struct AiIFImOnPatrolOrStoppedRecord {
    u8 cmd;
    u8 GOTOLABEL;
} AiIFImOnPatrolOrStoppedRecord;
typedef struct AiIFChrDyingOrDeadRecord {
    u8 cmd;
    u8 CHR_NUM;
    u8 GOTOLABEL;
} AiIFChrDyingOrDeadRecord;
typedef struct AiIFChrDoesNotExistRecord {
    u8 cmd;
    u8 CHR_NUM;
    u8 GOTOLABEL;
} AiIFChrDoesNotExistRecord;
typedef struct AiIFISeeJarnRecord {
    u8 cmd;
    u8 GOTOLABEL;
} AiIFISeeJarnRecord;
typedef struct AiSetNewRandomRecord {
    u8 cmd;
} AiSetNewRandomRecord;
// BYTE is an unsigned threshold from 0 to 255, shared in layout with the GreaterThan form. Compare
// it with an unsigned value; against a signed char, thresholds from 128 up would not behave as
// numbers of the same range.
typedef struct AiIFRandomLessThanRecord {
    u8 cmd;
    u8 BYTE;
    u8 GOTOLABEL;
} AiIFRandomLessThanRecord;
typedef struct AiIFRandomGreaterThanRecord {
    u8 cmd;
    u8 BYTE;
    u8 GOTOLABEL;
} AiIFRandomGreaterThanRecord;
typedef struct AiIFICanHearAlarmRecord {
    u8 cmd;
    u8 GOTOLABEL;
} AiIFICanHearAlarmRecord;
typedef struct AiIFAlarmIsOnRecord {
    u8 cmd;
    u8 GOTOLABEL;
} AiIFAlarmIsOnRecord;
typedef struct AiIFGasIsLeakingRecord {
    u8 cmd;
    u8 GOTOLABEL;
} AiIFGasIsLeakingRecord;
typedef struct AiIFIHeardJarnRecord {
    u8 cmd;
    u8 GOTOLABEL;
} AiIFIHeardJarnRecord;
typedef struct AiIFISeeSomeoneShotRecord {
    u8 cmd;
    u8 GOTOLABEL;
} AiIFISeeSomeoneShotRecord;
typedef struct AiIFISeeSomeoneDieRecord {
    u8 cmd;
    u8 GOTOLABEL;
} AiIFISeeSomeoneDieRecord;
typedef struct AiIFICouldSeeJarnRecord {
    u8 cmd;
    u8 GOTOLABEL;
} AiIFICouldSeeJarnRecord;
typedef struct AiIFICouldSeeJarnsStanRecord {
    u8 cmd;
    u8 GOTOLABEL;
} AiIFICouldSeeJarnsStanRecord;
typedef struct AiIFIWasShotRecentlyRecord {
    u8 cmd;
    u8 GOTOLABEL;
} AiIFIWasShotRecentlyRecord;
typedef struct AiIFIHeardJarnRecentlyRecord {
    u8 cmd;
    u8 GOTOLABEL;
} AiIFIHeardJarnRecentlyRecord;
typedef struct AiIFImInRoomWithChrRecord {
    u8 cmd;
    u8 CHR_NUM;
    u8 GOTOLABEL;
} AiIFImInRoomWithChrRecord;
typedef struct AiIFIveNotBeenSeenRecord {
    u8 cmd;
    u8 GOTOLABEL;
} AiIFIveNotBeenSeenRecord;
typedef struct AiIFImOnScreenRecord {
    u8 cmd;
    u8 GOTOLABEL;
} AiIFImOnScreenRecord;
typedef struct AiIFMyRoomIsOnScreenRecord {
    u8 cmd;
    u8 GOTOLABEL;
} AiIFMyRoomIsOnScreenRecord;
// PAD sits at offsets 1 and 2 and GOTOLABEL at 3, the same layout as AiIFJarnInRoomWithPadRecord.
// AiIFChrInRoomWithPadRecord has a CHR_NUM in front, which moves both along by one byte.
typedef struct AiIFRoomWithPadIsOnScreenRecord {
    u8 cmd;
    u8 PAD[2]; // u16
    u8 GOTOLABEL;
} AiIFRoomWithPadIsOnScreenRecord;
typedef struct AiIFImTargetedByJarnRecord {
    u8 cmd;
    u8 GOTOLABEL;
} AiIFImTargetedByJarnRecord;
typedef struct AiIFJarnMissedMeRecord {
    u8 cmd;
    u8 GOTOLABEL;
} AiIFJarnMissedMeRecord;
typedef struct AiIFMyAngleToJarnLessThanRecord {
    u8 cmd;
    // One byte holds 256 steps, 0 to 255, so a number of degrees above 255 would not fit as it
    // stands. The four angle tests share this layout, and their thresholds must all be taken in
    // the same way.
    u8 ANGLE;
    u8 GOTOLABEL;
} AiIFMyAngleToJarnLessThanRecord;
typedef struct AiIFMyAngleToJarnGreaterThanRecord {
    u8 cmd;
    u8 ANGLE;
    u8 GOTOLABEL;
} AiIFMyAngleToJarnGreaterThanRecord;
typedef struct AiIFMyAngleFromJarnLessThanRecord {
    u8 cmd;
    u8 ANGLE;
    u8 GOTOLABEL;
} AiIFMyAngleFromJarnLessThanRecord;
typedef struct AiIFMyAngleFromJarnGreaterThanRecord {
    u8 cmd;
    u8 ANGLE;
    u8 GOTOLABEL;
} AiIFMyAngleFromJarnGreaterThanRecord;
typedef struct AiIFMyDistanceToJarnLessThanDecimeterRecord {
    u8 cmd;
    // Unsigned and stored high byte first: 300 is 0x012C, so the bytes are 01 2C. Read with
    // aiArgU16, it ranges from 0 to 65535, and a threshold here can't be negative.
    u8 DISTANCE[2]; // u16
    u8 GOTOLABEL;
} AiIFMyDistanceToJarnLessThanDecimeterRecord;
typedef struct AiIFMyDistanceToJarnGreaterThanDecimeterRecord {
    u8 cmd;
    u8 DISTANCE[2]; // u16
    u8 GOTOLABEL;
} AiIFMyDistanceToJarnGreaterThanDecimeterRecord;
// Holds two 16-bit values in a row after CHR_NUM: DISTANCE at 2 and 3, PAD at 4 and 5, then
// GOTOLABEL at 6, for 7 bytes. Swapping the two would pass the size check and still turn each
// distance into a pad number.
typedef struct AiIFChrDistanceToPadLessThanDecimeterRecord {
    u8 cmd;
    u8 CHR_NUM;
    u8 DISTANCE[2]; // u16
    u8 PAD[2]; // u16
    u8 GOTOLABEL;
} AiIFChrDistanceToPadLessThanDecimeterRecord;
typedef struct AiIFChrDistanceToPadGreaterThanDecimeterRecord {
    u8 cmd;
    u8 CHR_NUM;
    u8 DISTANCE[2]; // u16
    u8 PAD[2]; // u16
    u8 GOTOLABEL;
} AiIFChrDistanceToPadGreaterThanDecimeterRecord;
// DISTANCE comes before CHR_NUM here, the other way round from
// AiIFChrDistanceToPadLessThanDecimeterRecord. The offsets are 1 and 2 for the distance, 3 for the
// chr and 4 for the label.
typedef struct AiIFMyDistanceToChrLessThanDecimeterRecord {
    u8 cmd;
    u8 DISTANCE[2]; // u16
    u8 CHR_NUM;
    u8 GOTOLABEL;
} AiIFMyDistanceToChrLessThanDecimeterRecord;
typedef struct AiIFMyDistanceToChrGreaterThanDecimeterRecord {
    u8 cmd;
    u8 DISTANCE[2]; // u16
    u8 CHR_NUM;
    u8 GOTOLABEL;
} AiIFMyDistanceToChrGreaterThanDecimeterRecord;
// No CHR_NUM is stored: the only inputs are the distance at offsets 1 and 2 and the label at 3.
// AiIFMyDistanceToChrLessThanDecimeterRecord is one byte longer because it does name a chr.
typedef struct AiTRYSettingMyPresetToChrWithinDistanceDecimeterRecord {
    u8 cmd;
    u8 DISTANCE[2]; // u16
    u8 GOTOLABEL;
} AiTRYSettingMyPresetToChrWithinDistanceDecimeterRecord;
// The same pair of 16-bit values as in the chr form, but without CHR_NUM: DISTANCE at 1, PAD at 3
// and GOTOLABEL at 5, for 6 bytes. Each field is one byte earlier than there.
typedef struct AiIFJarnDistanceToPadLessThanDecimeterRecord {
    u8 cmd;
    u8 DISTANCE[2]; // u16
    u8 PAD[2]; // u16
    u8 GOTOLABEL;
} AiIFJarnDistanceToPadLessThanDecimeterRecord;
typedef struct AiIFJarnDistanceToPadGreaterThanDecimeterRecord {
    u8 cmd;
    u8 DISTANCE[2]; // u16
    u8 PAD[2]; // u16
    u8 GOTOLABEL;
} AiIFJarnDistanceToPadGreaterThanDecimeterRecord;
typedef struct AiIFChrInRoomWithPadRecord {
    u8 cmd;
    u8 CHR_NUM;
    u8 PAD[2]; // u16
    u8 GOTOLABEL;
} AiIFChrInRoomWithPadRecord;
typedef struct AiIFJarnInRoomWithPadRecord {
    u8 cmd;
    u8 PAD[2]; // u16
    u8 GOTOLABEL;
} AiIFJarnInRoomWithPadRecord;
typedef struct AiIFJarnCollectedObjectRecord {
    u8 cmd;
    // A one-byte tag, so a list can refer to at most 256 different tags. Every OBJECT_TAG in the
    // other object, door and screen commands has the same width.
    u8 OBJECT_TAG;
    u8 GOTOLABEL;
} AiIFJarnCollectedObjectRecord;
typedef struct AiIFKeyDroppedRecord {
    u8 cmd;
    u8 KEY_ID;
    u8 GOTOLABEL;
} AiIFKeyDroppedRecord;
// ITEM_NUM is before OBJECT_TAG. Both are u8, so if they were swapped neither the compiler nor the
// size check would notice and the command would test the wrong pair.
typedef struct AiIFItemIsAttachedToObjectRecord {
    u8 cmd;
    u8 ITEM_NUM;
    u8 OBJECT_TAG;
    u8 GOTOLABEL;
} AiIFItemIsAttachedToObjectRecord;
typedef struct AiIFJarnHasItemEquippedRecord {
    u8 cmd;
    u8 ITEM_NUM;
    u8 GOTOLABEL;
} AiIFJarnHasItemEquippedRecord;
typedef struct AiIFObjectExistsRecord {
    u8 cmd;
    u8 OBJECT_TAG;
    u8 GOTOLABEL;
} AiIFObjectExistsRecord;
typedef struct AiIFObjectNotDestroyedRecord {
    u8 cmd;
    u8 OBJECT_TAG;
    u8 GOTOLABEL;
} AiIFObjectNotDestroyedRecord;
typedef struct AiIFObjectWasActivatedRecord {
    u8 cmd;
    u8 OBJECT_TAG;
    u8 GOTOLABEL;
} AiIFObjectWasActivatedRecord;
typedef struct AiIFJarnUsedGadgetOnObjectRecord {
    u8 cmd;
    u8 OBJECT_TAG;
    u8 GOTOLABEL;
} AiIFJarnUsedGadgetOnObjectRecord;
typedef struct AiActivateObjectRecord {
    u8 cmd;
    u8 OBJECT_TAG;
} AiActivateObjectRecord;
typedef struct AiDestroyObjectRecord {
    u8 cmd;
    u8 OBJECT_TAG;
} AiDestroyObjectRecord;
typedef struct AiDropObjectRecord {
    u8 cmd;
    u8 OBJECT_TAG;
} AiDropObjectRecord;
typedef struct AiChrDropAllConcealedItemsRecord {
    u8 cmd;
    u8 CHR_NUM;
} AiChrDropAllConcealedItemsRecord;
typedef struct AiChrDropAllHeldItemsRecord {
    u8 cmd;
    u8 CHR_NUM;
} AiChrDropAllHeldItemsRecord;
typedef struct AiJarnCollectObjectRecord {
    u8 cmd;
    u8 OBJECT_TAG;
} AiJarnCollectObjectRecord;
// The object is named before the chr, against the order of most records with a CHR_NUM, where it
// follows the opcode directly. Reading offset 1 as the chr number would give the object tag.
typedef struct AiChrEquipObjectRecord {
    u8 cmd;
    u8 OBJECT_TAG;
    u8 CHR_NUM;
} AiChrEquipObjectRecord;
// OBJECT_TAG at 1, then the pad number at 2 and 3, for 4 bytes. PAD must go through aiArgU16;
// taking PAD[0] alone would give 0 for every pad below 256.
typedef struct AiMoveObjectRecord {
    u8 cmd;
    u8 OBJECT_TAG;
    u8 PAD[2]; // u16
} AiMoveObjectRecord;
typedef struct AiDoorOpenRecord {
    u8 cmd;
    u8 OBJECT_TAG;
} AiDoorOpenRecord;
typedef struct AiDoorCloseRecord {
    u8 cmd;
    u8 OBJECT_TAG;
} AiDoorCloseRecord;
// Carries two values to compare, the tag at 1 and DOOR_STATE at 2, so the label moves to offset 3.
// AiIFDoorHasBeenOpenedBeforeRecord has no state byte and keeps its label at offset 2.
typedef struct AiIFDoorStateEqualRecord {
    u8 cmd;
    u8 OBJECT_TAG;
    u8 DOOR_STATE;
    u8 GOTOLABEL;
} AiIFDoorStateEqualRecord;
typedef struct AiIFDoorHasBeenOpenedBeforeRecord {
    u8 cmd;
    u8 OBJECT_TAG;
    u8 GOTOLABEL;
} AiIFDoorHasBeenOpenedBeforeRecord;
typedef struct AiDoorSetLockRecord {
    u8 cmd;
    u8 OBJECT_TAG;
    // One byte, so there is room for eight flag bits. The set, unset and test records keep it at
    // offset 2, so the same constant can be written in all three.
    u8 LOCK_FLAG;
} AiDoorSetLockRecord;
typedef struct AiDoorUnsetLockRecord {
    u8 cmd;
    u8 OBJECT_TAG;
    u8 LOCK_FLAG;
} AiDoorUnsetLockRecord;
typedef struct AiIFDoorLockEqualRecord {
    u8 cmd;
    u8 OBJECT_TAG;
    u8 LOCK_FLAG;
    u8 GOTOLABEL;
} AiIFDoorLockEqualRecord;
typedef struct AiIFObjectiveNumCompleteRecord {
    u8 cmd;
    u8 OBJ_NUM;
    u8 GOTOLABEL;
} AiIFObjectiveNumCompleteRecord;
typedef struct AiTRYUnknown6eRecord {
    u8 cmd;
    u8 val;
    u8 GOTOLABEL;
} AiTRYUnknown6eRecord;
typedef struct AiTRYUnknown6fRecord {
    u8 cmd;
    u8 val;
    u8 GOTOLABEL;
} AiTRYUnknown6fRecord;
typedef struct AiIFGameDifficultyLessThanRecord {
    u8 cmd;
    u8 DIFICULTY_ID;
    u8 GOTOLABEL;
} AiIFGameDifficultyLessThanRecord;
typedef struct AiIFGameDifficultyGreaterThanRecord {
    u8 cmd;
    u8 DIFICULTY_ID;
    u8 GOTOLABEL;
} AiIFGameDifficultyGreaterThanRecord;
// SECONDS is unsigned and 16 bits wide, so the longest time is 65535 seconds, a little over 18
// hours. When it is multiplied to get finer units, the product needs more than 16 bits.
typedef struct AiIFMissionTimeLessThanRecord {
    u8 cmd;
    u8 SECONDS[2]; // u16
    u8 GOTOLABEL;
} AiIFMissionTimeLessThanRecord;
typedef struct AiIFMissionTimeGreaterThanRecord {
    u8 cmd;
    u8 SECONDS[2]; // u16
    u8 GOTOLABEL;
} AiIFMissionTimeGreaterThanRecord;
// Laid out like the mission time tests, but the 16-bit value is named in minutes and not in
// seconds, so the two pairs can't share a conversion even though their bytes match.
typedef struct AiIFSystemPowerTimeLessThanRecord {
    u8 cmd;
    u8 MINUTES[2]; // u16
    u8 GOTOLABEL;
} AiIFSystemPowerTimeLessThanRecord;
typedef struct AiIFSystemPowerTimeGreaterThanRecord {
    u8 cmd;
    u8 MINUTES[2]; // u16
    u8 GOTOLABEL;
} AiIFSystemPowerTimeGreaterThanRecord;
typedef struct AiIFLevelIdLessThanRecord {
    u8 cmd;
    u8 LEVEL_ID;
    u8 GOTOLABEL;
} AiIFLevelIdLessThanRecord;
typedef struct AiIFLevelIdGreaterThanRecord {
    u8 cmd;
    u8 LEVEL_ID;
    u8 GOTOLABEL;
} AiIFLevelIdGreaterThanRecord;
typedef struct AiIFMyNumArghsLessThanRecord {
    u8 cmd;
    u8 val;
    u8 GOTOLABEL;
} AiIFMyNumArghsLessThanRecord;
typedef struct AiIFMyNumArghsGreaterThanRecord {
    u8 cmd;
    u8 val;
    u8 GOTOLABEL;
} AiIFMyNumArghsGreaterThanRecord;
typedef struct AiIFMyNumCloseArghsLessThanRecord {
    u8 cmd;
    u8 val;
    u8 GOTOLABEL;
} AiIFMyNumCloseArghsLessThanRecord;
typedef struct AiIFMyNumCloseArghsGreaterThanRecord {
    u8 cmd;
    u8 val;
    u8 GOTOLABEL;
} AiIFMyNumCloseArghsGreaterThanRecord;
// CHR_NUM at 1, HEALTH at 2 and the label at 3. The Jarn versions leave out the chr and have
// HEALTH at offset 1, so a shared reader has to take the offset from the record.
typedef struct AiIFChrHealthLessThanRecord {
    u8 cmd;
    u8 CHR_NUM;
    // A single byte, so the threshold can't be above 255, while AiSetMyHealthTotalRecord stores
    // its HEALTH in 16 bits. The two fields share a name but not a width.
    u8 HEALTH;
    u8 GOTOLABEL;
} AiIFChrHealthLessThanRecord;
typedef struct AiIFChrHealthGreaterThanRecord {
    u8 cmd;
    u8 CHR_NUM;
    u8 HEALTH;
    u8 GOTOLABEL;
} AiIFChrHealthGreaterThanRecord;
typedef struct AiIFChrWasDamagedSinceLastCheckRecord {
    u8 cmd;
    u8 CHR_NUM;
    u8 GOTOLABEL;
} AiIFChrWasDamagedSinceLastCheckRecord;
typedef struct AiIFJarnHealthLessThanRecord {
    u8 cmd;
    u8 HEALTH;
    u8 GOTOLABEL;
} AiIFJarnHealthLessThanRecord;
typedef struct AiIFJarnHealthGreaterThanRecord {
    u8 cmd;
    u8 HEALTH;
    u8 GOTOLABEL;
} AiIFJarnHealthGreaterThanRecord;
typedef struct AiSetMyMoraleRecord {
    u8 cmd;
    u8 val;
} AiSetMyMoraleRecord;
// val is unsigned, so this command can't carry a negative amount: a byte FF means 255 and not -1.
// That is why lowering the value takes an opcode of its own, AI_SubtractFromMyMorale, with the
// same layout.
typedef struct AiAddToMyMoraleRecord {
    u8 cmd;
    u8 val;
} AiAddToMyMoraleRecord;
typedef struct AiSubtractFromMyMoraleRecord {
    u8 cmd;
    u8 val;
} AiSubtractFromMyMoraleRecord;
typedef struct AiIFMyMoraleLessThanRecord {
    u8 cmd;
    u8 val;
    u8 GOTOLABEL;
} AiIFMyMoraleLessThanRecord;
// Has no threshold byte, so the label directly follows the opcode and the command is 2 bytes long,
// against 3 for AiIFMyMoraleLessThanRecord. The same difference exists between the two alertness
// tests.
typedef struct AiIFMyMoraleLessThanRandomRecord {
    u8 cmd;
    u8 GOTOLABEL;
} AiIFMyMoraleLessThanRandomRecord;
typedef struct AiSetMyAlertnessRecord {
    u8 cmd;
    u8 val;
} AiSetMyAlertnessRecord;
typedef struct AiAddToMyAlertnessRecord {
    u8 cmd;
    u8 val;
} AiAddToMyAlertnessRecord;
typedef struct AiSubtractFromMyAlertnessRecord {
    u8 cmd;
    u8 val;
} AiSubtractFromMyAlertnessRecord;
typedef struct AiIFMyAlertnessLessThanRecord {
    u8 cmd;
    // In the same place and of the same width as val in AiIFMyMoraleLessThanRecord, only under
    // another name, so both tests read their threshold from offset 1.
    u8 CHRBYTE;
    u8 GOTOLABEL;
} AiIFMyAlertnessLessThanRecord;
typedef struct AiIFMyAlertnessLessThanRandomRecord {
    u8 cmd;
    u8 GOTOLABEL;
} AiIFMyAlertnessLessThanRandomRecord;
typedef struct AiSetMyHearingScaleRecord {
    u8 cmd;
    // Two bytes, although the vision range and the grenade probability beside it take one. Read it
    // with aiArgU16; HEARING_SCALE[0] on its own is only the high byte.
    u8 HEARING_SCALE[2]; // u16
} AiSetMyHearingScaleRecord;
typedef struct AiSetMyVisionRangeRecord {
    u8 cmd;
    u8 VISION_RANGE;
} AiSetMyVisionRangeRecord;
typedef struct AiSetMyGrenadeProbabilityRecord {
    u8 cmd;
    u8 GRENADE_PROB;
} AiSetMyGrenadeProbabilityRecord;
typedef struct AiSetMyChrNumRecord {
    u8 cmd;
    u8 CHR_NUM;
} AiSetMyChrNumRecord;
typedef struct AiSetMyHealthTotalRecord {
    u8 cmd;
    // Unsigned 16 bits, 0 to 65535. A total of 400 is 0x0190 and is stored as 01 90.
    // AiSetMyArmourRecord stores its AMOUNT in the same way.
    u8 HEALTH[2]; // u16
} AiSetMyHealthTotalRecord;
typedef struct AiSetMyArmourRecord {
    u8 cmd;
    u8 AMOUNT[2]; // u16
} AiSetMyArmourRecord;
typedef struct AiSetMySpeedRatingRecord {
    u8 cmd;
    // Signed, so ratings run from -128 to 127. The speed, argh and accuracy records all use s8
    // here, while the morale and alertness values are u8; a stored C8 is -56 in this record and
    // 200 in those.
    s8 val;
} AiSetMySpeedRatingRecord;
typedef struct AiSetMyArghRatingRecord {
    u8 cmd;
    s8 val;
} AiSetMyArghRatingRecord;
typedef struct AiSetMyAccuracyRatingRecord {
    u8 cmd;
    s8 val;
} AiSetMyAccuracyRatingRecord;
typedef struct AiSetMyFlags2Record {
    u8 cmd;
    // Eight flags at most, in one byte. The chr forms that follow use the same width, but there
    // BITS is at offset 2 because CHR_NUM comes first.
    u8 BITS;
} AiSetMyFlags2Record;
typedef struct AiUnsetMyFlags2Record {
    u8 cmd;
    u8 BITS;
} AiUnsetMyFlags2Record;
typedef struct AiIFMyFlags2HasRecord {
    u8 cmd;
    u8 BITS;
    u8 GOTOLABEL;
} AiIFMyFlags2HasRecord;
typedef struct AiSetChrBitfieldRecord {
    u8 cmd;
    u8 CHR_NUM;
    u8 BITS;
} AiSetChrBitfieldRecord;
typedef struct AiUnsetChrBitfieldRecord {
    u8 cmd;
    u8 CHR_NUM;
    u8 BITS;
} AiUnsetChrBitfieldRecord;
// One byte longer than AiIFMyFlags2HasRecord because of CHR_NUM: the bits are at offset 2 and the
// label at 3.
typedef struct AiIFChrBitfieldHasRecord {
    u8 cmd;
    u8 CHR_NUM;
    u8 BITS;
    u8 GOTOLABEL;
} AiIFChrBitfieldHasRecord;
typedef struct AiSetObjectiveBitfieldRecord {
    u8 cmd;
    // Four bytes with the highest first, starting at the odd offset 1. The flag 0x00000100 is
    // stored as 00 00 01 00. Copying the four bytes into a u32 on a little-endian machine would
    // give 0x00010000, so masks have to be read with aiArgU32.
    u8 BITFIELD[4]; // u32
} AiSetObjectiveBitfieldRecord;
typedef struct AiUnsetObjectiveBitfieldRecord {
    u8 cmd;
    u8 BITFIELD[4]; // u32
} AiUnsetObjectiveBitfieldRecord;
typedef struct AiIFObjectiveBitfieldHasRecord {
    u8 cmd;
    u8 BITS[4]; // u32
    u8 GOTOLABEL;
} AiIFObjectiveBitfieldHasRecord;
// Mask at offsets 1 to 4, 5 bytes in all. The form for another chr puts CHR_NUM at offset 1 and
// moves the mask to 2 to 5, so reading one with the other's record shifts the whole mask by eight
// bits.
typedef struct AiSetMychrflagsRecord {
    u8 cmd;
    u8 CHRFLAGS[4]; // u32
} AiSetMychrflagsRecord;
typedef struct AiUnsetMychrflagsRecord {
    u8 cmd;
    u8 CHRFLAGS[4]; // u32
} AiUnsetMychrflagsRecord;
typedef struct AiIFMychrflagsHasRecord {
    u8 cmd;
    u8 CHRFLAGS[4]; // u32
    u8 GOTOLABEL;
} AiIFMychrflagsHasRecord;
typedef struct AiSetChrchrflagsRecord {
    u8 cmd;
    u8 CHR_NUM;
    u8 CHRFLAGS[4]; // u32
} AiSetChrchrflagsRecord;
typedef struct AiUnsetChrchrflagsRecord {
    u8 cmd;
    u8 CHR_NUM;
    u8 CHRFLAGS[4]; // u32
} AiUnsetChrchrflagsRecord;
// The longest of the chr flag commands: CHR_NUM at 1, the mask at 2 to 5 and the label at 6, for 7
// bytes.
typedef struct AiIFChrchrflagsHasRecord {
    u8 cmd;
    u8 CHR_NUM;
    u8 CHRFLAGS[4]; // u32
    u8 GOTOLABEL;
} AiIFChrchrflagsHasRecord;
typedef struct AiSetObjectFlagsRecord {
    u8 cmd;
    u8 OBJECT_TAG;
    u8 BITFIELD[4]; // u32
} AiSetObjectFlagsRecord;
typedef struct AiUnsetObjectFlagsRecord {
    u8 cmd;
    u8 OBJECT_TAG;
    u8 BITFIELD[4]; // u32
} AiUnsetObjectFlagsRecord;
typedef struct AiIFObjectFlagsHasRecord {
    u8 cmd;
    u8 OBJECT_TAG;
    u8 BITS[4]; // u32
    u8 GOTOLABEL;
} AiIFObjectFlagsHasRecord;
// The same bytes as AiSetObjectFlagsRecord: the tag at 1 and the mask at 2 to 5. Nothing in the
// arguments tells the two flag words apart; that choice is in the opcode alone.
typedef struct AiSetObjectFlags2Record {
    u8 cmd;
    u8 OBJECT_TAG;
    u8 BITS[4]; // u32
} AiSetObjectFlags2Record;
typedef struct AiUnsetObjectFlags2Record {
    u8 cmd;
    u8 OBJECT_TAG;
    u8 BITS[4]; // u32
} AiUnsetObjectFlags2Record;
typedef struct AiIFObjectFlags2HasRecord {
    u8 cmd;
    u8 OBJECT_TAG;
    u8 BITFIELD[4]; // u32
    u8 GOTOLABEL;
} AiIFObjectFlags2HasRecord;
typedef struct AiSetMyChrPresetRecord {
    u8 cmd;
    u8 PRESET;
} AiSetMyChrPresetRecord;
// The preset for a chr is a chr number in one byte, so both CHR_NUM and PRESET are single bytes
// and the command is 3 bytes long. The pad version, AiSetChrPadPresetRecord, is 4 bytes because
// its preset takes two.
typedef struct AiSetChrChrPresetRecord {
    u8 cmd;
    u8 CHR_NUM;
    u8 PRESET;
} AiSetChrChrPresetRecord;
typedef struct AiSetMyPadPresetRecord {
    u8 cmd;
    u8 PAD_PRESET[2]; // u16
} AiSetMyPadPresetRecord;
typedef struct AiSetChrPadPresetRecord {
    u8 cmd;
    u8 CHR_NUM;
    u8 PAD_PRESET[2]; // u16
} AiSetChrPadPresetRecord;
// The struct describes only the start of the command. Its real length is one opcode byte, the
// characters and the closing zero: the text "abc" takes 1 + 3 + 1 = 5 bytes. Adding sizeof, which
// is 2, would land inside any text that isn't empty, and the letters would then be read as
// opcodes.
typedef struct AiPRINTRecord {
    u8 cmd;
    // Declared with one element to mark where the text begins; the characters run on past the
    // array in the list. Declare no copy of this struct to hold a command, since it would keep
    // only the first character, and read the text through a pointer into the list.
    char text[1]; // zero-terminated
} AiPRINTRecord;
typedef struct AiMyTimerStartRecord {
    u8 cmd;
} AiMyTimerStartRecord;
typedef struct AiMyTimerResetRecord {
    u8 cmd;
} AiMyTimerResetRecord;
typedef struct AiMyTimerPauseRecord {
    u8 cmd;
} AiMyTimerPauseRecord;
typedef struct AiMyTimerResumeRecord {
    u8 cmd;
} AiMyTimerResumeRecord;
typedef struct AiIFMyTimerIsNotRunningRecord {
    u8 cmd;
    u8 GOTOLABEL;
} AiIFMyTimerIsNotRunningRecord;
typedef struct AiIFMyTimerLessThanTicksRecord {
    u8 cmd;
    // The one kind of argument with three bytes. The largest value is 0xFFFFFF, 16777215; 3600
    // ticks is 0x000E10 and is stored as 00 0E 10. Use aiArgU24, because aiArgU32 would take in
    // GOTOLABEL as the lowest byte.
    u8 TICKS[3]; // u24
    u8 GOTOLABEL;
} AiIFMyTimerLessThanTicksRecord;
typedef struct AiIFMyTimerGreaterThanTicksRecord {
    u8 cmd;
    u8 TICKS[3]; // u24
    u8 GOTOLABEL;
} AiIFMyTimerGreaterThanTicksRecord;
typedef struct AiHudCountdownShowRecord {
    u8 cmd;
} AiHudCountdownShowRecord;
typedef struct AiHudCountdownHideRecord {
    u8 cmd;
} AiHudCountdownHideRecord;
// The only one of the countdown show, hide, set, stop and start commands with an argument, so it
// is 3 bytes long where the others are 1.
typedef struct AiHudCountdownSetRecord {
    u8 cmd;
    u8 SECONDS[2]; // u16
} AiHudCountdownSetRecord;
typedef struct AiHudCountdownStopRecord {
    u8 cmd;
} AiHudCountdownStopRecord;
typedef struct AiHudCountdownStartRecord {
    u8 cmd;
} AiHudCountdownStartRecord;
typedef struct AiIFHudCountdownIsNotRunningRecord {
    u8 cmd;
    u8 GOTOLABEL;
} AiIFHudCountdownIsNotRunningRecord;
// SECONDS is at offsets 1 and 2, as in AiHudCountdownSetRecord, so a value set there and a value
// tested here are stored in the same form. The label follows at offset 3.
typedef struct AiIFHudCountdownLessThanRecord {
    u8 cmd;
    u8 SECONDS[2]; // u16
    u8 GOTOLABEL;
} AiIFHudCountdownLessThanRecord;
typedef struct AiIFHudCountdownGreaterThanRecord {
    u8 cmd;
    u8 SECONDS[2]; // u16
    u8 GOTOLABEL;
} AiIFHudCountdownGreaterThanRecord;
// Offsets are BODY_NUM 1, HEAD_NUM 2, PAD 3, AI_LIST_ID 5, BITFIELD 7 and GOTOLABEL 11, which
// makes 12 bytes. Three widths are mixed here, so each field needs its own helper: aiArgU16 for
// the pad and the list, aiArgU32 for the flags.
typedef struct AiTRYSpawningChrAtPadRecord {
    u8 cmd;
    u8 BODY_NUM;
    // Signed while BODY_NUM is unsigned, so a list can store a negative head number: FF reads as
    // -1. Changing this to u8 would turn it into 255.
    s8 HEAD_NUM;
    u8 PAD[2]; // u16
    u8 AI_LIST_ID[2]; // u16
    u8 BITFIELD[4]; // u32
    u8 GOTOLABEL;
} AiTRYSpawningChrAtPadRecord;
// A one-byte CHR_NUM_TARGET takes the place of the two-byte PAD of the other spawn command.
// Everything after it is therefore one byte earlier: the list id at 4, the flags at 6 and the
// label at 10, for 11 bytes and not 12.
typedef struct AiTRYSpawningChrNextToChrRecord {
    u8 cmd;
    u8 BODY_NUM;
    s8 HEAD_NUM;
    u8 CHR_NUM_TARGET;
    u8 AI_LIST_ID[2]; // u16
    u8 BITFIELD[4]; // u32
    u8 GOTOLABEL;
} AiTRYSpawningChrNextToChrRecord;
// PROP_NUM at 1, ITEM_NUM at 3, the 32-bit PROPFLAG at 4 to 7 and GOTOLABEL at 8, for 9 bytes.
typedef struct AiTRYGiveMeItemRecord {
    u8 cmd;
    u8 PROP_NUM[2]; // u16
    u8 ITEM_NUM;
    u8 PROPFLAG[4]; // u32
    u8 GOTOLABEL;
} AiTRYGiveMeItemRecord;
// Like AiTRYGiveMeItemRecord without ITEM_NUM, so the 32-bit flags start at offset 3 and not at 4,
// and the command is 8 bytes long.
typedef struct AiTRYGiveMeHatRecord {
    u8 cmd;
    u8 PROP_NUM[2]; // u16
    u8 PROP_BITFIELD[4]; // u32
    u8 GOTOLABEL;
} AiTRYGiveMeHatRecord;
typedef struct AiTRYCloningChrRecord {
    u8 cmd;
    u8 CHR_NUM;
    u8 AI_LIST_ID[2]; // u16
    u8 GOTOLABEL;
} AiTRYCloningChrRecord;
typedef struct AiTextPrintBottomRecord {
    u8 cmd;
    // A 16-bit number and not characters, in contrast to AiPRINTRecord, which holds its text in
    // the list itself. This command therefore has a fixed length of 3 bytes.
    u8 txt[2]; // u16
} AiTextPrintBottomRecord;
typedef struct AiTextPrintTopRecord {
    u8 cmd;
    u8 txt[2]; // u16
} AiTextPrintTopRecord;
// The sound number comes first and the channel last, at offset 3. The other channel commands put
// the channel or slot byte right after the opcode, so offset 1 means something else here.
typedef struct AiSfxPlayRecord {
    u8 cmd;
    u8 SOUND_NUM[2]; // u16
    u8 CHANNEL_NUM;
} AiSfxPlayRecord;
// slotID at 1, the object tag at 2 and the sound id at 3 and 4. The pad version stores a two-byte
// PAD where the tag is, so its sound id starts one byte later, at 4.
typedef struct AiSfxEmitFromObjectRecord {
    u8 cmd;
    u8 slotID;
    u8 OBJECT_TAG;
    u8 sfxID[2]; // u16
} AiSfxEmitFromObjectRecord;
typedef struct AiSfxEmitFromPadRecord {
    u8 cmd;
    u8 slotID;
    u8 PAD[2]; // u16
    u8 sfxID[2]; // u16
} AiSfxEmitFromPadRecord;
typedef struct AiSfxSetChannelVolumeRecord {
    u8 cmd;
    u8 slotID;
    // Signed, so it needs aiArgS16, while the field of the same name in
    // AiSfxFadeChannelVolumeRecord is marked unsigned. The two agree up to 7FFF, 32767; from 8000
    // on, the same bytes are negative here and positive there.
    u8 TARGET_VOLUME[2]; // s16
    u8 sfxID[2]; // u16
} AiSfxSetChannelVolumeRecord;
typedef struct AiSfxFadeChannelVolumeRecord {
    u8 cmd;
    u8 slotID;
    u8 TARGET_VOLUME[2]; // u16
    u8 sfxID[2]; // u16
} AiSfxFadeChannelVolumeRecord;
typedef struct AiSfxStopChannelRecord {
    u8 cmd;
    u8 CHANNEL_NUM;
} AiSfxStopChannelRecord;
typedef struct AiIFSfxChannelVolumeLessThanRecord {
    u8 cmd;
    u8 slotID;
    u8 VOLUME[2]; // s16
    u8 GOTOLABEL;
} AiIFSfxChannelVolumeLessThanRecord;
typedef struct AiVehicleStartPathRecord {
    u8 cmd;
    u8 PATH_NUM;
} AiVehicleStartPathRecord;
// Two unsigned 16-bit values, TOP_SPEED at 1 and ACCELERATION_TIME60 at 3, for 5 bytes.
// AiAircraftRotorSpeedRecord has the same shape, so neither a speed nor a time can be negative in
// either command.
typedef struct AiVehicleSpeedRecord {
    u8 cmd;
    u8 TOP_SPEED[2]; // u16
    u8 ACCELERATION_TIME60[2]; // u16
} AiVehicleSpeedRecord;
typedef struct AiAircraftRotorSpeedRecord {
    u8 cmd;
    u8 ROTOR_SPEED[2]; // u16
    u8 ACCELERATION_TIME60[2]; // u16
} AiAircraftRotorSpeedRecord;
typedef struct AiIFCameraIsInIntroRecord {
    u8 cmd;
    u8 GOTOLABEL;
} AiIFCameraIsInIntroRecord;
typedef struct AiIFCameraIsInJarnSwirlRecord {
    u8 cmd;
    u8 GOTOLABEL;
} AiIFCameraIsInJarnSwirlRecord;
// Three single bytes follow the opcode: the object, then the screen on it, then the bank. All are
// u8, so only their order tells them apart.
typedef struct AiTvChangeScreenBankRecord {
    u8 cmd;
    u8 OBJECT_TAG;
    u8 SCREEN_INDEX;
    u8 SCREEN_BANK;
} AiTvChangeScreenBankRecord;
typedef struct AiIFJarnInTankRecord {
    u8 cmd;
    u8 GOTOLABEL;
} AiIFJarnInTankRecord;
typedef struct AiEndLevelRecord {
    u8 cmd;
} AiEndLevelRecord;
typedef struct AiCameraReturnToJarnRecord {
    u8 cmd;
} AiCameraReturnToJarnRecord;
typedef struct AiCameraLookAtJarnFromPadRecord {
    u8 cmd;
    u8 PAD[2]; // u16
} AiCameraLookAtJarnFromPadRecord;
// Both flags take two bytes each, although they are flags. The last pair belongs to the stored
// command whether or not its value is used: without it the record would be 4 bytes and not 6, and
// the next command would be read from the middle of this one.
typedef struct AiCameraSwitchRecord {
    u8 cmd;
    u8 OBJECT_TAG;
    u8 LOOK_AT_JARN_FLAG[2]; // u16
    u8 UNUSED_FLAG[2]; // u16
} AiCameraSwitchRecord;
typedef struct AiIFJarnYPosLessThanRecord {
    u8 cmd;
    // Signed, since a height can lie below zero. A threshold of -100 is stored as FF 9C; aiArgS16
    // gives -100, while aiArgU16 would give 65436.
    u8 Y_POS[2]; // s16
    u8 GOTOLABEL;
} AiIFJarnYPosLessThanRecord;
// Takes one argument byte, but its counterpart AiJarnEnableControlRecord takes none, so the pair
// differ in length: 2 bytes against 1.
typedef struct AiJarnDisableControlRecord {
    u8 cmd;
    u8 val;
} AiJarnDisableControlRecord;
typedef struct AiJarnEnableControlRecord {
    u8 cmd;
} AiJarnEnableControlRecord;
typedef struct AiTRYTeleportingChrToPadRecord {
    u8 cmd;
    u8 CHR_NUM;
    u8 PAD[2]; // u16
    u8 GOTOLABEL;
} AiTRYTeleportingChrToPadRecord;
typedef struct AiScreenFadeToBlackRecord {
    u8 cmd;
} AiScreenFadeToBlackRecord;
typedef struct AiScreenFadeFromBlackRecord {
    u8 cmd;
} AiScreenFadeFromBlackRecord;
typedef struct AiIFScreenFadeCompletedRecord {
    u8 cmd;
    u8 GOTOLABEL;
} AiIFScreenFadeCompletedRecord;
typedef struct AiHideAllChrsRecord {
    u8 cmd;
} AiHideAllChrsRecord;
typedef struct AiShowAllChrsRecord {
    u8 cmd;
} AiShowAllChrsRecord;
typedef struct AiDoorOpenInstantRecord {
    u8 cmd;
    u8 OBJECT_TAG;
} AiDoorOpenInstantRecord;
typedef struct AiChrRemoveItemInHandRecord {
    u8 cmd;
    u8 CHR_NUM;
    u8 HAND_INDEX;
} AiChrRemoveItemInHandRecord;
// NUMBER is signed, unlike the thresholds in most other tests, so it runs from -128 to 127. The
// label is at offset 2.
typedef struct AiIfNumberOfActivePlayersLessThanRecord {
    u8 cmd;
    s8 NUMBER;
    u8 GOTOLABEL;
} AiIfNumberOfActivePlayersLessThanRecord;
typedef struct AiIFJarnItemTotalAmmoLessThanRecord {
    u8 cmd;
    s8 ITEM_NUM;
    // Signed and one byte wide, so the highest total that can be tested is 127. A stored 80 would
    // read as -128.
    s8 AMMO_TOTAL;
    u8 GOTOLABEL;
} AiIFJarnItemTotalAmmoLessThanRecord;
typedef struct AiJarnEquipItemRecord {
    u8 cmd;
    s8 ITEM_NUM;
} AiJarnEquipItemRecord;
typedef struct AiJarnEquipItemCinemaRecord {
    u8 cmd;
    s8 ITEM_NUM;
} AiJarnEquipItemCinemaRecord;
// Two signed speeds, X at 1 and Z at 2, so a movement can go either way along each axis: the bytes
// 0A F6 are 10 and -10. There is no value for Y.
typedef struct AiJarnSetLockedVelocityRecord {
    u8 cmd;
    s8 X_SPEED60;
    s8 Z_SPEED60;
} AiJarnSetLockedVelocityRecord;
typedef struct AiIFObjectInRoomWithPadRecord {
    u8 cmd;
    u8 OBJECT_TAG;
    u8 PAD[2]; // u16
    u8 GOTOLABEL;
} AiIFObjectInRoomWithPadRecord;
typedef struct AiIFImFiringAndLockedForwardRecord {
    u8 cmd;
    u8 GOTOLABEL;
} AiIFImFiringAndLockedForwardRecord;
typedef struct AiIFImFiringRecord {
    u8 cmd;
    u8 GOTOLABEL;
} AiIFImFiringRecord;
typedef struct AiSwitchSkyRecord {
    u8 cmd;
} AiSwitchSkyRecord;
typedef struct AiTriggerFadeAndExitLevelOnButtonPressRecord {
    u8 cmd;
} AiTriggerFadeAndExitLevelOnButtonPressRecord;
typedef struct AiIFJarnIsDeadRecord {
    u8 cmd;
    u8 GOTOLABEL;
} AiIFJarnIsDeadRecord;
typedef struct AiJarnDisableDamageAndPickupsRecord {
    u8 cmd;
} AiJarnDisableDamageAndPickupsRecord;
typedef struct AiJarnHideWeaponsRecord {
    u8 cmd;
} AiJarnHideWeaponsRecord;
// Six 16-bit values fill offsets 1 to 12, for 13 bytes. Signed and unsigned ones alternate
// unevenly, so each must be read with the helper its note names: an ORBIT_SPEED60 of FF FF is -1
// through aiArgS16 but 65535 through aiArgU16.
typedef struct AiCameraOrbitPadRecord {
    u8 cmd;
    u8 LAT_DISTANCE[2]; // u16
    u8 VERT_DISTANCE[2]; // s16
    u8 ORBIT_SPEED60[2]; // s16
    u8 PAD[2]; // u16
    u8 Y_POS_OFFSET[2]; // s16
    u8 INITIAL_ROTATION[2]; // u16
} AiCameraOrbitPadRecord;
typedef struct AiCreditsRollRecord {
    u8 cmd;
} AiCreditsRollRecord;
typedef struct AiIFCreditsHasCompletedRecord {
    u8 cmd;
    u8 GOTOLABEL;
} AiIFCreditsHasCompletedRecord;
typedef struct AiIFObjectiveAllCompletedRecord {
    u8 cmd;
    u8 GOTOLABEL;
} AiIFObjectiveAllCompletedRecord;
typedef struct AiIFFolderActorIsEqualRecord {
    u8 cmd;
    s8 JARN_ACTOR_INDEX;
    u8 GOTOLABEL;
} AiIFFolderActorIsEqualRecord;
typedef struct AiIFJarnDamageAndPickupsDisabledRecord {
    u8 cmd;
    u8 GOTOLABEL;
} AiIFJarnDamageAndPickupsDisabledRecord;
// The slot is signed and the two durations are unsigned, so a negative slot number can be stored
// while a duration runs from 0 to 255 seconds. AiMusicStopSlotRecord keeps the slot at the same
// offset with the same sign.
typedef struct AiMusicPlaySlotRecord {
    u8 cmd;
    s8 MUSIC_SLOT;
    u8 SECONDS_STOPPED_DURATION;
    u8 SECONDS_TOTAL_DURATION;
} AiMusicPlaySlotRecord;
typedef struct AiMusicStopSlotRecord {
    u8 cmd;
    s8 MUSIC_SLOT;
} AiMusicStopSlotRecord;
typedef struct AiTriggerExplosionsAroundJarnRecord {
    u8 cmd;
} AiTriggerExplosionsAroundJarnRecord;
typedef struct AiIFKilledCiviliansGreaterThanRecord {
    u8 cmd;
    // One unsigned byte, so the count tested against can't be above 255.
    u8 CIVILIANS_KILLED;
    u8 GOTOLABEL;
} AiIFKilledCiviliansGreaterThanRecord;
typedef struct AiIFChrWasShotSinceLastCheckRecord {
    u8 cmd;
    u8 CHR_NUM;
    u8 GOTOLABEL;
} AiIFChrWasShotSinceLastCheckRecord;
typedef struct AiJarnKilledInActionRecord {
    u8 cmd;
} AiJarnKilledInActionRecord;
typedef struct AiRaiseArmsRecord {
    u8 cmd;
} AiRaiseArmsRecord;
typedef struct AiGasLeakAndFadeFogRecord {
    u8 cmd;
} AiGasLeakAndFadeFogRecord;
typedef struct AiObjectRocketLaunchRecord {
    u8 cmd;
    u8 OBJECT_TAG;
} AiObjectRocketLaunchRecord;

// Each check fixes the length of one command, in opcode order, and its text names the opcode in
// the compiler's error. A failure means that a field was added, dropped or widened, or that
// padding crept in, and stored lists would then be read out of step. The checks look at the size
// only: two fields of equal width that change places still pass, so the field order has to be
// compared by hand. A new command needs its own line here.
static_assert(sizeof(AiGotoNextRecord) == 2, "AI_GotoNext");
static_assert(sizeof(AiGotoFirstRecord) == 2, "AI_GotoFirst");
static_assert(sizeof(AiLabelRecord) == 2, "AI_Label");
static_assert(sizeof(AiYieldRecord) == 1, "AI_Yield");
static_assert(sizeof(AiEndListRecord) == 1, "AI_EndList");
static_assert(sizeof(AiSetChrAiListRecord) == 4, "AI_SetChrAiList");
static_assert(sizeof(AiSetReturnAiListRecord) == 3, "AI_SetReturnAiList");
static_assert(sizeof(AiReturnRecord) == 1, "AI_Return");
static_assert(sizeof(AiStopRecord) == 1, "AI_Stop");
static_assert(sizeof(AiKneelRecord) == 1, "AI_Kneel");
static_assert(sizeof(AiPlayAnimationRecord) == 9, "AI_PlayAnimation");
static_assert(sizeof(AiIFPlayingAnimationRecord) == 2, "AI_IFPlayingAnimation");
static_assert(sizeof(AiPointAtJarnRecord) == 1, "AI_PointAtJarn");
static_assert(sizeof(AiLookSurprisedRecord) == 1, "AI_LookSurprised");
static_assert(sizeof(AiTRYSidesteppingRecord) == 2, "AI_TRYSidestepping");
static_assert(sizeof(AiTRYSideHoppingRecord) == 2, "AI_TRYSideHopping");
static_assert(sizeof(AiTRYSideRunningRecord) == 2, "AI_TRYSideRunning");
static_assert(sizeof(AiTRYFiringWalkRecord) == 2, "AI_TRYFiringWalk");
static_assert(sizeof(AiTRYFiringRunRecord) == 2, "AI_TRYFiringRun");
static_assert(sizeof(AiTRYFiringRollRecord) == 2, "AI_TRYFiringRoll");
static_assert(sizeof(AiTRYFireOrAimAtTargetRecord) == 6, "AI_TRYFireOrAimAtTarget");
static_assert(sizeof(AiTRYFireOrAimAtTargetKneelRecord) == 6, "AI_TRYFireOrAimAtTargetKneel");
static_assert(sizeof(AiTRYFireOrAimAtTargetUpdateRecord) == 6, "AI_TRYFireOrAimAtTargetUpdate");
static_assert(sizeof(AiTRYFacingTargetRecord) == 6, "AI_TRYFacingTarget");
static_assert(sizeof(AiHitChrWithItemRecord) == 4, "AI_HitChrWithItem");
static_assert(sizeof(AiChrHitChrRecord) == 4, "AI_ChrHitChr");
static_assert(sizeof(AiTRYThrowingGrenadeRecord) == 2, "AI_TRYThrowingGrenade");
static_assert(sizeof(AiTRYDroppingItemRecord) == 5, "AI_TRYDroppingItem");
static_assert(sizeof(AiRunToPadRecord) == 3, "AI_RunToPad");
static_assert(sizeof(AiRunToPadPresetRecord) == 1, "AI_RunToPadPreset");
static_assert(sizeof(AiWalkToPadRecord) == 3, "AI_WalkToPad");
static_assert(sizeof(AiSprintToPadRecord) == 3, "AI_SprintToPad");
static_assert(sizeof(AiStartPatrolRecord) == 2, "AI_StartPatrol");
static_assert(sizeof(AiSurrenderRecord) == 1, "AI_Surrender");
static_assert(sizeof(AiRemoveMeRecord) == 1, "AI_RemoveMe");
static_assert(sizeof(AiChrRemoveInstantRecord) == 2, "AI_ChrRemoveInstant");
static_assert(sizeof(AiTRYTriggeringAlarmAtPadRecord) == 4, "AI_TRYTriggeringAlarmAtPad");
static_assert(sizeof(AiAlarmOnRecord) == 1, "AI_AlarmOn");
static_assert(sizeof(AiAlarmOffRecord) == 1, "AI_AlarmOff");
static_assert(sizeof(AiTRYRunFromJarnRecord) == 2, "AI_TRYRunFromJarn");
static_assert(sizeof(AiTRYRunToJarnRecord) == 2, "AI_TRYRunToJarn");
static_assert(sizeof(AiTRYWalkToJarnRecord) == 2, "AI_TRYWalkToJarn");
static_assert(sizeof(AiTRYSprintToJarnRecord) == 2, "AI_TRYSprintToJarn");
static_assert(sizeof(AiTRYFindCoverRecord) == 2, "AI_TRYFindCover");
static_assert(sizeof(AiTRYRunToChrRecord) == 3, "AI_TRYRunToChr");
static_assert(sizeof(AiTRYWalkToChrRecord) == 3, "AI_TRYWalkToChr");
static_assert(sizeof(AiTRYSprintToChrRecord) == 3, "AI_TRYSprintToChr");
static_assert(sizeof(AiIFImOnPatrolOrStoppedRecord) == 2, "AI_IFImOnPatrolOrStopped");
static_assert(sizeof(AiIFChrDyingOrDeadRecord) == 3, "AI_IFChrDyingOrDead");
static_assert(sizeof(AiIFChrDoesNotExistRecord) == 3, "AI_IFChrDoesNotExist");
static_assert(sizeof(AiIFISeeJarnRecord) == 2, "AI_IFISeeJarn");
static_assert(sizeof(AiSetNewRandomRecord) == 1, "AI_SetNewRandom");
static_assert(sizeof(AiIFRandomLessThanRecord) == 3, "AI_IFRandomLessThan");
static_assert(sizeof(AiIFRandomGreaterThanRecord) == 3, "AI_IFRandomGreaterThan");
static_assert(sizeof(AiIFICanHearAlarmRecord) == 2, "AI_IFICanHearAlarm");
static_assert(sizeof(AiIFAlarmIsOnRecord) == 2, "AI_IFAlarmIsOn");
static_assert(sizeof(AiIFGasIsLeakingRecord) == 2, "AI_IFGasIsLeaking");
static_assert(sizeof(AiIFIHeardJarnRecord) == 2, "AI_IFIHeardJarn");
static_assert(sizeof(AiIFISeeSomeoneShotRecord) == 2, "AI_IFISeeSomeoneShot");
static_assert(sizeof(AiIFISeeSomeoneDieRecord) == 2, "AI_IFISeeSomeoneDie");
static_assert(sizeof(AiIFICouldSeeJarnRecord) == 2, "AI_IFICouldSeeJarn");
static_assert(sizeof(AiIFICouldSeeJarnsStanRecord) == 2, "AI_IFICouldSeeJarnsStan");
static_assert(sizeof(AiIFIWasShotRecentlyRecord) == 2, "AI_IFIWasShotRecently");
static_assert(sizeof(AiIFIHeardJarnRecentlyRecord) == 2, "AI_IFIHeardJarnRecently");
static_assert(sizeof(AiIFImInRoomWithChrRecord) == 3, "AI_IFImInRoomWithChr");
static_assert(sizeof(AiIFIveNotBeenSeenRecord) == 2, "AI_IFIveNotBeenSeen");
static_assert(sizeof(AiIFImOnScreenRecord) == 2, "AI_IFImOnScreen");
static_assert(sizeof(AiIFMyRoomIsOnScreenRecord) == 2, "AI_IFMyRoomIsOnScreen");
static_assert(sizeof(AiIFRoomWithPadIsOnScreenRecord) == 4, "AI_IFRoomWithPadIsOnScreen");
static_assert(sizeof(AiIFImTargetedByJarnRecord) == 2, "AI_IFImTargetedByJarn");
static_assert(sizeof(AiIFJarnMissedMeRecord) == 2, "AI_IFJarnMissedMe");
static_assert(sizeof(AiIFMyAngleToJarnLessThanRecord) == 3, "AI_IFMyAngleToJarnLessThan");
static_assert(sizeof(AiIFMyAngleToJarnGreaterThanRecord) == 3, "AI_IFMyAngleToJarnGreaterThan");
static_assert(sizeof(AiIFMyAngleFromJarnLessThanRecord) == 3, "AI_IFMyAngleFromJarnLessThan");
static_assert(sizeof(AiIFMyAngleFromJarnGreaterThanRecord) == 3, "AI_IFMyAngleFromJarnGreaterThan");
static_assert(sizeof(AiIFMyDistanceToJarnLessThanDecimeterRecord) == 4, "AI_IFMyDistanceToJarnLessThanDecimeter");
static_assert(sizeof(AiIFMyDistanceToJarnGreaterThanDecimeterRecord) == 4, "AI_IFMyDistanceToJarnGreaterThanDecimeter");
static_assert(sizeof(AiIFChrDistanceToPadLessThanDecimeterRecord) == 7, "AI_IFChrDistanceToPadLessThanDecimeter");
static_assert(sizeof(AiIFChrDistanceToPadGreaterThanDecimeterRecord) == 7, "AI_IFChrDistanceToPadGreaterThanDecimeter");
static_assert(sizeof(AiIFMyDistanceToChrLessThanDecimeterRecord) == 5, "AI_IFMyDistanceToChrLessThanDecimeter");
static_assert(sizeof(AiIFMyDistanceToChrGreaterThanDecimeterRecord) == 5, "AI_IFMyDistanceToChrGreaterThanDecimeter");
static_assert(sizeof(AiTRYSettingMyPresetToChrWithinDistanceDecimeterRecord) == 4, "AI_TRYSettingMyPresetToChrWithinDistanceDecimeter");
static_assert(sizeof(AiIFJarnDistanceToPadLessThanDecimeterRecord) == 6, "AI_IFJarnDistanceToPadLessThanDecimeter");
static_assert(sizeof(AiIFJarnDistanceToPadGreaterThanDecimeterRecord) == 6, "AI_IFJarnDistanceToPadGreaterThanDecimeter");
static_assert(sizeof(AiIFChrInRoomWithPadRecord) == 5, "AI_IFChrInRoomWithPad");
static_assert(sizeof(AiIFJarnInRoomWithPadRecord) == 4, "AI_IFJarnInRoomWithPad");
static_assert(sizeof(AiIFJarnCollectedObjectRecord) == 3, "AI_IFJarnCollectedObject");
static_assert(sizeof(AiIFKeyDroppedRecord) == 3, "AI_IFKeyDropped");
static_assert(sizeof(AiIFItemIsAttachedToObjectRecord) == 4, "AI_IFItemIsAttachedToObject");
static_assert(sizeof(AiIFJarnHasItemEquippedRecord) == 3, "AI_IFJarnHasItemEquipped");
static_assert(sizeof(AiIFObjectExistsRecord) == 3, "AI_IFObjectExists");
static_assert(sizeof(AiIFObjectNotDestroyedRecord) == 3, "AI_IFObjectNotDestroyed");
static_assert(sizeof(AiIFObjectWasActivatedRecord) == 3, "AI_IFObjectWasActivated");
static_assert(sizeof(AiIFJarnUsedGadgetOnObjectRecord) == 3, "AI_IFJarnUsedGadgetOnObject");
static_assert(sizeof(AiActivateObjectRecord) == 2, "AI_ActivateObject");
static_assert(sizeof(AiDestroyObjectRecord) == 2, "AI_DestroyObject");
static_assert(sizeof(AiDropObjectRecord) == 2, "AI_DropObject");
static_assert(sizeof(AiChrDropAllConcealedItemsRecord) == 2, "AI_ChrDropAllConcealedItems");
static_assert(sizeof(AiChrDropAllHeldItemsRecord) == 2, "AI_ChrDropAllHeldItems");
static_assert(sizeof(AiJarnCollectObjectRecord) == 2, "AI_JarnCollectObject");
static_assert(sizeof(AiChrEquipObjectRecord) == 3, "AI_ChrEquipObject");
static_assert(sizeof(AiMoveObjectRecord) == 4, "AI_MoveObject");
static_assert(sizeof(AiDoorOpenRecord) == 2, "AI_DoorOpen");
static_assert(sizeof(AiDoorCloseRecord) == 2, "AI_DoorClose");
static_assert(sizeof(AiIFDoorStateEqualRecord) == 4, "AI_IFDoorStateEqual");
static_assert(sizeof(AiIFDoorHasBeenOpenedBeforeRecord) == 3, "AI_IFDoorHasBeenOpenedBefore");
static_assert(sizeof(AiDoorSetLockRecord) == 3, "AI_DoorSetLock");
static_assert(sizeof(AiDoorUnsetLockRecord) == 3, "AI_DoorUnsetLock");
static_assert(sizeof(AiIFDoorLockEqualRecord) == 4, "AI_IFDoorLockEqual");
static_assert(sizeof(AiIFObjectiveNumCompleteRecord) == 3, "AI_IFObjectiveNumComplete");
static_assert(sizeof(AiTRYUnknown6eRecord) == 3, "AI_TRYUnknown6e");
static_assert(sizeof(AiTRYUnknown6fRecord) == 3, "AI_TRYUnknown6f");
static_assert(sizeof(AiIFGameDifficultyLessThanRecord) == 3, "AI_IFGameDifficultyLessThan");
static_assert(sizeof(AiIFGameDifficultyGreaterThanRecord) == 3, "AI_IFGameDifficultyGreaterThan");
static_assert(sizeof(AiIFMissionTimeLessThanRecord) == 4, "AI_IFMissionTimeLessThan");
static_assert(sizeof(AiIFMissionTimeGreaterThanRecord) == 4, "AI_IFMissionTimeGreaterThan");
static_assert(sizeof(AiIFSystemPowerTimeLessThanRecord) == 4, "AI_IFSystemPowerTimeLessThan");
static_assert(sizeof(AiIFSystemPowerTimeGreaterThanRecord) == 4, "AI_IFSystemPowerTimeGreaterThan");
static_assert(sizeof(AiIFLevelIdLessThanRecord) == 3, "AI_IFLevelIdLessThan");
static_assert(sizeof(AiIFLevelIdGreaterThanRecord) == 3, "AI_IFLevelIdGreaterThan");
static_assert(sizeof(AiIFMyNumArghsLessThanRecord) == 3, "AI_IFMyNumArghsLessThan");
static_assert(sizeof(AiIFMyNumArghsGreaterThanRecord) == 3, "AI_IFMyNumArghsGreaterThan");
static_assert(sizeof(AiIFMyNumCloseArghsLessThanRecord) == 3, "AI_IFMyNumCloseArghsLessThan");
static_assert(sizeof(AiIFMyNumCloseArghsGreaterThanRecord) == 3, "AI_IFMyNumCloseArghsGreaterThan");
static_assert(sizeof(AiIFChrHealthLessThanRecord) == 4, "AI_IFChrHealthLessThan");
static_assert(sizeof(AiIFChrHealthGreaterThanRecord) == 4, "AI_IFChrHealthGreaterThan");
static_assert(sizeof(AiIFChrWasDamagedSinceLastCheckRecord) == 3, "AI_IFChrWasDamagedSinceLastCheck");
static_assert(sizeof(AiIFJarnHealthLessThanRecord) == 3, "AI_IFJarnHealthLessThan");
static_assert(sizeof(AiIFJarnHealthGreaterThanRecord) == 3, "AI_IFJarnHealthGreaterThan");
static_assert(sizeof(AiSetMyMoraleRecord) == 2, "AI_SetMyMorale");
static_assert(sizeof(AiAddToMyMoraleRecord) == 2, "AI_AddToMyMorale");
static_assert(sizeof(AiSubtractFromMyMoraleRecord) == 2, "AI_SubtractFromMyMorale");
static_assert(sizeof(AiIFMyMoraleLessThanRecord) == 3, "AI_IFMyMoraleLessThan");
static_assert(sizeof(AiIFMyMoraleLessThanRandomRecord) == 2, "AI_IFMyMoraleLessThanRandom");
static_assert(sizeof(AiSetMyAlertnessRecord) == 2, "AI_SetMyAlertness");
static_assert(sizeof(AiAddToMyAlertnessRecord) == 2, "AI_AddToMyAlertness");
static_assert(sizeof(AiSubtractFromMyAlertnessRecord) == 2, "AI_SubtractFromMyAlertness");
static_assert(sizeof(AiIFMyAlertnessLessThanRecord) == 3, "AI_IFMyAlertnessLessThan");
static_assert(sizeof(AiIFMyAlertnessLessThanRandomRecord) == 2, "AI_IFMyAlertnessLessThanRandom");
static_assert(sizeof(AiSetMyHearingScaleRecord) == 3, "AI_SetMyHearingScale");
static_assert(sizeof(AiSetMyVisionRangeRecord) == 2, "AI_SetMyVisionRange");
static_assert(sizeof(AiSetMyGrenadeProbabilityRecord) == 2, "AI_SetMyGrenadeProbability");
static_assert(sizeof(AiSetMyChrNumRecord) == 2, "AI_SetMyChrNum");
static_assert(sizeof(AiSetMyHealthTotalRecord) == 3, "AI_SetMyHealthTotal");
static_assert(sizeof(AiSetMyArmourRecord) == 3, "AI_SetMyArmour");
static_assert(sizeof(AiSetMySpeedRatingRecord) == 2, "AI_SetMySpeedRating");
static_assert(sizeof(AiSetMyArghRatingRecord) == 2, "AI_SetMyArghRating");
static_assert(sizeof(AiSetMyAccuracyRatingRecord) == 2, "AI_SetMyAccuracyRating");
static_assert(sizeof(AiSetMyFlags2Record) == 2, "AI_SetMyFlags2");
static_assert(sizeof(AiUnsetMyFlags2Record) == 2, "AI_UnsetMyFlags2");
static_assert(sizeof(AiIFMyFlags2HasRecord) == 3, "AI_IFMyFlags2Has");
static_assert(sizeof(AiSetChrBitfieldRecord) == 3, "AI_SetChrBitfield");
static_assert(sizeof(AiUnsetChrBitfieldRecord) == 3, "AI_UnsetChrBitfield");
static_assert(sizeof(AiIFChrBitfieldHasRecord) == 4, "AI_IFChrBitfieldHas");
static_assert(sizeof(AiSetObjectiveBitfieldRecord) == 5, "AI_SetObjectiveBitfield");
static_assert(sizeof(AiUnsetObjectiveBitfieldRecord) == 5, "AI_UnsetObjectiveBitfield");
static_assert(sizeof(AiIFObjectiveBitfieldHasRecord) == 6, "AI_IFObjectiveBitfieldHas");
static_assert(sizeof(AiSetMychrflagsRecord) == 5, "AI_SetMychrflags");
static_assert(sizeof(AiUnsetMychrflagsRecord) == 5, "AI_UnsetMychrflags");
static_assert(sizeof(AiIFMychrflagsHasRecord) == 6, "AI_IFMychrflagsHas");
static_assert(sizeof(AiSetChrchrflagsRecord) == 6, "AI_SetChrchrflags");
static_assert(sizeof(AiUnsetChrchrflagsRecord) == 6, "AI_UnsetChrchrflags");
static_assert(sizeof(AiIFChrchrflagsHasRecord) == 7, "AI_IFChrchrflagsHas");
static_assert(sizeof(AiSetObjectFlagsRecord) == 6, "AI_SetObjectFlags");
static_assert(sizeof(AiUnsetObjectFlagsRecord) == 6, "AI_UnsetObjectFlags");
static_assert(sizeof(AiIFObjectFlagsHasRecord) == 7, "AI_IFObjectFlagsHas");
static_assert(sizeof(AiSetObjectFlags2Record) == 6, "AI_SetObjectFlags2");
static_assert(sizeof(AiUnsetObjectFlags2Record) == 6, "AI_UnsetObjectFlags2");
static_assert(sizeof(AiIFObjectFlags2HasRecord) == 7, "AI_IFObjectFlags2Has");
static_assert(sizeof(AiSetMyChrPresetRecord) == 2, "AI_SetMyChrPreset");
static_assert(sizeof(AiSetChrChrPresetRecord) == 3, "AI_SetChrChrPreset");
static_assert(sizeof(AiSetMyPadPresetRecord) == 3, "AI_SetMyPadPreset");
static_assert(sizeof(AiSetChrPadPresetRecord) == 4, "AI_SetChrPadPreset");
// This 2 is the shortest possible command, the opcode and the closing zero of an empty text. For
// AI_PRINT alone the number can't be used as the distance to the next command.
static_assert(sizeof(AiPRINTRecord) == 2, "AI_PRINT");
static_assert(sizeof(AiMyTimerStartRecord) == 1, "AI_MyTimerStart");
static_assert(sizeof(AiMyTimerResetRecord) == 1, "AI_MyTimerReset");
static_assert(sizeof(AiMyTimerPauseRecord) == 1, "AI_MyTimerPause");
static_assert(sizeof(AiMyTimerResumeRecord) == 1, "AI_MyTimerResume");
static_assert(sizeof(AiIFMyTimerIsNotRunningRecord) == 2, "AI_IFMyTimerIsNotRunning");
static_assert(sizeof(AiIFMyTimerLessThanTicksRecord) == 5, "AI_IFMyTimerLessThanTicks");
static_assert(sizeof(AiIFMyTimerGreaterThanTicksRecord) == 5, "AI_IFMyTimerGreaterThanTicks");
static_assert(sizeof(AiHudCountdownShowRecord) == 1, "AI_HudCountdownShow");
static_assert(sizeof(AiHudCountdownHideRecord) == 1, "AI_HudCountdownHide");
static_assert(sizeof(AiHudCountdownSetRecord) == 3, "AI_HudCountdownSet");
static_assert(sizeof(AiHudCountdownStopRecord) == 1, "AI_HudCountdownStop");
static_assert(sizeof(AiHudCountdownStartRecord) == 1, "AI_HudCountdownStart");
static_assert(sizeof(AiIFHudCountdownIsNotRunningRecord) == 2, "AI_IFHudCountdownIsNotRunning");
static_assert(sizeof(AiIFHudCountdownLessThanRecord) == 4, "AI_IFHudCountdownLessThan");
static_assert(sizeof(AiIFHudCountdownGreaterThanRecord) == 4, "AI_IFHudCountdownGreaterThan");
// The sum of the parts: 1 opcode + 1 body + 1 head + 2 pad + 2 list id + 4 flags + 1 label = 12.
// The next line has 1 byte of chr number where this one has 2 of pad, which makes 11.
static_assert(sizeof(AiTRYSpawningChrAtPadRecord) == 12, "AI_TRYSpawningChrAtPad");
static_assert(sizeof(AiTRYSpawningChrNextToChrRecord) == 11, "AI_TRYSpawningChrNextToChr");
static_assert(sizeof(AiTRYGiveMeItemRecord) == 9, "AI_TRYGiveMeItem");
static_assert(sizeof(AiTRYGiveMeHatRecord) == 8, "AI_TRYGiveMeHat");
static_assert(sizeof(AiTRYCloningChrRecord) == 5, "AI_TRYCloningChr");
static_assert(sizeof(AiTextPrintBottomRecord) == 3, "AI_TextPrintBottom");
static_assert(sizeof(AiTextPrintTopRecord) == 3, "AI_TextPrintTop");
static_assert(sizeof(AiSfxPlayRecord) == 4, "AI_SfxPlay");
static_assert(sizeof(AiSfxEmitFromObjectRecord) == 5, "AI_SfxEmitFromObject");
static_assert(sizeof(AiSfxEmitFromPadRecord) == 6, "AI_SfxEmitFromPad");
static_assert(sizeof(AiSfxSetChannelVolumeRecord) == 6, "AI_SfxSetChannelVolume");
static_assert(sizeof(AiSfxFadeChannelVolumeRecord) == 6, "AI_SfxFadeChannelVolume");
static_assert(sizeof(AiSfxStopChannelRecord) == 2, "AI_SfxStopChannel");
static_assert(sizeof(AiIFSfxChannelVolumeLessThanRecord) == 5, "AI_IFSfxChannelVolumeLessThan");
static_assert(sizeof(AiVehicleStartPathRecord) == 2, "AI_VehicleStartPath");
static_assert(sizeof(AiVehicleSpeedRecord) == 5, "AI_VehicleSpeed");
static_assert(sizeof(AiAircraftRotorSpeedRecord) == 5, "AI_AircraftRotorSpeed");
static_assert(sizeof(AiIFCameraIsInIntroRecord) == 2, "AI_IFCameraIsInIntro");
static_assert(sizeof(AiIFCameraIsInJarnSwirlRecord) == 2, "AI_IFCameraIsInJarnSwirl");
static_assert(sizeof(AiTvChangeScreenBankRecord) == 4, "AI_TvChangeScreenBank");
static_assert(sizeof(AiIFJarnInTankRecord) == 2, "AI_IFJarnInTank");
static_assert(sizeof(AiEndLevelRecord) == 1, "AI_EndLevel");
static_assert(sizeof(AiCameraReturnToJarnRecord) == 1, "AI_CameraReturnToJarn");
static_assert(sizeof(AiCameraLookAtJarnFromPadRecord) == 3, "AI_CameraLookAtJarnFromPad");
static_assert(sizeof(AiCameraSwitchRecord) == 6, "AI_CameraSwitch");
static_assert(sizeof(AiIFJarnYPosLessThanRecord) == 4, "AI_IFJarnYPosLessThan");
static_assert(sizeof(AiJarnDisableControlRecord) == 2, "AI_JarnDisableControl");
static_assert(sizeof(AiJarnEnableControlRecord) == 1, "AI_JarnEnableControl");
static_assert(sizeof(AiTRYTeleportingChrToPadRecord) == 5, "AI_TRYTeleportingChrToPad");
static_assert(sizeof(AiScreenFadeToBlackRecord) == 1, "AI_ScreenFadeToBlack");
static_assert(sizeof(AiScreenFadeFromBlackRecord) == 1, "AI_ScreenFadeFromBlack");
static_assert(sizeof(AiIFScreenFadeCompletedRecord) == 2, "AI_IFScreenFadeCompleted");
static_assert(sizeof(AiHideAllChrsRecord) == 1, "AI_HideAllChrs");
static_assert(sizeof(AiShowAllChrsRecord) == 1, "AI_ShowAllChrs");
static_assert(sizeof(AiDoorOpenInstantRecord) == 2, "AI_DoorOpenInstant");
static_assert(sizeof(AiChrRemoveItemInHandRecord) == 3, "AI_ChrRemoveItemInHand");
static_assert(sizeof(AiIfNumberOfActivePlayersLessThanRecord) == 3, "AI_IfNumberOfActivePlayersLessThan");
static_assert(sizeof(AiIFJarnItemTotalAmmoLessThanRecord) == 4, "AI_IFJarnItemTotalAmmoLessThan");
static_assert(sizeof(AiJarnEquipItemRecord) == 2, "AI_JarnEquipItem");
static_assert(sizeof(AiJarnEquipItemCinemaRecord) == 2, "AI_JarnEquipItemCinema");
static_assert(sizeof(AiJarnSetLockedVelocityRecord) == 3, "AI_JarnSetLockedVelocity");
static_assert(sizeof(AiIFObjectInRoomWithPadRecord) == 5, "AI_IFObjectInRoomWithPad");
static_assert(sizeof(AiIFImFiringAndLockedForwardRecord) == 2, "AI_IFImFiringAndLockedForward");
static_assert(sizeof(AiIFImFiringRecord) == 2, "AI_IFImFiring");
static_assert(sizeof(AiSwitchSkyRecord) == 1, "AI_SwitchSky");
static_assert(sizeof(AiTriggerFadeAndExitLevelOnButtonPressRecord) == 1, "AI_TriggerFadeAndExitLevelOnButtonPress");
static_assert(sizeof(AiIFJarnIsDeadRecord) == 2, "AI_IFJarnIsDead");
static_assert(sizeof(AiJarnDisableDamageAndPickupsRecord) == 1, "AI_JarnDisableDamageAndPickups");
static_assert(sizeof(AiJarnHideWeaponsRecord) == 1, "AI_JarnHideWeapons");
static_assert(sizeof(AiCameraOrbitPadRecord) == 13, "AI_CameraOrbitPad");
static_assert(sizeof(AiCreditsRollRecord) == 1, "AI_CreditsRoll");
static_assert(sizeof(AiIFCreditsHasCompletedRecord) == 2, "AI_IFCreditsHasCompleted");
static_assert(sizeof(AiIFObjectiveAllCompletedRecord) == 2, "AI_IFObjectiveAllCompleted");
static_assert(sizeof(AiIFFolderActorIsEqualRecord) == 3, "AI_IFFolderActorIsEqual");
static_assert(sizeof(AiIFJarnDamageAndPickupsDisabledRecord) == 2, "AI_IFJarnDamageAndPickupsDisabled");
static_assert(sizeof(AiMusicPlaySlotRecord) == 4, "AI_MusicPlaySlot");
static_assert(sizeof(AiMusicStopSlotRecord) == 2, "AI_MusicStopSlot");
static_assert(sizeof(AiTriggerExplosionsAroundJarnRecord) == 1, "AI_TriggerExplosionsAroundJarn");
static_assert(sizeof(AiIFKilledCiviliansGreaterThanRecord) == 3, "AI_IFKilledCiviliansGreaterThan");
static_assert(sizeof(AiIFChrWasShotSinceLastCheckRecord) == 3, "AI_IFChrWasShotSinceLastCheck");
static_assert(sizeof(AiJarnKilledInActionRecord) == 1, "AI_JarnKilledInAction");
static_assert(sizeof(AiRaiseArmsRecord) == 1, "AI_RaiseArms");
static_assert(sizeof(AiGasLeakAndFadeFogRecord) == 1, "AI_GasLeakAndFadeFog");
static_assert(sizeof(AiObjectRocketLaunchRecord) == 2, "AI_ObjectRocketLaunch");

// Builds the value from single bytes, so it works at odd addresses and gives the same result
// whatever the byte order of the machine: 12 34 becomes 0x12 * 256 + 0x34 = 0x1234. The shift
// binds tighter than the |, so no further brackets are needed. Like the other helpers it checks
// neither for null nor for the end of the list; p must point at two readable bytes.
static inline u32 aiArgU16(const u8 *p) { return (u32)p[0] << 8 | p[1]; }
// Joins the bytes as aiArgU16 does and then narrows to 16 bits so that bit 15 becomes the sign,
// before widening to s32. FF FE is first 65534 and comes out as -2; without the step through s16
// it would stay 65534. Use it for the fields marked s16.
static inline s32 aiArgS16(const u8 *p) { return (s16)(u16)aiArgU16(p); }
// Reads exactly three bytes, so it can't run into the label that follows TICKS. The top byte of
// the result is always 0 and no sign is applied: FF FF FF gives 16777215.
static inline u32 aiArgU24(const u8 *p) { return (u32)p[0] << 16 | (u32)p[1] << 8 | p[2]; }
// The cast on p[0] matters: a u8 is promoted to a signed int, and shifting a value of 0x80 or more
// left by 24 would reach the sign bit. As u32 it is well defined, so 80 00 00 01 gives 0x80000001
// and flag masks can use all 32 bits.
static inline u32 aiArgU32(const u8 *p) { return (u32)p[0] << 24 | (u32)p[1] << 16 | (u32)p[2] << 8 | p[3]; }
