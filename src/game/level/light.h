// Light fixtures: the runs of a room's display list drawn with one light
// texture, registered while the texture rewriter expands the list.
#pragma once

#include "console/gbi.h"

// The light texture of the fixture being registered.
extern s32 g_LightDbgTexnum;

// --- Stand-ins until the light fixtures exist -------------------------------------------
// Opens a fixture at the display-list position / closes the open one there.
void lightFixtureEntryBegin(Gfx *at);
void lightFixtureEntryEnd(Gfx *at);
