// Stand-in (weak) for the dossier's ONLINE page until it is built: it draws
// nothing.
#include "overlay/ov_dossier.h"

__attribute__((weak)) void onlinePage(const OvSnapshot &, ImVec2, ImVec2) {}
