// Whole-file writes that never leave a short or mixed file, for every store
// of the program (settings, device files, the save image and the stores
// still to come), and the one text-file quirk all their readers share.
#pragma once

#include <stddef.h>
#include <stdio.h>

typedef enum {
    PORT_FILE_WRITTEN = 0,       // written beside the file and renamed over it
    PORT_FILE_WRITTEN_IN_PLACE,  // the folder refused a new file: the file itself was rewritten
    PORT_FILE_NOT_WRITABLE,      // neither a new file nor the file itself could be opened: nothing changed
    PORT_FILE_WRITE_FAILED,      // a write step failed: the old file is as it was (rewritten in place: it may not be)
} PortFileResult;

// Replaces the file at path with len bytes of data. A symbolic link stays a
// link: the file it names is replaced, beside itself. The new file keeps the
// old one's permission bits. The data reaches the disk before the rename,
// and the rename before this returns, so neither a kill nor a power cut
// leaves anything but the old or the new contents.
PortFileResult portFileWriteWhole(const char *path, const void *data, size_t len);
// True when portFileWriteWhole(path) could open something to write.
bool portFileCanWrite(const char *path);
// The temporary file a write of path uses (for its resolved target), written
// to out; false when the path is too long.
bool portFileTempPath(const char *path, char *out, size_t n);

// A file's new text, gathered in memory and then written whole; start it
// zeroed. Running out of memory makes the commit fail and write nothing.
typedef struct {
    char *text;
    size_t len, cap;
    bool failed;
} PortFileText;

void portFileTextAdd(PortFileText *t, const char *s);
void portFileTextAddf(PortFileText *t, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
// Writes the text with portFileWriteWhole and frees it.
PortFileResult portFileTextCommit(PortFileText *t, const char *path);
// Frees the text without writing it.
void portFileTextDrop(PortFileText *t);

// Moves a text file just opened past a UTF-8 byte-order mark, which editors
// may put at its start; files written back never carry one.
void portFileSkipBom(FILE *f);

// --- Test seam -------------------------------------------------------------------

// The steps of a write; a test makes one fail.
typedef enum {
    PORT_FILE_STEP_NONE,
    PORT_FILE_STEP_CREATE,  // making the temporary file, as a folder that refuses new files does
    PORT_FILE_STEP_WRITE,
    PORT_FILE_STEP_FLUSH,
    PORT_FILE_STEP_SYNC,
    PORT_FILE_STEP_CLOSE,
    PORT_FILE_STEP_RENAME,
} PortFileStep;

// Every later write fails at step with error err (PORT_FILE_STEP_NONE ends it).
void portFileTestFailStep(PortFileStep step, int err);
