// What the menu driver asks of menus not written yet (weak): the match
// settings reader (notes itself and keeps the text's address for tests).
#include "game/menu/menudriver.h"

#include "deb.h"
#include "game/menu/menu_frontend.h"
#include "game/menu/menuopts.h"

#define WEAK __attribute__((weak))

WEAK const char *g_MpSetApplyTextStandinLast;
WEAK void portMpSetApplyText(const char *text) {
    debStandinNote("portMpSetApplyText");
    g_MpSetApplyTextStandinLast = text;
}
