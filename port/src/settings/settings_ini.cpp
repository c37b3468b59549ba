// The settings file qvmp.ini: its reader at start-up, the default file, the
// one-section rewriter and the small store operations every other part of
// the settings uses to persist a key or a few.
//
// Every write gathers the whole file in memory and replaces it through the
// program's one atomic write, so a crash or a full disk never leaves a
// half-written file.
#include "port_settings.h"
#include "settings_internal.h"

#include "port_console.h"
#include "port_env.h"
#include "port_file.h"
#include "port_input_settings.h"
#include "port_paths.h"
#include "port_video.h"
#include "romdata.h"
#include "gfx/gfx_sdl2.h"
#include "game/core/frametiming.h"

#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

// Loads settings from an INI file by offering each entry to its owner, and saves them by rewriting
// one section at a time. videoLoadConfig runs first and creates a default file if none exists;
// later changes go through portVideoIniSetKey, which applies a value and then passes it to
// portIniWriteStrs and videoIniWriteKeys. A rewrite copies the file into a line table, swaps or
// adds entries and commits the table, and gives up if the file could not be read completely. The
// readers share iniReadPiece, which deals with lines longer than the buffer. Two shared flags, the
// environment gate and a refused write, stop saving for the rest of the run.
#define INI_LINE_BYTES (INI_LINE_READ_BYTES + 4)  // a read line, plus a line end added at the end of the file
// Also sizes the rewriter's key buffer; an entry with a longer key is copied unchanged.
#define INI_KEY_SCAN_MAX 63                       // characters before '=' for a line's key to be compared

// s_IniFresh records that start-up found no file. s_IniSeen records that one was opened at load or
// taken through a rewrite, after which videoIniWriteKeys no longer builds a file from nothing if
// it goes missing.
static s32 s_IniFresh, s_IniSeen;
s32 s_CfgTickLoadDone;
s32 s_CfgClassicSaved[CFG_CLASSIC_COUNT];
s32 s_CfgClassicSavedSet;
// Bit i of the mask says player option i has a chosen value, and the flag says the same for both
// volumes. The load-time adopt functions leave chosen values alone.
s32 s_CfgPlayerOptsMask, s_CfgVolumesSet;

static int sWriteGateEnv = -1;  // QV_WINDOW / QV_NOINISAVE, read once
static int sIniUnwritable;      // the folder refused a write: no more saving this run
static int sUnwritableReported;
static int sPortBindWarned;

// Window geometry held since start-up, for the exit-time save.
static s32 sIniWin[5] = {640, 480, CFG_NO_POSITION, CFG_NO_POSITION, -1};

static char sIniPathOverride[PORT_PATH_MAX];
// While these two hooks are null, the real message box and the real SDL window geometry are used.
static void (*sMsgBoxSeam)(const char *title, const char *text);
static int (*sGeometrySeam)(int *x, int *y, int *w, int *h, int *display);

// A fixed size lets the whole table be one allocation, at the price of a fixed limit on line
// length.
typedef struct {
    char text[INI_LINE_BYTES];
} IniLine;

// --- Paths, gate and the folder check ---------------------------------------------------

static void iniPath(char *out, size_t n) {
    snprintf(out, n, "%s", sIniPathOverride[0] ? sIniPathOverride : portRootPath("qvmp.ini"));
}

static bool iniEnvGateOpen(void) {
    // The mere presence of either variable closes the gate, whatever its value, so QV_NOINISAVE=0
    // also stops saving.
    if (sWriteGateEnv < 0) sWriteGateEnv = !(portEnvGet("QV_WINDOW") || portEnvGet("QV_NOINISAVE"));
    return sWriteGateEnv != 0;
}

int videoIniWriteGateOpen(void) { return iniEnvGateOpen() && !sIniUnwritable; }

// An error box, unless the run is unattended.
static void iniShowBox(const char *title, const char *text) {
    const char *frames = portEnvGet("QV_FRAMES");
    // A non-empty QV_FRAMES marks a run with nobody there to dismiss a box.
    if (portEnvOn("QV_NOMSGBOX") || (frames && frames[0])) return;
    if (sMsgBoxSeam) sMsgBoxSeam(title, text);
    else portShowErrorBox(title, text);
}

// The folder refused a file: saving stops for the run, and the player hears
// of it once (not at all when saving was switched off anyway).
static void iniReportUnwritable(void) {
    // Set ahead of the early return, so saving stops even when there is nothing to tell the
    // player.
    sIniUnwritable = 1;
    if (sUnwritableReported || !iniEnvGateOpen()) return;
    sUnwritableReported = 1;
    portConLogf("qv: qvmp.ini: the game folder is not writable, settings will not be saved\n");
    iniShowBox("KeldarothMP: settings will not be saved",
               "KeldarothMP cannot write qvmp.ini in its own folder, so any settings you change will be lost when "
               "you quit.\n\nMove the game folder somewhere you can write to, such as ~/Games/QVMP. Avoid system "
               "folders such as /usr or /opt. If the folder is on a read-only or network mount, that may be "
               "blocking it.");
}

// --- Whole-file writes ----------------------------------------------------------------

static void iniOutKv(PortFileText *o, const char *key, const char *value) {
    portFileTextAddf(o, "%s=%s\n", key, value);
}

static void iniOutKi(PortFileText *o, const char *key, int value) { portFileTextAddf(o, "%s=%d\n", key, value); }

// Replaces the file with the gathered text; the old file stays whole when
// anything fails.
static bool iniOutCommit(PortFileText *o) {
    char path[PORT_PATH_MAX];
    iniPath(path, sizeof path);
    PortFileResult r = portFileTextCommit(o, path);
    // Only this result ends saving for the run; after an ordinary write failure the next save
    // tries again.
    if (r == PORT_FILE_NOT_WRITABLE) {
        iniReportUnwritable();
        return false;
    }
    if (r == PORT_FILE_WRITE_FAILED) {
        portConLogf("qv: qvmp.ini: WRITE FAILED - the file may be incomplete\n");
        return false;
    }
    return true;
}

