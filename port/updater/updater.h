// QVMP-Updater: the small second program that swaps a staged release into the
// game folder after the game has quit, undoes every move if one fails, logs
// each step to Data/Logs/updater.log and starts the game again. The update
// client copies it to Data/Updates/QVMP-Updater-run and starts that copy with
//   QVMP-Updater-run --wait <pid> --from <game>/Data/Updates/<tag> --to <game> --run QVMP
// Exit codes: 0 installed, 1 nothing changed (rolled back, the game still
// running, nothing to install), 2 a bad command line.
//
// Files:
// - updater.h: this boundary: the run and its seams.
// - updater.cpp: the run: command line, log, wait, collection, swap, rollback, start of the game.
// - updater_fs.cpp, updater_fs.h: the file steps: moves with the retry rule, the cross-volume copy,
//   folder creation, tree removal that never follows links.
// - main.cpp: the program's entry, the run with no seams.
//
// Why the swap never leaves the game without a file: the old file is kept as a
// hard link (a copy when linking fails) and the new one renamed over it, so at
// every instant each game file exists, old or new. Rollback renames the kept
// file back over the new one, after returning the new one to the staged
// folder, which is then whole again. So an installer killed at any step leaves
// a game that starts, and running it again with the same command line
// finishes the update.
#pragma once

#include <stddef.h>

// Limits the staged tree must fit in: a tree that does not fails the
// collection and nothing is changed (a path is never cut: a cut name puts a
// file in the wrong place).
#define UPDATER_MAX_FILES 512
#define UPDATER_MAX_REL 260   // a relative path, with its terminator
#define UPDATER_MAX_PATH 1024 // a full path, with its terminator

#define UPDATER_WAIT_MS 60000
#define UPDATER_RETRY_ATTEMPTS 50
#define UPDATER_RETRY_PAUSE_MS 100

// The file steps the run takes, each through UpdaterSeams::op.
typedef enum {
    UPDATER_OP_KEEP_OLD,     // a: the game file, b: its ".qvmp-old" (hard link, else a copy)
    UPDATER_OP_PLACE,        // a: the staged file, b: the game file (rename, across file systems a copy)
    UPDATER_OP_RETURN,       // a: the new game file, b: its staged path (rollback: the stage is made whole)
    UPDATER_OP_RESTORE,      // a: the ".qvmp-old", b: the game file (rollback)
    UPDATER_OP_DELETE,       // a: a file or tree to remove, never following links
    UPDATER_OP_MAKE_DIRS,    // a: a file whose folders are created
} UpdaterOp;

typedef struct {
    // The folder the installer lies in; null: its own executable's. The
    // game folder (--to) must be that folder, or the one it is Data/Updates of.
    const char *programDir;
    int waitLimitMs;  // 0: UPDATER_WAIT_MS
    int retryPauseMs; // negative: UPDATER_RETRY_PAUSE_MS
    // Every file step; null: updaterDoOp. Returns 0 or an errno value.
    int (*op)(UpdaterOp op, const char *a, const char *b);
    // Starting the game; null: updaterLaunch. Returns 0 or an errno value.
    int (*launch)(const char *path, const char *dir);
    // A message box; null: updaterShowBox.
    void (*box)(int warning, const char *title, const char *text);
} UpdaterSeams;

// The whole run over an argument vector (argv[0] is the program). seams may be null.
int updaterRun(int argc, const char *const *argv, const UpdaterSeams *seams);

// The defaults behind the seams.
int updaterDoOp(UpdaterOp op, const char *a, const char *b);
// posix_spawn of path (argv[0] = path) in dir, with the environment
// inherited, descriptors 0-2 only, an empty signal mask and default signal
// actions; the child is not waited for.
int updaterLaunch(const char *path, const char *dir);
// SDL_ShowSimpleMessageBox; with QV_NOMSGBOX on or QV_FRAMES set, or when no
// box can be shown, "title: text" goes to standard error instead.
void updaterShowBox(int warning, const char *title, const char *text);
