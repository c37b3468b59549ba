// Stage backgrounds: rooms, portals and their loading (minimal: the debug
// registration only).
#pragma once

// Registers the debug notice list "bg_c_debug".
void bgInit(void);
