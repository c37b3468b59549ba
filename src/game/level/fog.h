// Fog and environment tables (stand-in: only the ROM loader's hook so far).
#pragma once

// Replaces the built-in fog tables by those of the ROM's code data; called
// once by the ROM loader at start-up. Does nothing without code data.
void portFogServeFromRom(void);
