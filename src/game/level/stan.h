// Collision tiles (minimal: the debug registration only).
#pragma once

// Registers the debug notice list "stan_c_debug".
void stanInit(void);
