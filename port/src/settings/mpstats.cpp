// Per-profile multiplayer statistics: sums of one stage's match, recorded
// once at its end into Data/Profiles/<profile>.qvstats for each seat that
// has a profile.
#include "player_store_internal.h"

#include "game/input/ramrom.h"
#include "game/menu/menu_frontend.h"
#include "port_console.h"
#include "port_file.h"
#include "port_paths.h"
#include "port_settings.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Written to the file but not checked when loading: "version" is not among kStatKeys, so that line
// is passed over.
#define MPSTATS_VERSION 2
#define MPSTATS_LINE_BYTES 128
#define MPSTATS_DIR "Data/Profiles"
#define MPSTATS_EXT ".qvstats"

// The order has to match kStatKeys, since both index the same array. ST_AWARD_FIRST is 16, so
// award 3 is index 19, key award_03.
enum {
    ST_MATCHES, ST_WINS, ST_ABANDONED, ST_SECONDS, ST_KILLS, ST_DEATHS, ST_SUICIDES, ST_SHOTS, ST_HITS_HEAD,
    ST_HITS_BODY, ST_HITS_LIMB, ST_HITS_OTHER, ST_BEST_STREAK, ST_LONGEST_LIFE, ST_DAMAGE_DEALT, ST_DAMAGE_TAKEN,
    ST_AWARD_FIRST,
};

// The names tie a counter to its line in the file, so lines may stand there in a different order,
// but a renamed key loses its old total.
static const char *const kStatKeys[MPSTATS_COUNT] = {
    "matches",  "wins",     "abandoned", "seconds",   "kills",     "deaths",    "suicides",     "shots",
    "hits_head", "hits_body", "hits_limb", "hits_other", "best_streak", "longest_life", "damage_dealt", "damage_taken",
    "award_00", "award_01", "award_02",  "award_03",  "award_04",  "award_05",  "award_06",     "award_07",
    "award_08", "award_09", "award_10",  "award_11",  "award_12",  "award_13",  "award_14",     "award_15",
    "award_16",
};

// Damage of the current stage by seat, in health bars as fractions; turned into whole hundredths
// when recorded.
static float sTaken[PROFILE_SEATS], sDealt[PROFILE_SEATS];
// sRecorded lets a stage be recorded once; sAbandoned denies its win and counts it as abandoned.
static bool sAbandoned, sRecorded;

// Has to run at the start of each stage: without it the last match's damage would be added again
// and sRecorded would block the new record.
void portMpStatsStageStart(void) {
    sRecorded = sAbandoned = false;
    memset(sTaken, 0, sizeof sTaken);
    memset(sDealt, 0, sizeof sDealt);
}

void portMpStatsDamage(int victim, int attacker, float bars) {
    // Written as a negated comparison so that a NaN is dropped along with zero and negative
    // damage.
    if (!(bars > 0.0f) || victim < 0 || victim >= PROFILE_SEATS) return;
    sTaken[victim] += bars;
    // Damage to oneself, or from an attacker that is no seat, counts as taken but is credited to
    // nobody.
    if (attacker >= 0 && attacker < PROFILE_SEATS && attacker != victim) sDealt[attacker] += bars;
}

void portMpStatsAbandoned(void) { sAbandoned = true; }

// A stored counter: a damaged negative value reads as 0, a huge one as the
// largest count.
static int32_t statsStored(const char *text) {
    const long long v = strtoll(text, nullptr, 10);
    return v < 0 ? 0 : v > INT32_MAX ? INT32_MAX : (int32_t)v;
}

// Adds to a counter that stays at the largest count instead of wrapping.
static void statsAdd(int32_t *counter, int64_t v) {
    // The sum is made in 64 bits, so it can pass the 32-bit limit before being held there.
    const int64_t sum = (int64_t)*counter + v;
    *counter = sum < 0 ? 0 : sum > INT32_MAX ? INT32_MAX : (int32_t)sum;
}

// Clears out before anything can fail, so an unusable name or a missing file reads as a new
// profile with zeros. Unknown keys are ignored, and of two lines with the same key the later one
// counts.
void portMpStatsLoad(const char *name, int32_t out[MPSTATS_COUNT]) {
    memset(out, 0, sizeof(int32_t) * MPSTATS_COUNT);
    StoreName clean;
    if (!name || !name[0] || !storeCleanName(name, clean, STORE_NAME_BYTES)) return;
    char path[PORT_PATH_MAX];
    if (!storePath(MPSTATS_DIR, clean, MPSTATS_EXT, path, sizeof path)) return;
    FILE *f = fopen(path, "r");
    if (!f) return;
    portFileSkipBom(f);
    char line[MPSTATS_LINE_BYTES];
    bool lineStart = true;
    while (fgets(line, sizeof line, f)) {
        bool tail = !lineStart;
        size_t len = strlen(line);
        lineStart = len > 0 && line[len - 1] == '\n';
        char *eq = strchr(line, '=');
        if (tail || !eq || line[0] == ';' || line[0] == '[') continue;
        *eq = '\0';
        for (int k = 0; k < MPSTATS_COUNT; k++)
            if (strcmp(line, kStatKeys[k]) == 0) out[k] = statsStored(eq + 1);
    }
    fclose(f);
}

