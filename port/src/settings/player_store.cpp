// The player-data stores' shared ground: cleaning names into file names,
// finding a store's file in any letter case, listing a store's folder.
#include "player_store_internal.h"

#include "port_console.h"
#include "port_env.h"
#include "port_paths.h"

#include <ctype.h>
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#define RESERVED_STEM_MAX 7  // a stem longer than this before the dot is never a device name

// Windows device names are reserved in any letter case and with any extension, so only the part
// before the first dot counts: "Con.txt" is reserved, "com10" is not.
int portNameIsReserved(const char *out) {
    if (!out) return 0;
    const char *dot = strchr(out, '.');
    size_t len = dot ? (size_t)(dot - out) : strlen(out);
    if (len > RESERVED_STEM_MAX) return 0;
    while (len > 0 && out[len - 1] == ' ') len--;
    char stem[RESERVED_STEM_MAX + 1];
    for (size_t i = 0; i < len; i++) stem[i] = (char)tolower((unsigned char)out[i]);
    stem[len] = '\0';
    static const char *const kDevices[] = {"con", "prn", "aux", "nul"};
    for (const char *d : kDevices)
        if (strcmp(stem, d) == 0) return 1;
    bool port = strncmp(stem, "com", 3) == 0 || strncmp(stem, "lpt", 3) == 0;
    return port && len == 4 && isdigit((unsigned char)stem[3]);
}

int storeCleanName(const char *in, char *out, int n) {
    if (!out || n < 2) {
        if (out && n > 0) out[0] = '\0';
        return 0;
    }
    const unsigned char *p = (const unsigned char *)(in ? in : "");
    while (*p == ' ') p++;
    int len = 0;
    // Cutting to length comes before the trailing trim, since the cut itself can leave a blank or
    // a dot at the end.
    for (; *p && len < n - 1; p++) {
        if (*p < 0x20 || *p == 0x7f || strchr("\"*/:<>?\\|", *p)) continue;
        out[len++] = (char)*p;
    }
    while (len > 0 && (out[len - 1] == ' ' || out[len - 1] == '.')) len--;
    out[len] = '\0';
    // Checked on the cleaned name, because dropping characters can produce a device name: "c*on"
    // becomes "con" and is refused, though out still holds it.
    return len > 0 && !portNameIsReserved(out);
}

int portWsetCleanName(const char *in, char *out, int n) { return storeCleanName(in, out, n); }

// The name is copied into file before spelled is written, so a caller may pass one buffer for
// both.
bool storePath(const char *folder, const char *name, const char *ext, char *out, size_t n, char *spelled) {
    char dirPath[PORT_PATH_MAX];
    if (snprintf(dirPath, sizeof dirPath, "%s", portRootPath(folder)) >= (int)sizeof dirPath) return false;
    char file[PORT_PATH_MAX];
    if (snprintf(file, sizeof file, "%s%s", name, ext) >= (int)sizeof file) return false;
    // A folder that cannot be opened is no error; the name then keeps the spelling it was given.
    // With "bob" on disk, a request for "Bob" yields the path and spelling of "bob".
    if (DIR *dir = opendir(dirPath)) {
        while (struct dirent *d = readdir(dir)) {
            if (strcasecmp(d->d_name, file) != 0) continue;
            snprintf(file, sizeof file, "%s", d->d_name);
            break;
        }
        closedir(dir);
    }
    if (spelled) {
        size_t base = strlen(file) - strlen(ext);
        snprintf(spelled, STORE_NAME_BYTES, "%.*s", (int)base, file);
    }
    return snprintf(out, n, "%s/%s", dirPath, file) < (int)n;
}

bool storeExists(const char *folder, const char *name, const char *ext) {
    char path[PORT_PATH_MAX];
    struct stat st;
    // lstat looks at the entry itself, so a symbolic link counts as existing even when its target
    // is gone.
    return storePath(folder, name, ext, path, sizeof path) && lstat(path, &st) == 0;
}

void storeMakeFolder(const char *folder, const char *logFmt) {
    // Parent first, since mkdir creates one level. A failure is not reported here; it shows when
    // the caller's write fails.
    const char *steps[] = {"Data", folder};
    for (const char *step : steps) {
        char path[PORT_PATH_MAX];
        snprintf(path, sizeof path, "%s", portRootPath(step));
        struct stat st;
        if (stat(path, &st) == 0) continue;
        if (mkdir(path, 0755) == 0 && logFmt) portConLogf(logFmt, path);
    }
}

static int storeNameCmp(const void *a, const void *b) { return strcmp((const char *)a, (const char *)b); }

// names needs room for at least one entry. The result counts the names that did not fit too, so a
// caller can tell that the list was cut.
int storeList(const char *folder, const char *ext, StoreName *names, int max, const char *longFmt) {
    DIR *dir = opendir(portRootPath(folder));
    if (!dir) return -1;
    size_t extLen = strlen(ext);
    int found = 0, held = 0;
    while (struct dirent *d = readdir(dir)) {
        size_t len = strlen(d->d_name);
        if (len <= extLen || strcmp(d->d_name + len - extLen, ext) != 0) continue;
        size_t base = len - extLen;
        if (base > PROFILE_NAME_MAX) {
            if (longFmt) portConLogf(longFmt, d->d_name, PROFILE_NAME_MAX);
            continue;
        }
        StoreName name;
        snprintf(name, sizeof name, "%.*s", (int)base, d->d_name);
        found++;
        if (held < max) {
            memcpy(names[held++], name, sizeof name);
            continue;
        }
        // Full: the alphabetically first names stay.
        int greatest = 0;
        for (int i = 1; i < held; i++)
            if (strcmp(names[i], names[greatest]) > 0) greatest = i;
        // A smaller name replaces the greatest one held. With max 2 and the files d, b, a: d and b
        // are held, a replaces d, the list is sorted to a, b and 3 is returned.
        if (strcmp(name, names[greatest]) < 0) memcpy(names[greatest], name, sizeof name);
    }
    closedir(dir);
    qsort(names, (size_t)held, sizeof(StoreName), storeNameCmp);
    return found;
}

bool storeSavingOn(void) { return !portEnvGet("QV_NOINISAVE") && !portEnvGet("QV_WINDOW"); }

void portProfileTestReset(void) {
    profStoreTestReset();
    namedStoresTestReset();
    mpStatsTestReset();
}
