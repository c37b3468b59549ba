// The two named stores of the multiplayer menus: weapon sets
// (Data/WeaponSets/<name>.qvwset, eight weapon numbers) and saved match
// settings (Data/MatchSettings/<name>.qvmp, text the menus write and parse).
// Both hold a sorted list of at most 50 names and a current name.
#include "player_store_internal.h"

#include "port_console.h"
#include "port_file.h"
#include "port_paths.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <initializer_list>

#define WSET_VERSION 1
#define WSET_LINE_BYTES 128

typedef struct NamedStore {
    // The folder and the extension, dot included, from which storeFileFor builds a file's path.
    const char *folder;
    const char *ext;
    const char *tag;      // log area
    bool logOverflow;     // the listing reports names beyond the 50
    // Filled by storeRescan; entries from count onward are not valid.
    StoreName names[STORE_LIST_MAX];
    int count;            // -1 until listed, and after a save or delete
    // Set by the menus apart from the list: a rescan leaves it as it is, and deleting the set of
    // that name empties it.
    StoreName current;
} NamedStore;

// The -1 puts off reading the folder until a count or a name is first asked for.
static NamedStore sWsets = {"Data/WeaponSets", ".qvwset", "wsets", true, {}, -1, {}};
static NamedStore sMpSets = {"Data/MatchSettings", ".qvmp", "mpsettings", false, {}, -1, {}};
// Set at the first weapon set scan, so the old folder is looked through once and not on each
// rescan.
static bool sWsetsMigrated;

static void storeRescan(NamedStore *s) {
    int found = storeList(s->folder, s->ext, s->names, STORE_LIST_MAX, nullptr);
    // storeList can report more names than fit: 63 files give a count of 50. A negative result
    // becomes 0, which counts as listed, so the folder is not read again on each query.
    s->count = found < 0 ? 0 : found < STORE_LIST_MAX ? found : STORE_LIST_MAX;
    if (s->logOverflow && found > STORE_LIST_MAX)
        portConLogf("qv: %s: more than %d sets in %s - only the first %d alphabetically are listed\n", s->tag,
                    STORE_LIST_MAX, s->folder, STORE_LIST_MAX);
}

// Lists the folder if the list is out of date. Weapon sets go through portWsetRescan, so that
// files from the old folder are moved before the first listing.
static int storeCount(NamedStore *s) {
    if (s->count < 0) {
        if (s == &sWsets) portWsetRescan();
        else storeRescan(s);
    }
    return s->count;
}

// The pointer leads into the store's own list, and a later rescan can put another name there; an
// index outside the list gives an empty string.
static const char *storeName(NamedStore *s, int i) { return (i >= 0 && i < storeCount(s)) ? s->names[i] : ""; }

static void storeSetCurrent(NamedStore *s, const char *name) {
    // Null clears the current name, and a name too long for the field is cut.
    snprintf(s->current, sizeof s->current, "%s", name ? name : "");
}

// The store's file for a name as given; false (logged) when the name does
// not clean to a usable one.
static bool storeFileFor(NamedStore *s, const char *name, char *path, size_t n, StoreName clean, const char *what) {
    // The cleaned name goes back to the caller through clean, so messages and comparisons use the
    // name the file really has.
    if (!storeCleanName(name, clean, STORE_NAME_BYTES)) {
        portConLogf("qv: %s: \"%s\" is not a usable name - not %s\n", s->tag, name ? name : "", what);
        return false;
    }
    return storePath(s->folder, clean, s->ext, path, n, clean);
}

// Writes the text as the whole file under the cleaned name and returns 1 on success. The current
// name is not changed.
static int storeWrite(NamedStore *s, const char *name, const char *text) {
    char path[PORT_PATH_MAX];
    StoreName clean;
    if (!storeFileFor(s, name, path, sizeof path, clean, "saved")) return 0;
    storeMakeFolder(s->folder, nullptr);
    PortFileResult r = portFileWriteWhole(path, text, strlen(text));
    if (r != PORT_FILE_WRITTEN && r != PORT_FILE_WRITTEN_IN_PLACE) {
        portConLogf("qv: %s: cannot write %s\n", s->tag, path);
        return 0;
    }
    // Marks the list as out of date instead of inserting the name; the next query reads the folder
    // again.
    s->count = -1;
    return 1;
}

static int storeDelete(NamedStore *s, const char *name) {
    char path[PORT_PATH_MAX];
    StoreName clean;
    if (!storeFileFor(s, name, path, sizeof path, clean, "deleted")) return 0;
    if (remove(path) != 0) {
        portConLogf("qv: %s: cannot delete %s\n", s->tag, path);
        return 0;
    }
    portConLogf("qv: %s: deleted %s\n", s->tag, clean);
    // Without letter case, as names differing only in case count as one set.
    if (strcasecmp(s->current, clean) == 0) s->current[0] = '\0';
    s->count = -1;
    return 1;
}