int videoIniCheckWritable(void) {
    // With saving switched off by the environment nothing will be written, so the folder is
    // reported as fine and no warning appears.
    if (!iniEnvGateOpen()) return 1;
    char path[PORT_PATH_MAX];
    iniPath(path, sizeof path);
    // An earlier refusal stands for the whole run, without testing the folder again.
    if (!sIniUnwritable && portFileCanWrite(path)) return 1;
    iniReportUnwritable();
    return 0;
}

// --- Text helpers ------------------------------------------------------------------------

// Leading spaces and tabs; trailing spaces, tabs, CR and LF.
static char *iniTrim(char *s) {
    while (*s == ' ' || *s == '\t') s++;
    // Works in place: it shortens the caller's buffer and returns a pointer into it. "  fov = 60
    // \r\n" becomes "fov = 60".
    size_t n = strlen(s);
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t' || s[n - 1] == '\r' || s[n - 1] == '\n')) s[--n] = '\0';
    return s;
}

// Leaves the text untouched, unlike iniTrim, because the rewriter still has to copy the line back
// as it was.
static const char *iniSkipBlanks(const char *s) {
    while (*s == ' ' || *s == '\t') s++;
    return s;
}

// Lines are read through a fixed buffer, so a line longer than it comes in
// pieces. Only the first piece of a line is read as a line; the others are
// its tail and go wherever the first piece went.
typedef struct {
    bool atLineStart;  // the last piece ended its line
    bool zeroByte;     // a piece held a zero byte: text after it cannot be carried over
} IniPieces;

// The next piece: false at the end of the file. *tail is set for a piece
// that continues the line before it; *cut for a first piece whose line goes
// on past the buffer (a line end alone after a full buffer does not count).
static bool iniReadPiece(IniPieces *r, char *buf, int n, FILE *f, bool *tail, bool *cut) {
    // The file position exposes zero bytes, which strlen cannot see past. If a read moves the
    // position by 10 but the text measures 4, a zero byte hid the rest. When ftell fails the check
    // is skipped.
    long from = ftell(f);
    if (!fgets(buf, n, f)) return false;
    *tail = !r->atLineStart;
    size_t len = strlen(buf);
    long to = ftell(f);
    if (from >= 0 && to >= 0 && (size_t)(to - from) > len) r->zeroByte = true;
    r->atLineStart = len > 0 && buf[len - 1] == '\n';
    *cut = false;
    if (!*tail && !r->atLineStart) {
        // Peeks at one character to tell a long line from one that just fits. If a line end alone
        // is left, the next call returns it as a tail piece, so a caller can meet a tail even
        // after cut was false.
        int c = getc(f);
        if (c != EOF) {
            ungetc(c, f);
            *cut = c != '\n';
        }
    }
    return true;
}

// Text that would break the file's one-line-per-entry layout.
static bool iniHasLineBreak(const char *s) { return strpbrk(s, "\r\n") != nullptr; }

// --- The section rewriter ------------------------------------------------------------------

typedef struct {
    // A single heap block owned by the function that allocated it, which frees it on each way out.
    IniLine *lines;
    int count;
} IniTable;

static bool iniTableAdd(IniTable *t, const char *text) {
    // Reports a full table rather than growing it, and the caller then drops the rewrite. The
    // limit assumes INI_LINE_SLOTS entries, so iniRemoveControlsSection, with a smaller block,
    // does its own check first.
    if (t->count >= INI_LINE_SLOTS) return false;
    snprintf(t->lines[t->count].text, INI_LINE_BYTES, "%s", text);
    t->count++;
    return true;
}

static bool iniTableAddKv(IniTable *t, const char *key, const char *value) {
    char line[INI_LINE_BYTES];
    // Cannot cut the entry short, because videoIniWriteKeys has already checked the length of each
    // pair.
    snprintf(line, sizeof line, "%s=%s\n", key, value);
    return iniTableAdd(t, line);
}

static void iniTableEndLine(IniTable *t) {
    if (t->count == 0) return;
    char *last = t->lines[t->count - 1].text;
    size_t n = strlen(last);
    // A file's last line may lack a line end. Without this, adding msaa=4 after fov=60 would
    // produce the single line fov=60msaa=4.
    if (n == 0 || last[n - 1] != '\n') snprintf(last + n, INI_LINE_BYTES - n, "\n");
}

static bool iniInsertUnwritten(IniTable *t, const char *const *keys, const char *const *vals, int n, bool *written) {
    for (int i = 0; i < n; i++) {
        // The array is shared with the loop that replaces entries in place, so a key already
        // written there is not added again, even if the section occurs twice.
        if (written[i]) continue;
        if (!iniTableAddKv(t, keys[i], vals[i])) return false;
        written[i] = true;
    }
    return true;
}