static int32_t statsHundredths(float bars) {
    // The added half rounds to the nearest hundredth: 1.256 bars becomes 126.1 and is cut to 126.
    const float h = bars * 100.0f + 0.5f;
    return h >= 2147483520.0f ? INT32_MAX : (int32_t)h; // the largest float below 2^31
}

// Writes the whole file anew from st, so lines with other keys are not carried over. profile has
// to be a cleaned name already.
static void statsWrite(const char *profile, const int32_t st[MPSTATS_COUNT]) {
    portProfileMigrate();
    char path[PORT_PATH_MAX];
    if (!storePath(MPSTATS_DIR, profile, MPSTATS_EXT, path, sizeof path)) return;
    storeMakeFolder(MPSTATS_DIR, nullptr);
    PortFileText t = {};
    portFileTextAddf(&t, "[mpstats]\nversion=%d\n", MPSTATS_VERSION);
    for (int k = 0; k < MPSTATS_COUNT; k++) portFileTextAddf(&t, "%s=%d\n", kStatKeys[k], (int)st[k]);
    PortFileResult r = portFileTextCommit(&t, path);
    if (r != PORT_FILE_WRITTEN && r != PORT_FILE_WRITTEN_IN_PLACE) portConLogf("qv: mpstats: cannot write %s\n", path);
}

void portMpStatsRecord(const PortMpMatchLine *lines, int count, int seconds) {
    // A single player or another game mode is not recorded, nor is a ramrom being played or
    // recorded. These checks come before sRecorded is set, so a refused call does not use up the
    // stage's one record.
    if (sRecorded || !lines || count <= 1 || gamemode != GAMEMODE_MULTI) return;
    if (get_is_ramrom_flag() || get_recording_ramrom_flag()) return;
    sRecorded = true;
    // With saving off the totals are still worked out and logged, but not written.
    bool saving = storeSavingOn();
    for (int s = 0; s < count && s < PROFILE_SEATS; s++) {
        StoreName profile;
        if (!storeCleanName(portProfileActive(s), profile, STORE_NAME_BYTES)) continue;
        const PortMpMatchLine *l = &lines[s];
        int32_t st[MPSTATS_COUNT];
        // Loaded and written within the same pass, so when two seats share a profile the second
        // adds to the first's saved totals.
        portMpStatsLoad(profile, st);
        bool won = l->won && !sAbandoned;
        // From sixtieths of a second to whole seconds: 5430 becomes 90.
        int32_t life = l->longestlife60 / 60;
        int32_t dealt = statsHundredths(sDealt[s]), taken = statsHundredths(sTaken[s]);
        statsAdd(&st[ST_MATCHES], 1);
        statsAdd(&st[ST_WINS], won);
        statsAdd(&st[ST_ABANDONED], sAbandoned);
        statsAdd(&st[ST_SECONDS], seconds);
        statsAdd(&st[ST_KILLS], l->kills);
        statsAdd(&st[ST_DEATHS], l->deaths);
        statsAdd(&st[ST_SUICIDES], l->suicides);
        statsAdd(&st[ST_SHOTS], l->shots);
        statsAdd(&st[ST_HITS_HEAD], l->head);
        statsAdd(&st[ST_HITS_BODY], l->body);
        statsAdd(&st[ST_HITS_LIMB], l->limb);
        statsAdd(&st[ST_HITS_OTHER], l->other);
        // The streak and the longest life are records, so the larger value stays instead of a sum.
        if (l->streak > st[ST_BEST_STREAK]) st[ST_BEST_STREAK] = l->streak;
        if (life > st[ST_LONGEST_LIFE]) st[ST_LONGEST_LIFE] = life;
        statsAdd(&st[ST_DAMAGE_DEALT], dealt);
        statsAdd(&st[ST_DAMAGE_TAKEN], taken);
        // Each set bit adds one to its own counter: awards 0x5 raises award_00 and award_02.
        for (int a = 0; a < MPSTATS_AWARDS; a++) statsAdd(&st[ST_AWARD_FIRST + a], (l->awards >> a) & 1u);
        portConLogf("qv: mpstats: %s seat %d: %s%s, %d kills, %d deaths, %d suicides, %d shots, %d/%d/%d/%d hits, "
                    "streak %d, %d s, damage %d dealt / %d taken, awards 0x%05X%s\n",
                    profile, s + 1, sAbandoned ? "abandoned" : "played", won ? " (won)" : "", l->kills, l->deaths,
                    l->suicides, l->shots, l->head, l->body, l->limb, l->other, l->streak, life, dealt, taken,
                    l->awards, saving ? "" : " - harness run, not written");
        if (saving) statsWrite(profile, st);
    }
}

void mpStatsTestReset(void) { portMpStatsStageStart(); }
