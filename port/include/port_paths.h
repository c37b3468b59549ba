// Paths relative to the program's folder. Each function formats into a
// buffer of its own thread that the next call on the same thread overwrites:
// copy a result before calling again.
#pragma once

#include <stdio.h>

#define PORT_ROOT_MAX 1024
#define PORT_PATH_MAX 1200

// The program folder with its trailing separator, or "" (the current folder).
const char *portRootDir(void);
void portRootInit(void);
const char *portRootPath(const char *name);
FILE *portRootFopen(const char *name, const char *mode);
const char *portLogPath(const char *name);
void portMigrateIni(void);
// Test seam: the program folder (with its trailing separator; null: the
// current folder).
void portRootTestSet(const char *dir);