// Checks each pair before touching the file, so one bad pair means nothing is saved. It then
// replaces matching entries in the section and adds the missing ones at its end. Returns 1 only
// once the new file is in place. With create at 0, a missing file or section is not made. It does
// not consult the write gate, so callers must do that first.
int videoIniWriteKeys(const char *section, const char *const *keys, const char *const *vals, int n, int create) {
    if (!section || !keys || !vals || n < 1) return 0;
    // The written array below has a fixed INI_KEYS_MAX entries.
    if (n > INI_KEYS_MAX) {
        portConLogf("qv: qvmp.ini: %d %s keys is over the %d-key cap, not saving them\n", n, section, INI_KEYS_MAX);
        return 0;
    }
    for (int i = 0; i < n; i++) {
        if (!keys[i] || !vals[i]) return 0;
        int len = (int)(strlen(keys[i]) + strlen(vals[i]));
        // The 2 covers '=' and the line end, and the 1 is the terminator fgets adds. An entry that
        // passes can be read back in one piece.
        if (len + 2 > INI_LINE_READ_BYTES - 1) {
            portConLogf("qv: qvmp.ini: %s is too long to save (%d chars, a line holds %d), not rewriting it\n",
                        keys[i], len + 1, INI_LINE_MAX_CHARS);
            return 0;
        }
        if (iniHasLineBreak(keys[i]) || iniHasLineBreak(vals[i])) {
            // A line break would smuggle extra lines or sections into the file.
            int shown = (int)strcspn(keys[i], "\r\n");
            portConLogf("qv: qvmp.ini: %.*s holds a line break, not rewriting it\n",
                        shown < INI_KEY_SCAN_MAX ? shown : INI_KEY_SCAN_MAX, keys[i]);
            return 0;
        }
    }

    IniTable t = {(IniLine *)malloc(sizeof(IniLine) * INI_LINE_SLOTS), 0};
    if (!t.lines) return 0;
    bool written[INI_KEYS_MAX] = {};
    // hw_mipmaps is a second name for the mipmaps setting. Its lines are dropped when mipmaps is
    // saved, so that the file cannot hold two values that disagree.
    bool wantsMipmaps = false;
    for (int i = 0; i < n; i++) wantsMipmaps = wantsMipmaps || strcasecmp(keys[i], "mipmaps") == 0;
    char secHeader[INI_LINE_BYTES];
    snprintf(secHeader, sizeof secHeader, "%s\n", section);
    size_t secLen = strlen(section);

    char path[PORT_PATH_MAX];
    iniPath(path, sizeof path);
    // The errno of this open is tested further down to tell a missing file from an unreadable one,
    // so nothing in between may change it.
    FILE *f = fopen(path, "r");
    portFileSkipBom(f);
    bool ok = true;
    if (!f) {
        // Only a missing file is made from scratch: one that exists but
        // cannot be read is never replaced.
        if (create && !s_IniSeen && errno == ENOENT) {
            ok = iniTableAdd(&t, "\n") && iniTableAdd(&t, secHeader) && iniInsertUnwritten(&t, keys, vals, n, written);
        } else {
            // Callers that pass create as 0 fail quietly here.
            if (create) portConLogf("qv: qvmp.ini: could not read it, not rewriting it\n");
            free(t.lines);
            return 0;
        }
    } else {
        char buf[INI_LINE_READ_BYTES];
        // open says the current line lies in the wanted section, and found that such a section has
        // occurred at all; the end of the file needs both. dropTail carries the fate of a line's
        // first piece over to its remaining pieces.
        bool open = false, found = false;
        IniPieces rd = {true, false};
        bool tail = false, cut = false, dropTail = false;
        while (ok && iniReadPiece(&rd, buf, sizeof buf, f, &tail, &cut)) {
            // Counts table entries, so an over-long line uses up several. Giving up here keeps a
            // truncated copy from replacing the full file.
            if (t.count >= INI_LINES_MAX) {
                portConLogf("qv: qvmp.ini: more than %d lines, not rewriting it\n", INI_LINES_MAX);
                ok = false;
                break;
            }
            if (tail) {
                if (!dropTail) ok = iniTableAdd(&t, buf);
                continue;
            }
            const char *p = iniSkipBlanks(buf);
            // Set for each new line, which also clears the mark left by a dropped line before it.
            dropTail = *p == ';';
            if (*p == ';') continue;  // ';' comments do not survive a rewrite
            if (*p == '[') {
                // Reaching the next header closes the section, so keys not met yet go in just
                // before it. If a blank line separates [display] from [input], a new display key
                // lands after that blank line.
                if (open) ok = iniInsertUnwritten(&t, keys, vals, n, written);
                // Compares only the length of the wanted header, ignoring case, so text after the
                // closing bracket does not prevent a match.
                open = strncasecmp(p, section, secLen) == 0;
                found = found || open;
                ok = ok && iniTableAdd(&t, buf);
                continue;
            }
            // An over-long entry is kept whole: replacing its start would
            // leave its tail behind as a line of its own.
            if (open && *p != '#' && !cut) {
                const char *eq = strchr(p, '=');
                int keyLen = eq ? (int)(eq - p) : 0;
                // An entry with an empty or over-long key falls through and is copied as it
                // stands, which also keeps the copy below within lineKey.
                if (keyLen >= 1 && keyLen <= INI_KEY_SCAN_MAX) {
                    char lineKey[INI_KEY_SCAN_MAX + 1];
                    memcpy(lineKey, p, (size_t)keyLen);
                    while (keyLen > 0 && (lineKey[keyLen - 1] == ' ' || lineKey[keyLen - 1] == '\t')) keyLen--;
                    // Cutting the blanks before '=' lets "fov = 60" match the key fov.
                    lineKey[keyLen] = '\0';
                    int match = -1;
                    for (int i = 0; i < n && match < 0; i++)
                        if (strcasecmp(lineKey, keys[i]) == 0) match = i;
                    // Assumes the line will go, which holds for both the replaced and the skipped
                    // case, and is taken back for a line that stays. Otherwise a lone line end
                    // following a full buffer would remain as a stray blank line.
                    dropTail = true;
                    if (match >= 0) {
                        // every duplicate of the key takes the new value
                        ok = iniTableAddKv(&t, keys[match], vals[match]);
                        written[match] = true;
                        continue;
                    }
                    if (wantsMipmaps && strcasecmp(lineKey, "hw_mipmaps") == 0) continue;
                    dropTail = false;
                }
            }
            // Everything else is copied unchanged: blank lines, '#' comments, other sections and
            // keys that are not being saved.
            ok = iniTableAdd(&t, buf);
        }
        // The loop ends the same way on a read error as at the end of the file, so the two are
        // told apart here; otherwise a partly read file would replace the whole one.
        if (ok && ferror(f)) {
            portConLogf("qv: qvmp.ini: could not read it, not rewriting it\n");
            ok = false;
        }
        if (ok && rd.zeroByte) {
            // The line table holds text: whatever follows a zero byte would be lost.
            portConLogf("qv: qvmp.ini: it holds a zero byte, not rewriting it\n");
            ok = false;
        }
        fclose(f);
        if (ok) {
            // The wanted section runs to the end of the file, so no later header has triggered the
            // insertion. If it was found but is no longer open, its keys are already in place.
            if (open) {
                iniTableEndLine(&t);
                ok = iniInsertUnwritten(&t, keys, vals, n, written);
            } else if (!found) {
                // No such section, and the caller does not want one made, so the file stays as it
                // is.
                if (!create) {
                    free(t.lines);
                    return 0;
                }
                // Adds the section at the end of the file: a blank line, the header, then the
                // keys.
                iniTableEndLine(&t);
                ok = iniTableAdd(&t, "\n") && iniTableAdd(&t, secHeader) && iniInsertUnwritten(&t, keys, vals, n, written);
            }
        }
    }
    if (!ok) {
        free(t.lines);
        return 0;
    }

    s_IniSeen = 1;
    PortFileText o = {};
    for (int i = 0; i < t.count; i++) portFileTextAdd(&o, t.lines[i].text);
    int result = iniOutCommit(&o) ? 1 : 0;
    free(t.lines);
    return result;
}

