// Weak stand-ins for the match settings text: the gameplay options' keys in
// the text's order (no labels or pages), and a writer that writes nothing
// (every save reports that the text does not fit).
#include "game/menu/mpoverlay_needs.h"

#include "deb.h"

#define WEAK __attribute__((weak))

#define OPT(key)                                                                                             \
    { PORT_SHEET_KIND_OPTION, key, nullptr, 0 }

WEAK extern const PortSheetRow port_sheet_rows_mpopts[PORT_SHEET_MPOPTS_ROWS] = {
    OPT("mp_sight_on_screen"),
    OPT("mp_no_auto_aim"),
    OPT("mp_aim_lock"),
    OPT("mp_show_names"),
    OPT("mp_always_crosshair"),
    OPT("mp_fix_shootthrough"),
    OPT("mp_spawn_weapon"),
    OPT("mp_random_spawns"),
    OPT("mp_head_roll"),
    OPT("mp_unlimited_explosions"),
    OPT("mp_harrun_health"),
    OPT("mp_no_armor"),
    OPT("mp_hud_wide"),
    OPT("mp_pillarbox"),
    {PORT_SHEET_KIND_SEPARATOR, nullptr, nullptr, 0},
    OPT("mp_friendly_fire"),
    OPT("mp_invisibility"),
    OPT("mp_grob_mode"),
    OPT("mp_tiny_players"),
    OPT("mp_paintball"),
    OPT("mp_no_radar"),
    OPT("mp_turbo_mode"),
    OPT("mp_unlimited_ammo"),
};

WEAK int portMpSetBuildText(const char *, char *text, int cap) {
    debStandinNote("portMpSetBuildText");
    if (text && cap > 0) text[0] = '\0';
    return -1;
}
