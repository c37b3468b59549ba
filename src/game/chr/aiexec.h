// The AI interpreter's inside: the run one call of `ai` works on, and how a
// command ends. The run loop (`ai.cpp`) owns the flow; the chr commands and
// the world commands (objects, doors, the stage, the player, the HUD, sound,
// music, cameras) each answer through the same seam, so either table can be
// read without the other.
#pragma once

#include "console/os.h"

struct ChrRecord;
struct ObjectRecord;

// How a command ended.
typedef enum AiStep {
    AI_STEP_ADVANCE, // past the command, by its length
    AI_STEP_JUMP,    // to the label run->label, searched from run->labelFrom
                     // (the command's offset, or 0), restarting at 0 at the end
    AI_STEP_SWITCH,  // into run->switchTo at offset 0; the entity's stored list
                     // is not touched
    AI_STEP_YIELD,   // list and next offset stored into the entity; the call returns
    AI_STEP_END,     // the call returns; nothing stored
} AiStep;

typedef struct AiRun {
    struct ChrRecord *chr;    // self when a chr runs; null for a vehicle or aircraft
    struct ObjectRecord *obj; // self when a vehicle or aircraft runs; null for a chr
    u8 *list;                 // the list being run
    s32 offset;               // the current command's offset in it
    s32 label;                // AI_STEP_JUMP: the label id
    s32 labelFrom;            // AI_STEP_JUMP: where the search starts
    u8 *switchTo;             // AI_STEP_SWITCH: the list to go on in
    u8 objRandom;             // an object's random byte (objects keep none
                              // between calls: 0 at the start of each)
} AiRun;

// The chr commands (flow, random numbers, self's actions, tests, movement,
// combat, fields): 1 with *step set when cmd's opcode is one of them, else 0.
s32 aiChrCommand(AiRun *run, const u8 *cmd, AiStep *step);
// The world commands: 1 with *step set when cmd's opcode is one of them,
// else 0.
s32 aiWorldCommand(AiRun *run, const u8 *cmd, AiStep *step);