// The usual way to save: checks the gate, allows the file or section to be created, and reports
// success on the console. A return of 0 undoes nothing the caller has already applied.
int portIniWriteStrs(const char *section, const char *const *keys, const char *const *vals, int n) {
    if (!videoIniWriteGateOpen()) return 0;
    if (!videoIniWriteKeys(section, keys, vals, n, 1)) return 0;
    printf("qv: qvmp.ini: saved %d %s option(s)\n", n, section);
    fflush(stdout);
    return 1;
}

// --- Start-up ---------------------------------------------------------------------------------

// Drops the legacy [controls] section once its binds live in the device file.
static void iniRemoveControlsSection(void) {
    char path[PORT_PATH_MAX];
    iniPath(path, sizeof path);
    FILE *f = fopen(path, "r");
    portFileSkipBom(f);
    if (!f) return;
    // Holds INI_LINES_MAX entries, fewer than iniTableAdd allows for, which is why the loop below
    // checks the count before adding.
    IniTable t = {(IniLine *)malloc(sizeof(IniLine) * INI_LINES_MAX), 0};
    if (!t.lines) {
        fclose(f);
        return;
    }
    char buf[INI_LINE_READ_BYTES];
    bool skip = false, full = false, tail = false, cut = false;
    IniPieces rd = {true, false};
    while (iniReadPiece(&rd, buf, sizeof buf, f, &tail, &cut)) {
        const char *p = iniSkipBlanks(buf);
        // The tail of an over-long line is never a header.
        if (!tail && *p == '[') skip = strncasecmp(p, "[controls]", 10) == 0;
        // Covers the header, its entries and any tails, until the next header turns skipping off.
        if (skip) continue;
        if (t.count >= INI_LINES_MAX - 1) {
            full = true;
            break;
        }
        iniTableAdd(&t, buf);
    }
    bool readFailed = ferror(f) != 0 || rd.zeroByte;
    fclose(f);
    // An incomplete copy must not replace the file, so the section simply stays and the next start
    // can try again.
    if (full || readFailed) {
        free(t.lines);
        return;
    }
    int first = 0;
    while (first < t.count && (t.lines[first].text[0] == '\r' || t.lines[first].text[0] == '\n')) first++;
    PortFileText o = {};
    for (int i = first; i < t.count; i++) portFileTextAdd(&o, t.lines[i].text);
    iniOutCommit(&o);
    free(t.lines);
}

static bool bindCodesEmpty(const int *codes) {
    // A missing array counts as unbound, as does one whose codes are all 0 or less.
    if (!codes) return true;
    for (int k = 0; k < VIDEO_BIND_KEYS; k++)
        if (codes[k] > 0) return false;
    return true;
}

// Older files moved with the C buttons only; give the Move stick their keys.
static void iniUpgradeMoveStick(int flags) {
    static const char *const kAnalog[4] = {"analog_up", "analog_down", "analog_left", "analog_right"};
    static const char *const kCButton[4] = {"c_up", "c_down", "c_left", "c_right"};
    // This flag marks binds that have been through the upgrade, so a player who later unbinds the
    // stick does not get its keys back.
    if (flags & VIDEO_BINDFLAG_MOVE_STICK_UPGRADED) return;
    bool anyKey = false;
    for (const char *name : kAnalog) {
        int isPort = 0;
        int slot = videoFindBindSlot(name, &isPort);
        if (slot >= 0 && !bindCodesEmpty(videoBindCodes(slot, isPort))) anyKey = true;
    }
    // One bound direction is enough to show that the stick is in use, so the existing keys are
    // kept.
    if (anyKey) {
        videoKbmBindsSave();
        return;
    }
    for (int k = 0; k < 4; k++) {
        int isPort = 0;
        int aSlot = videoFindBindSlot(kAnalog[k], &isPort);
        int cSlot = videoFindBindSlot(kCButton[k], &isPort);
        if (aSlot < 0) continue;
        char text[128] = "";
        const int *cCodes = cSlot >= 0 ? videoBindCodes(cSlot, 0) : nullptr;
        // Copies the C button's keys when it has some and otherwise takes the stick's default, so
        // a direction does not end up unbound merely because its C button was.
        if (!bindCodesEmpty(cCodes)) videoBindToText(cCodes, text, sizeof text);
        else snprintf(text, sizeof text, "%s", videoControlBindDefault(aSlot));
        // These names resolve to bind slots, so the call ends in iniSetBind and the keys go to the
        // device file, not to qvmp.ini.
        portVideoIniSetKey(kAnalog[k], text[0] ? text : "(unbound)");
    }
    portConLogf("qv: qvmp.ini: movement had no Move-stick binding - gave it the C-button movement keys "
                "(analog_up/down/left/right); the C buttons no longer move you\n");
    videoKbmBindsSave();
}

