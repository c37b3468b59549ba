// Moving the player's files from a folder of an older layout into Data.
#include "player_store_internal.h"

#include "port_console.h"
#include "port_paths.h"
#include "port_settings.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

#define MIGRATE_PATH_CHARS 510  // old folder, name and new folder together stay below this

static bool nameEndsWith(const char *name, const char *ext) {
    if (!ext) return false;
    size_t n = strlen(name), e = strlen(ext);
    return n > e && strcmp(name + n - e, ext) == 0;
}

// A rename that never replaces: a file that appeared at to since it was
// looked for stays. Kernels or file systems without the no-replace rename
// get a link and an unlink, which refuse an existing name just the same.
static bool moveNoReplace(const char *from, const char *to) {
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
    if (errno != ENOSYS && errno != EINVAL) return false;
    if (link(from, to) != 0) return false;
    if (unlink(from) != 0) {
        unlink(to);
        return false;
    }
    return true;
}

int storeMigrate(const char *olddir, const char *newdir, const char *ext1, const char *ext2, const char *tag) {
    if (!olddir || !newdir || !ext1) return 0;
    char oldPath[PORT_PATH_MAX];
    snprintf(oldPath, sizeof oldPath, "%s", portRootPath(olddir));
    DIR *dir = opendir(oldPath);
    if (!dir) return 0;
    storeMakeFolder(newdir, nullptr);
    char newPath[PORT_PATH_MAX];
    snprintf(newPath, sizeof newPath, "%s", portRootPath(newdir));
    int moved = 0;
    while (struct dirent *d = readdir(dir)) {
        const char *name = d->d_name;
        if (!nameEndsWith(name, ext1) && !nameEndsWith(name, ext2)) continue;
        if (strlen(olddir) + strlen(name) + strlen(newdir) >= MIGRATE_PATH_CHARS) continue;
        // Names compare without letter case: Ann and ann are one file to
        // the player, and the one already in place wins.
        if (storeExists(newdir, name, "")) continue;
        char from[PORT_PATH_MAX + MIGRATE_PATH_CHARS], to[PORT_PATH_MAX + MIGRATE_PATH_CHARS];
        snprintf(from, sizeof from, "%s/%s", oldPath, name);
        snprintf(to, sizeof to, "%s/%s", newPath, name);
        if (!moveNoReplace(from, to)) continue;
        if (tag) portConLogf("qv: %s: moved %s into %s\n", tag, name, newdir);
        else portConLogf("qv: moved %s/%s into %s\n", olddir, name, newdir);
        moved++;
    }
    closedir(dir);
    return moved;
}

int portDataMigrate(const char *olddir, const char *newdir, const char *ext1, const char *ext2) {
    return storeMigrate(olddir, newdir, ext1, ext2, nullptr);
}
