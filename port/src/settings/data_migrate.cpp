// Moving the player's files from a folder of an older layout into Data.
#include "port_console.h"
#include "port_paths.h"
#include "port_settings.h"

#include <dirent.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

static bool nameEndsWith(const char *name, const char *ext) {
    if (!ext) return false;
    size_t n = strlen(name), e = strlen(ext);
    return n > e && strcmp(name + n - e, ext) == 0;
}

int portDataMigrate(const char *olddir, const char *newdir, const char *ext1, const char *ext2) {
    if (!olddir || !newdir || !ext1) return 0;
    char oldPath[PORT_PATH_MAX];
    snprintf(oldPath, sizeof oldPath, "%s", portRootPath(olddir));
    DIR *dir = opendir(oldPath);
    if (!dir) return 0;
    mkdir(portRootPath("Data"), 0755);
    char newPath[PORT_PATH_MAX];
    snprintf(newPath, sizeof newPath, "%s", portRootPath(newdir));
    mkdir(newPath, 0755);
    int moved = 0;
    while (struct dirent *d = readdir(dir)) {
        const char *name = d->d_name;
        if (!nameEndsWith(name, ext1) && !nameEndsWith(name, ext2)) continue;
        if (strlen(olddir) + strlen(name) + strlen(newdir) >= 510) continue;
        char from[PORT_PATH_MAX + 512], to[PORT_PATH_MAX + 512];
        snprintf(from, sizeof from, "%s/%s", oldPath, name);
        snprintf(to, sizeof to, "%s/%s", newPath, name);
        struct stat st;
        // A file of that name already there wins; the old one stays.
        if (lstat(to, &st) == 0 || errno != ENOENT) continue;
        if (rename(from, to) != 0) continue;
        portConLogf("qv: moved %s/%s into %s\n", olddir, name, newdir);
        moved++;
    }
    closedir(dir);
    return moved;
}