static void iniWriteDefaultFile(void) {
    // Most display values come from the settings in memory rather than fixed text, so the new file
    // agrees with what this run is using.
    PortFileText o = {};
    int v = 0;
    portFileTextAdd(&o, "[input]\n");
    iniOutKi(&o, "detonate_use_reload", portJoyPortDetonateUseReload());
    iniOutKi(&o, "shoot_next_prev", portJoyPortShootNextPrev());
    iniOutKi(&o, "no_aim_crouch", portJoyPortNoAimCrouch());
    portFileTextAdd(&o, "background_input=0\nmouse=1\n");
    iniOutKi(&o, "smart_mouse_lock", portInputOptionGet("smart_mouse_lock", &v) ? v : 0);
    portFileTextAdd(&o, "p1_hybrid=1\nmouse_sens_x=2.5\nmouse_sens_y=2.5\nmouse_sens_aim=1.0\ndeadzone=3277\n"
                   "deadzone_look=3277\ntrigger_threshold=3276\nstick_scale=1.0\npads=4\nrumble=1\nrawinput=1\n"
                   "pad1=auto\npad2=auto\npad3=auto\npad4=auto\ndinput=0\n");
    portFileTextAdd(&o, "\n[display]\n");
    iniOutKi(&o, "window_width", s_CfgWindowW);
    iniOutKi(&o, "window_height", s_CfgWindowH);
    // The position is left out unless both coordinates are known; a lone coordinate would be of no
    // use at the next start.
    if (s_CfgWindowX != CFG_NO_POSITION && s_CfgWindowY != CFG_NO_POSITION) {
        iniOutKi(&o, "window_x", s_CfgWindowX);
        iniOutKi(&o, "window_y", s_CfgWindowY);
    }
    if (s_CfgWindowDisplay >= 0) iniOutKi(&o, "window_display", s_CfgWindowDisplay);
    // Written as words: 0 is windowed, 2 is exclusive and any other value is fullscreen.
    iniOutKv(&o, "fullscreen", s_CfgFullscreen == 0 ? "windowed" : s_CfgFullscreen == 2 ? "exclusive" : "fullscreen");
    iniOutKi(&o, "widescreen", s_CfgWidescreen);
    iniOutKi(&o, "scope_steady", s_CfgScopeSteady);
    static const char *const kOpts[CFG_PLAYER_OPTS] = {"look_updown", "auto_aim", "aim_control",
                                                       "sight_on_screen", "look_ahead", "ammo_on_screen"};
    for (int i = 0; i < CFG_PLAYER_OPTS; i++) iniOutKi(&o, kOpts[i], s_CfgPlayerOpts[i]);
    iniOutKi(&o, "msaa", s_CfgMsaa);
    iniOutKv(&o, "filtering", s_CfgFiltering);
    iniOutKi(&o, "anisotropy", s_CfgAnisotropy);
    iniOutKi(&o, "filter_2d", s_CfgFilter2D);
    iniOutKi(&o, "low_res", s_CfgLowRes);
    iniOutKi(&o, "p64_aa", s_CfgP64Aa != 0);
    iniOutKi(&o, "room_cache", s_CfgRoomCache);
    iniOutKi(&o, "tri_hoist", s_CfgTriHoist != 0);
    iniOutKi(&o, "fix_shootthrough", s_CfgFixShootThrough);
    iniOutKi(&o, "distance_fading", s_CfgDistanceFading);
    iniOutKi(&o, "true_enemy_rockets", s_CfgTrueEnemyRockets);
    // The default is written as exactly 90 instead of a rounded conversion, matching what
    // portVideoOptionGet reports.
    iniOutKi(&o, "hfov_wide", s_CfgFov == CFG_FOV_DEFAULT ? 90 : (int)lround(cfgHfovWideOf(s_CfgFov)));
    iniOutKi(&o, "weapon_fov", s_CfgWeaponFov);
    portFileTextAdd(&o, "crosshair_color=default\n");
    iniOutKi(&o, "music_volume", s_CfgMusicVolume);
    iniOutKi(&o, "sfx_volume", s_CfgSfxVolume);
    iniOutKi(&o, "maxfps", s_CfgMaxFps);
    iniOutKi(&o, "vsync", s_CfgVsync);
    // Hardware pacing is written as the word hw, so the file does not depend on the constant
    // behind it.
    if (s_CfgTickHz == CFG_TICK_HW) portFileTextAdd(&o, "tickhz=hw\n");
    else iniOutKi(&o, "tickhz", s_CfgTickHz);
    iniOutKi(&o, "render_thread", s_CfgRenderThread);
    // Two rows are inverted: mp_no_auto_aim and head_roll name the opposite of the setting they
    // are taken from.
    struct {
        const char *key;
        s32 value;
    } const tail[] = {
        {"ulvo", s_CfgUlvo},
        {"unlock_all", s_CfgUnlockAll},
        {"pause_pillars", s_CfgPausePillars},
        {"hud_scale", s_CfgHudScale},
        {"health_wide", s_CfgHealthWide},
        {"shadow_alpha", s_CfgShadowAlpha},
        {"always_crosshair", s_CfgAlwaysCrosshair},
        {"mission_timer", s_CfgMissionTimer},
        {"stereo_pan", s_CfgStereoPan},
        {"aim_lock", s_CfgAimLock},
        {"mp_aim_lock", s_CfgMpAimLock},
        {"mp_sight_on_screen", s_CfgMpSightOnScreen},
        {"mp_no_auto_aim", !s_CfgMpAutoAim},
        {"mp_show_names", s_CfgMpShowNames},
        {"mp_invisibility", s_CfgMpCheats[0]},
        {"mp_grob_mode", s_CfgMpCheats[1]},
        {"mp_tiny_players", s_CfgMpCheats[2]},
        {"mp_paintball", s_CfgMpCheats[3]},
        {"mp_no_radar", s_CfgMpCheats[4]},
        {"mp_turbo_mode", s_CfgMpCheats[5]},
        {"mp_unlimited_ammo", s_CfgMpCheats[6]},
        {"mp_hud_wide", s_CfgMpHudWide},
        {"mp_pillarbox", s_CfgMpPillarbox},
        {"mp_always_crosshair", s_CfgMpAlwaysCrosshair},
        {"mp_fix_shootthrough", s_CfgMpFixShootThrough},
        {"mp_spawn_weapon", s_CfgMpSpawnWeapon},
        {"mp_random_spawns", s_CfgMpRandomSpawns},
        {"mp_head_roll", s_CfgMpHeadRoll},
        {"unlimited_explosions", s_CfgUnlimitedExplosions},
        {"mp_unlimited_explosions", s_CfgMpUnlimitedExplosions},
        {"watch_static", s_CfgWatchStatic},
        {"fast_pause", s_CfgFastPause},
        {"armor_hud", s_CfgArmorHud},
        {"setting_help", s_CfgSettingHelp},
        {"mouse_auto_aim", s_CfgMouseAutoAim},
        {"mute_unfocused", s_CfgMuteUnfocused},
        {"update_alpha", s_CfgUpdateAlpha},
        {"community_invite", s_CfgCommunityInvite},
        {"mp_harrun_health", s_CfgMpHarrunHealth},
        {"mp_no_armor", s_CfgMpNoArmor},
        {"mp_friendly_fire", s_CfgMpFriendlyFire},
        {"head_roll", !s_CfgNoHeadRoll},
        {"p1_ends_match", s_CfgP1EndsMatch},
    };
    for (const auto &kv : tail) iniOutKi(&o, kv.key, kv.value);
    if (!iniOutCommit(&o)) return;
    // Notes which tick rate the file holds, so that a derived rate can be compared with it later.
    // Reached only after a successful write.
    s_CfgTickSeenInIni = 1;
    s_CfgTickAsWritten = s_CfgTickHz;
    printf("qv: wrote default qvmp.ini\n");
    fflush(stdout);
}

