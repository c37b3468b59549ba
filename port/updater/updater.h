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
// folder, which is then whole again.
//
// All old or all new, whatever stops a run: before the first move the run
// writes the swap list (UPDATER_JOURNAL: every staged file and whether the
// game had one of that name), synced; it goes only once the update is finished
// or undone. A run that finds a swap list resumes from it instead of
// collecting: a file no longer staged is in place, an existing ".qvmp-old" is
// the old file. The game, finding the list at its start with no run at work,
// starts the installer again with the same command line, and that run
// finishes or undoes the swap.
//
// A release must start before the old files go: after the swap the run starts
// the new game and waits (UPDATER_START_LIMIT_MS) until the game appends
// UPDATER_STARTED_LINE to the marker at its first frame; then the kept files
// and the staged folder go. A game that ends first, or is still silent at the
// limit (it is killed), is rolled back and the old game started; the marker
// stays, so the old game reports the failed update. While a run is at work it
// holds an exclusive lock (flock) on the marker, which the game tests.
//
// QV_UPDATER_KILLAT=n (a test switch): the run kills itself with SIGKILL
// before its n-th step (a file step, writing or removing the swap list,
// starting the game), so tests can stop it at every point of the swap.
#pragma once

#include <stddef.h>

// Limits the staged tree must fit in: a tree that does not fails the
// collection and nothing is changed (a path is never cut: a cut name puts a
// file in the wrong place).
#define UPDATER_MAX_FILES 512
#define UPDATER_MAX_REL 260   // a relative path, with its terminator
#define UPDATER_MAX_PATH 1024 // a full path, with its terminator

#define UPDATER_WAIT_MS 60000
#define UPDATER_START_LIMIT_MS 60000 // the new game's first frame
#define UPDATER_RETRY_ATTEMPTS 50
#define UPDATER_RETRY_PAUSE_MS 100

// Files the installer and the game share, relative to the game folder.
#define UPDATER_MARKER "Data/Updates/updated-from.txt"
#define UPDATER_JOURNAL "Data/Updates/swap-list.txt"
#define UPDATER_STARTED_LINE "started" // the marker's handshake line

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
    int startLimitMs; // 0: UPDATER_START_LIMIT_MS
    int retryPauseMs; // 0: UPDATER_RETRY_PAUSE_MS; negative: no pause
    // Every file step; null: updaterDoOp. Returns 0 or an errno value.
    int (*op)(UpdaterOp op, const char *a, const char *b);
    // Starting the game; null: updaterLaunch. Returns 0 or an errno value,
    // and the child's pid in *pid (0 when there is none to watch).
    int (*launch)(const char *path, const char *dir, int *pid);
    // A message box; null: updaterShowBox.
    void (*box)(int warning, const char *title, const char *text);
} UpdaterSeams;

// The seams a run uses: seams (null: none) with every zero field replaced by
// its default. main passes null, so the real installer's values are these.
UpdaterSeams updaterSeamsOrDefaults(const UpdaterSeams *seams);

// The whole run over an argument vector (argv[0] is the program). seams may be null.
int updaterRun(int argc, const char *const *argv, const UpdaterSeams *seams);

// The defaults behind the seams.
int updaterDoOp(UpdaterOp op, const char *a, const char *b);
// posix_spawn of path (argv[0] = path) in dir, with the environment
// inherited, descriptors 0-2 only, an empty signal mask and default signal
// actions; the run watches the child until its first frame.
int updaterLaunch(const char *path, const char *dir, int *pid);
// SDL_ShowSimpleMessageBox; with QV_NOMSGBOX on or QV_FRAMES set, or when no
// box can be shown, "title: text" goes to standard error instead.
void updaterShowBox(int warning, const char *title, const char *text);
