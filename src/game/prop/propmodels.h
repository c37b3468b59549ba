// The prop model table: per object model number its model file's header (the
// file loaded on first use in a stage), file name and scale.
#pragma once

#include "game/model/modeltypes.h"
#include "game/prop/objinit.h" // ItemModelFileRecord, PitemZ_entries
#include "game/prop/propmodels_table.h"

static_assert(PROP_MODEL_ROWS == PROP_MODEL_COUNT, "one table row per model number");

// Loads row model's file when its header has no root yet and numbers its
// run-time data words: 1 when it loaded the file now, else 0. A number
// outside the table logs "modelLoad: BAD modelid" and loads nothing.
s32 modelLoad(s32 model);
// The row's header when the number is in the table and its file loaded into
// a usable tree; else null (a file missing from the image or refused counts
// as no header).
ModelFileHeader *propModelHeader(s32 model);
// Clears the root of every header so that each file is loaded again (at
// every setup load: the last stage's bank is gone).
void setupPropModelsForget(void);