// Offers one key=value line of the file to its owners; the first taker wins.
static void iniOfferLine(const char *key, const char *value, int *bindFlags, bool *bindLines) {
    // Binds are tried first and noted in bindLines, because finding any here means they still have
    // to move to the device file.
    if (videoApplyBindLine(key, value, bindFlags)) {
        *bindLines = true;
        return;
    }
    if (videoSetDisplayOption(key, value)) return;
    if (portInputSetOption(key, value) || portJoyPortSetOption(key, value)) return;
    // Recognised just to keep these keys from being reported as unknown; nothing is applied here.
    if (romdataIsIniKey(key)) return;
    portConLogf("qv: qvmp.ini: unknown control \"%s\"\n", key);
}

// Takes one of three paths: the file is read, is missing, or exists but cannot be opened. Each
// loads the binds and couples the tick rate to maxfps, but only the missing case writes a default
// file. Call it before anything saves a key, since the flags and the window baseline set here
// steer later saves.
void videoLoadConfig(void) {
    int actions = portJoyPortBindCount();
    if (actions > VIDEO_PORT_BIND_SLOTS && !sPortBindWarned) {
        sPortBindWarned = 1;
        portConLogf("qv: qvmp.ini: %d port actions but only %d key-bind slots - the rest cannot be bound\n", actions,
                    VIDEO_PORT_BIND_SLOTS);
    }
    // Has to precede the read loop, because bind lines in an older file fill the same slots and a
    // later reset would wipe them.
    videoKbmBindsReset();

    char path[PORT_PATH_MAX];
    iniPath(path, sizeof path);
    int flags = 0;
    FILE *f = fopen(path, "r");
    portFileSkipBom(f);
    if (f) {
        s_IniSeen = 1;
        // Raised for the read loop alone. The loop has no early return, so the flag is lowered
        // again on each run through here.
        s_IniLoading = 1;
        bool bindLines = false;
        char buf[INI_LINE_READ_BYTES];
        IniPieces rd = {true, false};
        bool tail = false, cut = false;
        int lineNo = 0;
        while (iniReadPiece(&rd, buf, sizeof buf, f, &tail, &cut)) {
            // Tails are passed over before counting, so the number in a message matches the line
            // number a text editor shows.
            if (tail) continue;
            lineNo++;
            char *p = iniTrim(buf);
            // Section headers are skipped like comments, so an entry is applied whichever section
            // it stands in. Entries are offered in file order, duplicates included.
            if (!*p || *p == ';' || *p == '#' || *p == '[') continue;
            if (cut) {
                // Its value would be cut and its tail read as a line of its own.
                portConLogf("qv: qvmp.ini: line %d is longer than %d characters, ignored\n", lineNo,
                            INI_LINE_READ_BYTES - 1);
                continue;
            }
            char *eq = strchr(p, '=');
            if (!eq) {
                portConLogf("qv: qvmp.ini: line %d has no '=', ignored\n", lineNo);
                continue;
            }
            *eq = '\0';
            iniOfferLine(iniTrim(p), iniTrim(eq + 1), &flags, &bindLines);
        }
        // Values read before the error stay in force.
        if (ferror(f)) portConLogf("qv: qvmp.ini: could not read it, not rewriting it\n");
        fclose(f);
        s_IniLoading = 0;

        // Runs after the file's own lines, and its result tells whether the device file supplied
        // binds. That decides below between a small update and a first move.
        int hasBinds = videoKbmBindsLoad(&flags);
        if (hasBinds || bindLines) {
            int changed = videoPortBindNewDefaults();
            bool moved = true;
            // With binds from the device file, a save is needed only if new defaults were added.
            // Without them, the binds came from qvmp.ini and must be saved before [controls] may
            // be removed.
            if (hasBinds) {
                if (changed) videoKbmBindsSave();
            } else if (videoKbmBindsSave()) {
                portConLogf("qv: qvmp.ini: keyboard and mouse binds moved to Data/Devices/kbm.qvdevice\n");
            } else {
                moved = false;  // keep [controls]: the binds live nowhere else
            }
            if (bindLines && moved && videoIniWriteGateOpen()) iniRemoveControlsSection();
        }
        iniUpgradeMoveStick(flags);
        // The tick rate follows maxfps, which is final only once the whole file has been read, so
        // it is derived here and then saved if needed.
        videoCoupleTickToMaxFps();
        videoPersistDerivedTick();
    } else if (errno == ENOENT) {
        s_IniFresh = 1;
        // Marks every option as chosen, since the defaults are about to be written out; a
        // load-time adopt would otherwise replace them with values from the save.
        s_CfgPlayerOptsMask = (1 << CFG_PLAYER_OPTS) - 1;
        s_CfgVolumesSet = 1;
        if (videoKbmBindsLoad(&flags) && videoPortBindNewDefaults()) videoKbmBindsSave();
        // Done before the file is written, so the default file already holds the derived tick
        // rate.
        videoCoupleTickToMaxFps();
        iniWriteDefaultFile();
    } else {
        // It exists but cannot be read: start on the defaults and leave it alone.
        portConLogf("qv: qvmp.ini: could not read it, not rewriting it\n");
        if (videoKbmBindsLoad(&flags) && videoPortBindNewDefaults()) videoKbmBindsSave();
        videoCoupleTickToMaxFps();
    }
    s_CfgTickLoadDone = 1;
    // The baseline that videoSaveWindowIni compares against, taken after loading so that an
    // unmoved window causes no write at exit.
    sIniWin[0] = s_CfgWindowW;
    sIniWin[1] = s_CfgWindowH;
    sIniWin[2] = s_CfgWindowX;
    sIniWin[3] = s_CfgWindowY;
    sIniWin[4] = s_CfgWindowDisplay;
}