// Returns an open file that the caller has to close, or null both for an unusable name and for a
// file that cannot be opened.
static FILE *storeOpen(NamedStore *s, const char *name) {
    char path[PORT_PATH_MAX];
    StoreName clean;
    if (!storeFileFor(s, name, path, sizeof path, clean, "read")) return nullptr;
    return fopen(path, "r");
}

// --- Weapon sets ---------------------------------------------------------------------

void portWsetRescan(void) {
    if (!sWsetsMigrated) {
        // Set before the move, so a move that fails is not tried again on each rescan.
        sWsetsMigrated = true;
        // From the WeaponSets folder into Data/WeaponSets; a set already in the new folder under
        // the same name wins.
        storeMigrate("WeaponSets", sWsets.folder, sWsets.ext, nullptr, sWsets.tag);
    }
    storeRescan(&sWsets);
}

int portWsetCount(void) { return storeCount(&sWsets); }
const char *portWsetName(int i) { return storeName(&sWsets, i); }
// Compares the capped count, so a folder with more files than the list holds also reads as full.
int portWsetFull(void) { return storeCount(&sWsets) >= STORE_LIST_MAX; }
const char *portWsetCurrent(void) { return sWsets.current; }
void portWsetSetCurrent(const char *name) { storeSetCurrent(&sWsets, name); }
int portWsetDelete(const char *name) { return storeDelete(&sWsets, name); }

#define WSET_ITEM_MAX 255

int portWsetLoad(const char *name, int32_t items[WSET_SLOTS]) {
    // Cleared before the file is opened, so a missing file or a slot without a line leaves 0.
    for (int i = 0; i < WSET_SLOTS; i++) items[i] = 0;
    FILE *f = storeOpen(&sWsets, name);
    if (!f) return 0;
    portFileSkipBom(f);
    char line[WSET_LINE_BYTES];
    bool lineStart = true;
    while (fgets(line, sizeof line, f)) {
        bool tail = !lineStart;
        size_t len = strlen(line);
        lineStart = len > 0 && line[len - 1] == '\n';
        int slot, used = 0;
        // %n is not counted in sscanf's result, so 1 means the number was read; used stays 0 if
        // the equals sign is missing. "slot3=17" gives slot 3 and used 6, and 17 goes to items[2].
        if (tail || sscanf(line, "slot%d=%n", &slot, &used) != 1 || used == 0) continue;
        if (slot < 1 || slot > WSET_SLOTS) continue;
        // A slot names an item number of one byte: anything else is damage.
        const long long item = strtoll(line + used, nullptr, 10);
        if (item < 0 || item > WSET_ITEM_MAX) {
            portConLogf("qv: %s: %s: slot %d names item %lld, outside 0-%d - the slot stays empty\n", sWsets.tag,
                        name ? name : "", slot, item, WSET_ITEM_MAX);
            continue;
        }
        items[slot - 1] = (int32_t)item;
    }
    fclose(f);
    return 1;
}

int portWsetSave(const char *name, const int32_t items[WSET_SLOTS]) {
    char path[PORT_PATH_MAX];
    StoreName clean;
    if (!storeFileFor(&sWsets, name, path, sizeof path, clean, "saved")) return 0;
    char text[512];
    // Cleaned here as well as in storeWrite, because the name line inside the file has to match
    // the file's name.
    int len = snprintf(text, sizeof text, "[weaponset]\nname=%s\nversion=%d\n", clean, WSET_VERSION);
    for (int i = 0; i < WSET_SLOTS; i++)
        len += snprintf(text + len, sizeof text - (size_t)len, "slot%d=%d\n", i + 1, (int)items[i]);
    return storeWrite(&sWsets, clean, text);
}

// --- Match settings ------------------------------------------------------------------

void portMpSetRescan(void) { storeRescan(&sMpSets); }
int portMpSetCount(void) { return storeCount(&sMpSets); }
const char *portMpSetName(int i) { return storeName(&sMpSets, i); }
int portMpSetFull(void) { return storeCount(&sMpSets) >= STORE_LIST_MAX; }
const char *portMpSetCurrent(void) { return sMpSets.current; }
void portMpSetSetCurrent(const char *name) { storeSetCurrent(&sMpSets, name); }
int portMpSetDelete(const char *name) { return storeDelete(&sMpSets, name); }
// Null text is saved as an empty file.
int portMpSetWrite(const char *name, const char *text) { return storeWrite(&sMpSets, name, text ? text : ""); }

// buf is ended with a zero as soon as it has room, even when the read fails. A file longer than
// size - 1 bytes is cut to fit and still returns 1.
int portMpSetRead(const char *name, char *buf, int size) {
    if (!buf || size <= 0) return 0;
    buf[0] = '\0';
    FILE *f = storeOpen(&sMpSets, name);
    if (!f) return 0;
    size_t n = fread(buf, 1, (size_t)size - 1, f);
    buf[n] = '\0';
    fclose(f);
    return 1;
}

void namedStoresTestReset(void) {
    for (NamedStore *s : {&sWsets, &sMpSets}) {
        s->count = -1;
        s->current[0] = '\0';
    }
    // Lets the next weapon set scan look through the old folder again.
    sWsetsMigrated = false;
}
