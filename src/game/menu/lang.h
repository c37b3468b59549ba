// Languages of the text banks (minimal: the Japanese-text flag, and
// stand-ins for the level module's text-bank housekeeping).
#pragma once

#include "console/os.h"

// The Japanese-text flag, set from the ROM's language at start.
extern s32 j_text_trigger;

// One-time set-up of the languages.
void langInit(void);

// --- Stand-ins until the text banks exist -------------------------------------------
void langTick(void);
s32 langGetLangBankIndexFromStagenum(s32 stage);
void langClearBank(s32 bank);

// A text by id (bank times 1024 plus index). Until the banks load, each id
// serves one fixed text ("text <id>" and a line break, as bank texts end);
// ids above the last bank give the bank's error text. Never null.
const char *langGet(s32 id);
// Tests give an id the text they need; null forgets every text set.
void langStandinSetText(s32 id, const char *text);
