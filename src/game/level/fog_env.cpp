// Stand-in for the current environment until the fog tables exist.
#include "game/level/fog_env.h"

CurrentEnvironmentRecord g_CurrentEnvironment;

CurrentEnvironmentRecord *fogGetCurrentEnvironmentp(void) { return &g_CurrentEnvironment; }
