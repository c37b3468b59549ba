// Languages of the text banks (minimal: no text bank is loaded yet).
#include "game/menu/lang.h"

#include "deb.h"

s32 j_text_trigger;

void langInit(void) {}

void langTick(void) { debStandinNote("langTick"); }
s32 langGetLangBankIndexFromStagenum(s32) { return 0; }
void langClearBank(s32) { debStandinNote("langClearBank"); }