// --- Store operations --------------------------------------------------------------------------

static bool textIsInteger(const char *s, int *out) {
    char *end;
    errno = 0;
    long v = strtol(s, &end, 10);
    // The range test matters where long is wider than int. "60" and "60 " are accepted, while
    // "60fps", "hw" and out-of-range numbers are not.
    if (end == s || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
    while (*end == ' ' || *end == '\t') end++;
    if (*end) return false;
    *out = (int)v;
    return true;
}

static int iniSetBind(const char *key, const char *value, int slot, int isPort) {
    int codes[VIDEO_BIND_KEYS];
    // Parsed into a local array, so a refused value leaves the present binding as it was.
    if (videoParseBindValue(value, codes, key) != 0) return -1;
    int mu = portJoyPortActMouseUnlock();
    bool isMouseUnlock = isPort && slot == mu;
    // While mouse unlock has no key of its own, F1 does that job, so no other action may take it.
    // Binding mouse unlock itself to F1 is allowed.
    if (!isMouseUnlock && bindCodesEmpty(videoBindCodes(mu, 1))) {
        for (int k = 0; k < VIDEO_BIND_KEYS; k++) {
            if (codes[k] > 0 && videoBindIsF1(codes[k])) {
                portConLogf("qv: qvmp.ini: F1 is the mouse unlock key while mouse_unlock is unbound - not bound to %s\n",
                            key);
                return -1;
            }
        }
    }
    int *dst = videoBindCodes(slot, isPort);
    if (!dst) return -1;
    memcpy(dst, codes, sizeof codes);
    // Marked before the save, so the mark is already in place when the binds are written.
    if (isPort) videoPortBindMarkBound(slot);
    videoKbmBindsSave();
    return 1;
}

static bool iniGetterKnows(const char *key) {
    int v;
    return portVideoOptionGet(key, &v) || portInputOptionGet(key, &v) || portJoyPortOptionGet(key, &v);
}

// Returns 1 when the value was applied, 0 for an unknown key or null argument, and -1 when a bind
// was refused. Binds go to the device file; other keys are applied and then written under
// [display] or [input], depending on who accepted them.
int portVideoIniSetKey(const char *key, const char *value) {
    if (!key || !value) return 0;
    int isPort = 0;
    int slot = videoFindBindSlot(key, &isPort);
    if (slot >= 0) return iniSetBind(key, value, slot, isPort);

    int hz;
    if (strcasecmp(key, "tickhz") == 0 && textIsInteger(value, &hz) && hz != -1) {
        // A number given while hardware pacing is on only means "leave it": the tick starts from
        // 60 and is then derived from maxfps, so 30 and 144 have the same effect. The steps run in
        // this order so that the saved and live rates are the derived one.
        if (s_CfgTickHz == CFG_TICK_HW && s_CfgMaxFps != -1) {
            videoLeaveConsolePacing();
            portTickSetHz(60);
            videoCoupleTickToMaxFps();
            videoPersistDerivedTick();
            videoApplyFrameTargetLive();
            return 1;
        }
        portConLogf("qv: video: tickhz follows maxfps - set maxfps instead (hardware = P64 pacing), or tickhz hw\n");
        return 1;
    }

    char norm[INI_LINE_READ_BYTES];
    snprintf(norm, sizeof norm, "%s", value);
    // Words are turned into numbers only for keys that have an integer reader, so a text setting
    // whose value happens to be "on" keeps it.
    if (iniGetterKnows(key)) {
        static const char *const kOn[] = {"on", "true", "yes"};
        static const char *const kOff[] = {"off", "false", "no"};
        for (const char *w : kOn)
            if (strcasecmp(value, w) == 0) snprintf(norm, sizeof norm, "1");
        for (const char *w : kOff)
            if (strcasecmp(value, w) == 0) snprintf(norm, sizeof norm, "0");
        if (strcasecmp(key, "render_thread") == 0 && strcasecmp(value, "auto") == 0) snprintf(norm, sizeof norm, "-1");
    }

    const char *section;
    // The normalised text is both applied and saved, so "yes" is written to the file as 1.
    if (videoSetDisplayOption(key, norm)) {
        section = "[display]";
    } else {
        portInputPadSeedForKey(key);
        if (portInputSetOption(key, norm) || portJoyPortSetOption(key, norm)) section = "[input]";
        else return 0;
    }
    const char *keys[1] = {key};
    const char *vals[1] = {norm};
    // The result is ignored on purpose of the return value: the setting is already in force, and 1
    // is returned even if the file could not take it.
    portIniWriteStrs(section, keys, vals, 1);
    if (strcasecmp(key, "tickhz") == 0) {
        // The file now says hw: the next derived tick differs from it and is written.
        s_CfgTickSeenInIni = 1;
        s_CfgTickAsWritten = CFG_TICK_HW;
    }
    return 1;
}

int portVideoIniGetKey(const char *key, char *buf, int n) {
    if (!key || !buf || n <= 0) return 0;
    // Leaves an empty string for a caller that ignores a return of 0.
    buf[0] = '\0';
    int isPort = 0;
    int slot = videoFindBindSlot(key, &isPort);
    // Binds are answered as text from memory, before any integer option or the file is considered.
    if (slot >= 0) {
        const int *codes = videoBindCodes(slot, isPort);
        if (bindCodesEmpty(codes)) snprintf(buf, (size_t)n, "(unbound)");
        else videoBindToText(codes, buf, n);
        return 1;
    }
    int v;
    // Live values win over the file, which may lag behind when saving is off. The file is searched
    // only for keys without an integer reader.
    if (portVideoOptionGet(key, &v) || portInputOptionGet(key, &v) || portJoyPortOptionGet(key, &v)) {
        snprintf(buf, (size_t)n, "%d", v);
        return 1;
    }
    char path[PORT_PATH_MAX];
    iniPath(path, sizeof path);
    FILE *f = fopen(path, "r");
    portFileSkipBom(f);
    if (!f) return 0;
    char line[INI_LINE_READ_BYTES];
    int found = 0;
    IniPieces rd = {true, false};
    bool tail = false, cut = false;
    // Stops at the first match in any section, without looking for later duplicates.
    while (!found && iniReadPiece(&rd, line, sizeof line, f, &tail, &cut)) {
        if (tail || cut) continue;  // an over-long line holds no entry
        char *p = iniTrim(line);
        char *eq = strchr(p, '=');
        if (*p == ';' || *p == '#' || *p == '[' || !eq) continue;
        *eq = '\0';
        if (strcasecmp(iniTrim(p), key) != 0) continue;
        snprintf(buf, (size_t)n, "%s", iniTrim(eq + 1));
        found = 1;
    }
    fclose(f);
    return found;
}

int portVideoIniFresh(void) { return s_IniFresh; }

void portVideoClassicSavedSet(const int v[7]) {
    for (int i = 0; i < CFG_CLASSIC_COUNT; i++) s_CfgClassicSaved[i] = v[i];
    s_CfgClassicSavedSet = CFG_CLASSIC_COUNT;
    // Twelve characters per number is the worst case: -2147483648 and a comma. The spare 8 leave
    // room for the terminator.
    char text[CFG_CLASSIC_COUNT * 12 + 8];
    snprintf(text, sizeof text, "%d,%d,%d,%d,%d,%d,%d", v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
    const char *keys[1] = {"classic_saved"};
    const char *vals[1] = {text};
    portIniWriteStrs("[display]", keys, vals, 1);
}

int portVideoClassicSavedGet(int v[7]) {
    // A null array is allowed, so a caller can ask just for the count, which is 0 until values
    // have been stored.
    if (v)
        for (int i = 0; i < s_CfgClassicSavedSet && i < CFG_CLASSIC_COUNT; i++) v[i] = s_CfgClassicSaved[i];
    return s_CfgClassicSavedSet;
}

void videoExclusiveSizeSet(int w, int h) {
    s_CfgExclW = w;
    s_CfgExclH = h;
    char tw[16], th[16];
    snprintf(tw, sizeof tw, "%d", w);
    snprintf(th, sizeof th, "%d", h);
    const char *keys[2] = {"exclusive_width", "exclusive_height"};
    const char *vals[2] = {tw, th};
    portIniWriteStrs("[display]", keys, vals, 2);
    // Set whether or not the save worked. It tells videoSaveWindowIni that the exclusive size was
    // picked separately from the window size.
    s_CfgExclusiveResPicked = 1;
}

void videoSaveWindowIni(void) {
    if (!videoIniWriteGateOpen()) return;
    int x = 0, y = 0, w = 0, h = 0, display = -1;
    int have = sGeometrySeam ? sGeometrySeam(&x, &y, &w, &h, &display)
                             : gfx_sdl_get_saved_geometry(&x, &y, &w, &h, &display);
    // No usable geometry, so the values in the file are left alone.
    if (!have || w <= 0 || h <= 0) return;
    // In exclusive mode with a picked resolution, the configured window size is saved instead of
    // the reported one, so the exclusive size does not become the window size at the next start.
    if (s_CfgFullscreen == 2 && s_CfgExclusiveResPicked) {
        w = s_CfgWindowW;
        h = s_CfgWindowH;
    }
    if (w == sIniWin[0] && h == sIniWin[1] && x == sIniWin[2] && y == sIniWin[3] && display == sIniWin[4]) return;
    char t[5][16];
    const int nums[5] = {w, h, x, y, display};
    const char *vals[5];
    for (int i = 0; i < 5; i++) {
        snprintf(t[i], sizeof t[i], "%d", nums[i]);
        vals[i] = t[i];
    }
    const char *keys[5] = {"window_width", "window_height", "window_x", "window_y", "window_display"};
    // Passes create as 0, so closing the program does not bring back a missing file or section
    // just to store the geometry.
    if (!videoIniWriteKeys("[display]", keys, vals, 5, 0)) return;
    printf("qv: qvmp.ini: saved window %dx%d at (%d,%d) display %d\n", w, h, x, y, display);
    fflush(stdout);
}

// --- Test seams ----------------------------------------------------------------------------------

void videoIniTestSetPath(const char *path) {
    snprintf(sIniPathOverride, sizeof sIniPathOverride, "%s", path ? path : "");
    // Another file: whether the last one was seen or refused a write says
    // nothing of this one.
    s_IniSeen = 0;
    sIniUnwritable = sUnwritableReported = 0;
}
void videoIniTestSetMsgBox(void (*show)(const char *, const char *)) { sMsgBoxSeam = show; }
void videoIniTestSetGeometry(int (*get)(int *, int *, int *, int *, int *)) { sGeometrySeam = get; }

// Returns the flags, caches and window baseline to their initial values. The path override and the
// two hooks stay as they are, so a test must clear those itself.
void videoIniResetForTest(void) {
    s_IniFresh = s_IniSeen = 0;
    s_CfgTickLoadDone = 0;
    memset(s_CfgClassicSaved, 0, sizeof s_CfgClassicSaved);
    s_CfgClassicSavedSet = 0;
    s_CfgPlayerOptsMask = s_CfgVolumesSet = 0;
    sWriteGateEnv = -1;
    sIniUnwritable = sUnwritableReported = 0;
    sPortBindWarned = 0;
    sIniWin[0] = 640;
    sIniWin[1] = 480;
    sIniWin[2] = sIniWin[3] = CFG_NO_POSITION;
    sIniWin[4] = -1;
}
