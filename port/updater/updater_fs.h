// File steps of the installer (see updater.h). Every function returns 0 or an
// errno value; none follows a symbolic link it removes or copies.
#pragma once

#include <sys/types.h>

// rename(from, to); across file systems a copy into a temporary file beside
// to, synced and renamed over it, then from deleted. The mode is kept.
int updFsMove(const char *from, const char *to);
// to becomes another name of from's file (a hard link), or, where linking
// fails, a synced copy of it put in place by rename. to must not exist.
int updFsKeep(const char *from, const char *to);
// Copies the regular file from into to (a temporary beside it, synced,
// renamed over to); from is left as it was.
int updFsCopy(const char *from, const char *to);
// Creates the folders of path below nothing that exists already (every
// component before the last '/'); an existing folder is fine.
int updFsMakeDirs(const char *path);
// Removes path: a file or link as itself, a real folder with everything in
// it (its folders made writable first). A missing path is fine.
int updFsRemove(const char *path);
// True when path names something (a link counts, whatever it points at).
bool updFsExists(const char *path);
