// Stand-ins (weak) for the dossier's PLAYER page and the match sheet until
// they are built: they draw nothing.
#include "overlay/ov_dossier.h"

__attribute__((weak)) void playerPage(const OvSnapshot &, ImVec2, ImVec2) {}
__attribute__((weak)) void gameRows(int, int, float) {}
__attribute__((weak)) void arenaPage(ImVec2, float, float) {}
__attribute__((weak)) void wsetPage(ImVec2, float, float) {}
__attribute__((weak)) void matchesPage(ImVec2, float, float) {}
