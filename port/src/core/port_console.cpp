// The port's log and in-game console. Both share one text ring: every log
// line goes to standard error and into the ring, and the console shows the
// ring over the game picture, takes typed commands and, while closed, keeps
// message lines visible for a few seconds in a strip at the top left.
//
// Any thread may print; keys, typed characters, toggling and drawing come
// from the main thread. The ring and the scroll state change only under a
// spin lock, and printing never allocates.
#include "port_console.h"
#include "port_console_internal.h"

#include "game/core/dyn.h"
#include "game/prop/objfade.h"
#include "game/menu/text.h"
#include "game/core/viewport.h"
#include "net/net_console.h"
#include "port_crash.h"
#include "port_env.h"
#include "port_settings.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <errno.h>

#define CON_LOG_BYTES 2048
#define CON_PRINTF_BYTES 1024
#define CON_CONCMD_BYTES 512
#define CON_CLVALUE_BYTES 160
#define CON_RANGE_BYTES 96
#define CON_VALUE_BYTES 96
#define CON_CATLABEL_CHARS 31

// Counted in the units of conNow, so it can be added to a clock reading directly. The 64-bit type
// matters because the sum is compared with a 64-bit time.
#define CON_MSG_HOLD_COUNTS (3ull * OS_COUNTS_PER_SECOND)  // 140,625,000

#define CON_TEXT_X 10
#define CON_LINE_H 12
// The newest row sits at this y and older rows go up from it by CON_LINE_H. Twenty rows fit: row
// 19 lands at 232 - 12 * 19 = 4, and one more would start above the screen.
#define CON_ROWS_BOTTOM_Y 232
#define CON_INPUT_Y 244
#define CON_PANEL_H 258
#define CON_PANEL_RGBA 0x000000C8u
#define CON_TEXT_RGBA 0x60FF60FFu
#define CON_INPUT_RGBA 0xFFFFFFFFu
#define CON_RENDER_MIN_FREE 48
// Room demanded per character and per row before conDrawText emits a row. Ten characters need 12 *
// 10 + 11 = 131 free entries.
#define CON_GFX_PER_CHAR 12
#define CON_GFX_PER_ROW 11
#define CON_SCROLL_PAGE 10
// A step meant to reach either end of the scrollback in one go. conScroll clamps it, so it has to
// stay at least as large as CON_MAX_SCROLL.
#define CON_SCROLL_ALL 128

// The second word carries width and height to enter the virtual screen, and zero to leave it.
// portConRender emits both forms and must keep them paired.
#define G_CONSOLE_SPACE 0x4C  // port opcode: draw in the console's virtual screen
#define G_SETSCISSOR 0xED

// Zeroed at program start, so conInited is 0 until the first reset. The ring, scroll and message
// strip fields belong to the lock; the input line, history and open flag are used by the
// main-thread entry points without it.
static PortConState sCon;
// 0 is free, 1 is held. The lock is not recursive: printing while holding it would spin through
// all the tries and lose the line.
static volatile s32 conLock;
static bool sConRenderedOnce;
// Replacements for the clock and the free-space query. Null selects the real functions, see conNow
// and conFreeGfx.
static u64 (*sConClock)(void);
static s32 (*sConFreeGfx)(Gfx *);

// --- Lock -----------------------------------------------------------------

// Writers hold the lock only while copying one text into the ring. The
// attempts are bounded so that a holder that never lets go (a thread stopped
// mid-print by a crash) costs lost lines, not a hung program.
static bool conLockTake(void) {
    for (u32 i = 0; i < CON_LOCK_TRIES; i++) {
        // The exchange returns the previous value, so 0 means this thread has just taken the lock.
        // Acquire ordering pairs with the release store in conLockRelease, which makes the last
        // holder's ring writes visible here.
        if (__atomic_exchange_n(&conLock, 1, __ATOMIC_ACQUIRE) == 0) return true;
        __builtin_ia32_pause();
    }
    // After a false return the caller must neither touch the ring nor release the lock, which may
    // still belong to another thread.
    return false;
}

// Call it only after conLockTake returned true; otherwise it would free a lock that another thread
// holds.
static void conLockRelease(void) { __atomic_store_n(&conLock, 0, __ATOMIC_RELEASE); }

// --- Small helpers ---------------------------------------------------------

static u64 conNow(void) { return sConClock ? sConClock() : osGetTime(); }

static s32 conFreeGfx(Gfx *dl) { return sConFreeGfx ? sConFreeGfx(dl) : dynGetFreeGfx2(dl); }

static int conLower(int c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

// ASCII-only case folding: command names and keys are plain ASCII words.
static bool conIEq(const char *a, const char *b) {
    while (*a && conLower((unsigned char)*a) == conLower((unsigned char)*b)) a++, b++;
    // The loop stops at the first difference or at the end of a. Comparing once more tells equal
    // strings from a mere prefix: "get" against "gets" compares the terminator with 's' and fails.
    return conLower((unsigned char)*a) == conLower((unsigned char)*b);
}

static bool conIStartsWith(const char *s, const char *prefix) {
    while (*prefix) {
        // When s is shorter than the prefix, its terminator differs from the prefix character, so
        // the loop stops before reading past the end of s.
        if (conLower((unsigned char)*s) != conLower((unsigned char)*prefix)) return false;
        s++, prefix++;
    }
    return true;
}

static bool conIContains(const char *hay, const char *needle) {
    // Needed apart from the loop, which would not find an empty needle in an empty string.
    if (!*needle) return true;
    for (; *hay; hay++)
        if (conIStartsWith(hay, needle)) return true;
    return false;
}

// Copies at most n - 1 bytes and terminates the result. n must be at least 1, since n - 1 is
// unsigned and would wrap at 0, and the two buffers must not overlap.
static void conCopy(char *dst, size_t n, const char *src) {
    size_t len = strnlen(src, n - 1);
    memcpy(dst, src, len);
    dst[len] = '\0';
}

static bool conIsBlank(char c) { return c == ' ' || c == '\t'; }

// --- Ring (caller holds the lock) -------------------------------------------

static s32 conMaxScroll(void) {
    // Scrolling stops when the oldest finished row reaches the top of the window. With no more
    // finished rows than the window shows, the result is 0.
    s32 ofs = sCon.conRowsDone - CON_VIS_ROWS;
    if (ofs < 0) ofs = 0;
    return ofs < CON_MAX_SCROLL ? ofs : CON_MAX_SCROLL;
}

// Points entry 0 at the newest finished row and later entries at older ones. The row still being
// filled is conPrintRow itself, hence the extra - 1. The mask wraps negative indexes, so print row
// 0 with no scroll gives -1, which becomes CON_ROWS - 1; this needs CON_ROWS to be a power of two.
// Run it again after each change of conPrintRow or conScrollOfs, or the window shows the wrong
// rows.
static void conPointVisRows(void) {
    for (int j = 0; j < CON_VIS_ROWS; j++)
        sCon.conVisRows[j] = sCon.conBuf[(sCon.conPrintRow - sCon.conScrollOfs - 1 - j) & (CON_ROWS - 1)];
}

// Empties the scrollback but leaves the message strip, input line and history alone, which is what
// lets conCmdClear use it. The pointers are refreshed last because they depend on the positions
// reset above.
static void conResetRing(void) {
    memset(sCon.conBuf, 0, sizeof sCon.conBuf);
    sCon.conPrintRow = 0;
    sCon.conPrintCol = 0;
    sCon.conScrollOfs = 0;
    sCon.conRowsDone = 0;
    conPointVisRows();
}

static void conResetAll(void) {
    conResetRing();
    memset(sCon.conMsgBuf, 0, sizeof sCon.conMsgBuf);
    sCon.conMsgRows = 0;
    sCon.conMsgTimer = 0;
    memset(sCon.conInput, 0, sizeof sCon.conInput);
    sCon.conInputCol = 0;
    memset(sCon.conHistory, 0, sizeof sCon.conHistory);
    sCon.conHistoryCount = 0;
    // -1 means that no history entry is being recalled; 0 is the newest entry.
    sCon.conHistoryPos = -1;
    sCon.conOpen = 0;
    // A fallback size for drawing until portConRender has asked for the real one. A later reset
    // keeps a size that is already known.
    if (sCon.conSpaceW == 0) {
        sCon.conSpaceW = 640;
        sCon.conSpaceH = 480;
    }
    sCon.conInited = 1;
}

// Finishes the current row and opens the next. After the ring has wrapped, the next row still
// holds old text, so its first byte is cleared before anything is added.
static void conEndRow(s32 *advanced) {
    sCon.conPrintRow = (sCon.conPrintRow + 1) & (CON_ROWS - 1);
    sCon.conBuf[sCon.conPrintRow][0] = '\0';
    sCon.conPrintCol = 0;
    // One row of the ring is the one being filled, so at most CON_ROWS - 1 finished rows exist at
    // a time. The count for this call has the same limit, because rows beyond it have already been
    // overwritten.
    if (sCon.conRowsDone < CON_ROWS - 1) sCon.conRowsDone++;
    if (*advanced < CON_ROWS - 1) (*advanced)++;
}

// Puts the rows finished by one print at the front of the strip, newest at index 0. Call it after
// conEndRow has moved conPrintRow on, since the copy starts from the row just before it.
static void conStripAdd(s32 advanced) {
    int n = advanced < CON_MSG_ROWS ? advanced : CON_MSG_ROWS;
    // Runs from the last row down so that each source row is read before it is overwritten. With n
    // = 2, row 3 takes row 1, then row 2 takes row 0. When n is the whole strip, nothing is kept
    // and the loop does not run.
    for (int k = CON_MSG_ROWS - 1; k >= n; k--) memcpy(sCon.conMsgBuf[k], sCon.conMsgBuf[k - n], CON_ROW_BYTES);
    for (int i = 0; i < n; i++)
        memcpy(sCon.conMsgBuf[i], sCon.conBuf[(sCon.conPrintRow - 1 - i) & (CON_ROWS - 1)], CON_ROW_BYTES);
    s32 rows = sCon.conMsgRows + advanced;
    sCon.conMsgRows = rows < CON_MSG_ROWS ? rows : CON_MSG_ROWS;
    // A new message restarts the hold time for the whole strip, so older rows stay longer too.
    sCon.conMsgTimer = conNow() + CON_MSG_HOLD_COUNTS;
}

// Adds text to the ring. Empty lines never enter it; rows wrap at 120
// characters; anything but printable ASCII is stored as '?'.
static int conWrite(int msg, const char *text) {
    if (!text || !*text) return 0;
    // The text is dropped when the lock cannot be had, and the caller sees 0 characters stored.
    if (!conLockTake()) return 0;
    // A print may arrive before portConInit. The lock is already held here, so this calls
    // conResetAll directly; portConInit would try to take the lock a second time.
    if (!sCon.conInited) conResetAll();
    s32 advanced = 0;
    int stored = 0;
    for (const unsigned char *p = (const unsigned char *)text; *p; p++) {
        unsigned char c = *p;
        // Dropping the carriage return makes a CR LF pair count as one line end.
        if (c == '\r') continue;
        if (c == '\n') {
            // A newline on an empty row does nothing, so "a\n\nb\n" gives two rows. It also means
            // that a line of exactly 120 characters, already ended by the wrap below, gets no
            // blank row from its own newline.
            if (sCon.conPrintCol > 0) conEndRow(&advanced);
            continue;
        }
        // The test is per byte, so a UTF-8 character of two bytes becomes two question marks. A
        // tab becomes one space.
        char ch = c == '\t' ? ' ' : (c >= 32 && c <= 126) ? (char)c : '?';
        char *row = sCon.conBuf[sCon.conPrintRow];
        row[sCon.conPrintCol++] = ch;
        // The row is kept terminated after each character, so CON_ROW_BYTES must be at least
        // CON_COLS + 1.
        row[sCon.conPrintCol] = '\0';
        // Counts stored characters only; newlines and carriage returns are not part of the return
        // value.
        stored++;
        if (sCon.conPrintCol >= CON_COLS) conEndRow(&advanced);
    }
    if (advanced > 0) {
        // A view scrolled back keeps showing the same text.
        if (sCon.conScrollOfs > 0) {
            // New rows push old ones further back, so the offset grows by the same amount: a view
            // 10 rows back becomes 12 rows back after two new rows. At the scroll limit the offset
            // stops growing and the view starts to move with the text.
            s32 ofs = sCon.conScrollOfs + advanced;
            s32 most = conMaxScroll();
            sCon.conScrollOfs = ofs < most ? ofs : most;
        }
        conPointVisRows();
        // Only rows finished during this call reach the strip. Text without a final newline stays
        // in the open row, and the msg flag of the call that finishes the row decides whether it
        // is shown there.
        if (msg) conStripAdd(advanced);
    }
    conLockRelease();
    return stored;
}

// A positive step goes back to older rows, a negative one towards the newest. The result is
// clamped to 0 and conMaxScroll, so callers may pass steps that are too large.
static void conScroll(s32 step) {
    if (!conLockTake()) return;
    if (!sCon.conInited) conResetAll();
    s32 ofs = sCon.conScrollOfs + step;
    if (ofs < 0) ofs = 0;
    s32 most = conMaxScroll();
    if (ofs > most) ofs = most;
    if (ofs != sCon.conScrollOfs) {
        sCon.conScrollOfs = ofs;
        conPointVisRows();
    }
    conLockRelease();
}

// Relies on the clamp in conScroll to end at offset 0.
static void conScrollNewest(void) { conScroll(-CON_SCROLL_ALL); }

// --- Printing ----------------------------------------------------------------

void portConInit(void) {
    // Start-up calls this before any other thread exists; the lock still
    // guards against a stray early printer.
    bool locked = conLockTake();
    // The reset goes ahead even if the lock could not be taken, and the release below is then
    // skipped so that another holder's lock stays intact.
    conResetAll();
    if (locked) conLockRelease();
}

int portConLogf(const char *fmt, ...) {
    char buf[CON_LOG_BYTES];
    va_list ap;
    va_start(ap, fmt);
    // vsnprintf returns the length the full text would have had, not what fitted. The return value
    // is therefore capped at the end: a line of 3000 characters reports 2047.
    int n = vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n < 0) return n;
    // Standard error first and outside the lock: the line survives even when
    // the ring cannot be had.
    fputs(buf, stderr);
    // The 0 keeps log lines out of the message strip; they can be read in the scrollback.
    conWrite(0, buf);
    return n < (int)sizeof buf ? n : (int)sizeof buf - 1;
}

// Stores the text as it is, percent signs included, and writes nothing to standard error.
int portConPrint(int msg, const char *text) { return conWrite(msg, text); }

// Formats into the ring without echoing to standard error. Returns a negative formatting error, or
// the count of characters conWrite stored, which is 0 when the lock was not available.
int portConPrintf(int msg, const char *fmt, ...) {
    char buf[CON_PRINTF_BYTES];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n < 0) return n;
    return conWrite(msg, buf);
}

// --- Open, close, keys --------------------------------------------------------

static void conEnsureInit(void) {
    if (!sCon.conInited) portConInit();
}

int portConIsOpen(void) { return sCon.conOpen; }

// Each opening starts with an empty input line. The history entries are kept; only the recall
// position goes back to its start.
static void conOpenNow(void) {
    sCon.conOpen = 1;
    memset(sCon.conInput, 0, sizeof sCon.conInput);
    sCon.conInputCol = 0;
    sCon.conHistoryPos = -1;
}

// Closing drops any scroll offset, so the next opening shows the newest rows.
static void conCloseNow(void) {
    sCon.conOpen = 0;
    conScrollNewest();
}

// Returns the new state: 1 when the console is now open, 0 when it is closed.
int portConToggle(void) {
    conEnsureInit();
    if (sCon.conOpen) conCloseNow();
    else conOpenNow();
    return sCon.conOpen;
}

// Returns 1 only when this call closed the console, so a caller can tell whether there was
// anything to close.
int portConClose(void) {
    if (!sCon.conOpen) return 0;
    conCloseNow();
    return 1;
}

// Keeps conInputCol equal to the length of conInput. Typing and backspace use it as the write
// position, so the two must change together.
static void conSetInput(const char *text) {
    conCopy(sCon.conInput, sizeof sCon.conInput, text);
    sCon.conInputCol = (s32)strlen(sCon.conInput);
}

static void conHistoryAdd(const char *line) {
    // Only a repeat of the newest entry is skipped; a line that matches an older entry is stored
    // again.
    if (sCon.conHistoryCount > 0 && strcmp(sCon.conHistory[0], line) == 0) return;
    // The entries move one place towards the old end and the last one drops out. Source and
    // destination overlap, so this has to be memmove.
    memmove(sCon.conHistory[1], sCon.conHistory[0], (size_t)(CON_HISTORY - 1) * CON_ROW_BYTES);
    conCopy(sCon.conHistory[0], CON_ROW_BYTES, line);
    if (sCon.conHistoryCount < CON_HISTORY) sCon.conHistoryCount++;
}

static void conKeyEnter(void) {
    if (sCon.conInputCol > 0) {
        // Running from a copy keeps the line intact whatever the command does to the input buffer.
        char line[CON_ROW_BYTES];
        conCopy(line, sizeof line, sCon.conInput);
        // Echoed before it runs, so that the output of the command follows it in the scrollback.
        portConPrintf(0, "> %s\n", line);
        conHistoryAdd(line);
        conExecute(line);
    }
    memset(sCon.conInput, 0, sizeof sCon.conInput);
    sCon.conInputCol = 0;
    sCon.conHistoryPos = -1;
    // Returns to the newest rows so the output is in view, also when Enter was pressed on an empty
    // line.
    conScrollNewest();
}

// A step of 1 goes to an older entry, -1 to a newer one. Up from -1 recalls entry 0, and Down from
// entry 0 gives -1, which empties the line. With three entries, Up at position 2 stays at 2.
static void conKeyRecall(s32 step) {
    if (sCon.conHistoryCount <= 0) return;
    s32 pos = sCon.conHistoryPos + step;
    if (pos < -1) pos = -1;
    if (pos > sCon.conHistoryCount - 1) pos = sCon.conHistoryCount - 1;
    sCon.conHistoryPos = pos;
    conSetInput(pos < 0 ? "" : sCon.conHistory[pos]);
}

// Returns 0 when the open console took the key, else the key unchanged.
int portConKey(int key) {
    if (!sCon.conOpen) return key;
    switch (key) {
    case PORTCON_KEY_ENTER: conKeyEnter(); break;
    case PORTCON_KEY_BACKSPACE:
        // conInputCol is one past the last character, so it is lowered first and the terminator
        // goes where that character was.
        if (sCon.conInputCol > 0) sCon.conInput[--sCon.conInputCol] = '\0';
        break;
    case PORTCON_KEY_PAGEUP: conScroll(CON_SCROLL_PAGE); break;
    case PORTCON_KEY_PAGEDOWN: conScroll(-CON_SCROLL_PAGE); break;
    case PORTCON_KEY_HOME: conScroll(CON_SCROLL_ALL); break;
    case PORTCON_KEY_END: conScroll(-CON_SCROLL_ALL); break;
    case PORTCON_KEY_ESCAPE: conCloseNow(); break;
    case PORTCON_KEY_UP: conKeyRecall(1); break;
    case PORTCON_KEY_DOWN: conKeyRecall(-1); break;
    // Keys the console has no use for go back to the caller even while it is open.
    default: return key;
    }
    return 0;
}

void portConTextChar(int c) {
    if (!sCon.conOpen) return;
    // The console key's own characters never reach the line.
    if (c < 32 || c > 126 || c == '`' || c == '~') return;
    // A full line ignores further characters, which leaves the last byte for the terminator.
    if (sCon.conInputCol >= CON_COLS) return;
    sCon.conInput[sCon.conInputCol++] = (char)c;
    sCon.conInput[sCon.conInputCol] = '\0';
    // Editing ends the recall, so the next Up starts from the newest entry again.
    sCon.conHistoryPos = -1;
}

// --- Commands -------------------------------------------------------------------

static const char *const sConHelp[] = {
    "client commands (cl_ = changes the game; saved to qvmp.ini):",
    "  cl_<setting> <value>  set any setting - cl_vsync 0, cl_maxfps 144",
    "  cl_<setting>          show it",
    "  cl_showfps 0|1        the FPS / TPS strip",
    "  cl_fov <deg>          field of view (16:9 horizontal); cl_fps = cl_maxfps",
    "  cl_hitchms <ms>       log frames this slow as 'qv: hitch:' (0 = off, not saved)",
    "  cl_fadedbg 0|1        log objects' fade / cull changes as 'qv: fade:'",
    "console commands:",
    "  list [text]           the cl_ settings matching key or label",
    "  harness [text]        the QV_* diagnostic env knobs",
    "  clear                 empty the scrollback",
    "  help                  this",
    "keys: PgUp/PgDn/Home/End scroll, Up/Down recall",
};

// conCmdHarness walks CON_ENV_NAME_COUNT entries, so the count must change together with this
// list. Too large a count would leave null names at the end.
const char *const sPortConEnvNames[CON_ENV_NAME_COUNT] = {
    "QV_ULVO", "QV_AGRATE", "QV_AIDBG", "QV_AIMDBG", "QV_AIMISO", "QV_AIMLAG", "QV_AIMLOCK", "QV_ALLOWANYPAD",
    "QV_ALLROOMS", "QV_ALWAYSCROSSHAIR", "QV_ANIM_ZERO", "QV_ASSUMEFOCUS", "QV_AUTOBTN", "QV_NETENDAFTER",
    "QV_RBTEST", "QV_RBTRACE", "QV_RBLOG", "QV_NETLAG", "QV_RBCHAOS", "QV_ROLLBACK", "QV_NOUPDATE", "QV_UPDATE_API",
    "QV_UPDATE_AUTO", "QV_AUTOBTN2", "QV_AUTOFIRE", "QV_AUTOLOOK", "QV_AUTOSTART", "QV_AUTOSTART_AFTER",
    "QV_AUTOSTART_PERIOD", "QV_AUTOSTART_UNTIL", "QV_AUTOSTICK", "QV_AUTOWHEEL", "QV_BINDKEY", "QV_BLOCKDBG",
    "QV_BLOCKTRACE", "QV_BORDERLESS_EXACT", "QV_CALIBRATE", "QV_CAPTUREPAD", "QV_CHAT_OPEN", "QV_CHAT_TEST", "QV_CHEATS", "QV_CHRDUMP",
    "QV_CLIPDBG", "QV_COLAUDIT", "QV_COMPOSITE_FREQ", "QV_COMPSWIZ", "QV_CONCMD", "QV_CONSOLE", "QV_CREDITSHZ",
    "QV_CURSOR", "QV_CUTDBG", "QV_DEBUGPOS", "QV_DEC_CLIP", "QV_DEC_PULL", "QV_DEC_TOL", "QV_DEC_TRACE",
    "QV_DEC_ZBIAS", "QV_DEMO", "QV_DEMODIAG", "QV_DEMOPOS", "QV_DEMOSTRICT", "QV_DETAILF", "QV_DETAILHACK",
    "QV_DIFF", "QV_DINPUT", "QV_DMGDBG", "QV_DOORDBG", "QV_DRIVE", "QV_DRIVEBACK", "QV_DUMP_JARN",
    "QV_DUMP_MTX", "QV_DXLU_GROUPLOG", "QV_DXLU_TRACE", "QV_EDGEINSET", "QV_ENEMYFF_LOG", "QV_FAKEMOUSE",
    "QV_FAKEUPLOADFAIL", "QV_FARCLIP", "QV_FARDBG", "QV_FARX", "QV_FIREDBG", "QV_FIXEDTICK", "QV_FOG_AUDIT",
    "QV_FOG_STATS", "QV_FORCEROOM", "QV_FRAMES", "QV_FULLHEIGHT", "QV_GFX_STATS", "QV_GLASSDBG", "QV_GLFARX",
    "QV_GLPOLL", "QV_GLYPHDUMP", "QV_GOTO", "QV_GUNSNDRATE", "QV_GUNSND_OVERLAP", "QV_GUN_AUDIT",
    "QV_HANDPOSEDBG", "QV_HIDAPI", "QV_HITCHMS", "QV_HIGHSCAN", "QV_HUDEDGES", "QV_HUDGAUGE", "QV_HUDSCALE",
    "QV_HWCAL", "QV_HWDBG", "QV_HWLOAD", "QV_HWLOAD_SCALE", "QV_HWMIPMAPS", "QV_HWSCALE", "QV_INPUTPLAY",
    "QV_INPUTREC", "QV_INTROBLOOD", "QV_INTRODBG", "QV_INTROSTEPPACE", "QV_INVIS", "QV_JOYPORT_AUTO",
    "QV_JOYPORT_DBG", "QV_KILLJARN", "QV_LANG", "QV_LEANDBG", "QV_LIGHTDBG", "QV_LINEMODE_GAIN", "QV_LISTPADS",
    "QV_LOGOMODEL", "QV_LOSDBG", "QV_LOWRES", "QV_MENU", "QV_MISSIONTIMER", "QV_MODELTIME", "QV_MODEL_AUDIT",
    "QV_MOUSEGATE", "QV_MP", "QV_MPCHARS", "QV_MPDRIVE", "QV_MPLENGTH", "QV_MPPIN", "QV_MPPLAYERS",
    "QV_MPSCENARIO", "QV_MPSET", "QV_MPTEAMS", "QV_MPWSET", "QV_P64AA", "QV_P64AA_SOFT", "QV_P64AA_STRENGTH",
    "QV_NDCPROBE", "QV_NDCPROBE_FROM", "QV_NDCPROBE_LOOSE", "QV_NDCPROBE_WMAX", "QV_NETDELAY", "QV_NETNAME",
    "QV_NETWAIT", "QV_NETLOADDELAY", "QV_NOFRAMENUDGE", "QV_NOAIGOV", "QV_NOBLOODMIRROR", "QV_NOCOMPOSITE",
    "QV_NOCVGSEL",
    "QV_NODELTASMOOTH", "QV_NODIRECTLOG", "QV_NOFOG", "QV_NOGLYPHPAD", "QV_NOHEADROLL", "QV_NOINISAVE",
    "QV_NOINPUT", "QV_NOMASKCROP", "QV_NOMASKWRAP", "QV_NOMSGBOX", "QV_NOPIXFOG", "QV_NORECTCLAMP",
    "QV_NORECTUV", "QV_NOROOMSCISSOR", "QV_NOSLEEP", "QV_NOSMOOTH", "QV_NOSTALLDUMP", "QV_NOTEXCACHE",
    "QV_NOTICKCARRY", "QV_NOVISCRIPT", "QV_NOXLUSORT", "QV_OCULMERE", "QV_OCULMERE_URL", "QV_OSK", "QV_OSKFONT",
    "QV_OSKTEXT", "QV_OVERLAY", "QV_OVERLAY_NAV", "QV_OVERLAY_PAD", "QV_P1ENDSMATCH", "QV_PADBIND", "QV_PADDBG",
    "QV_PADLAYOUT", "QV_PADLOOK", "QV_PALKEYOLD", "QV_PARTDBG", "QV_PAUSEDBG", "QV_PAUSEPILLARS",
    "QV_PIXFOG_PASSTHRU", "QV_PORTALDBG", "QV_PORTALFAR", "QV_PORTALPAD", "QV_PORTALPTS", "QV_PPO",
    "QV_PRIMZERO", "QV_PROPDUMP", "QV_PROPFOG_LERP", "QV_PROPFOG_VORL", "QV_RAMPDBG", "QV_RAPHDBG",
    "QV_RAPHNET_SYNC", "QV_RAWINPUT", "QV_RDP_LOGF", "QV_RECTCLAMPDBG", "QV_RECTDBG", "QV_RENDERTHREAD",
    "QV_RESDBG", "QV_RNGTRACE", "QV_ROCGL_CULL", "QV_ROCGL_VAO", "QV_ROCGUN", "QV_ROCLOGALL", "QV_ROCMODEL",
    "QV_ROCPARTDBG", "QV_ROCSTATS", "QV_ROM", "QV_ROMBG", "QV_ROMBRIEF", "QV_ROMDATA", "QV_ROMDBG",
    "QV_ROMFONT_KERNING", "QV_ROMMODEL", "QV_ROMPROBE", "QV_ROMSETUP", "QV_ROMSTAN", "QV_ROMTEXT",
    "QV_ROOMCACHE", "QV_ROOMCULLDBG", "QV_ROOMLIST", "QV_ROOM_AUDIT", "QV_RUMBLETEST", "QV_SEED",
    "QV_SHADERPREWARM", "QV_SHADE_WHITE", "QV_SHADOWALPHA", "QV_SHEETPAGE", "QV_SHOT", "QV_SHOT_OVERLAY",
    "QV_SHOWFPS", "QV_SKIPINTRO", "QV_SKYDBGCOL", "QV_SKY_CONCSCALE", "QV_SKY_DOME", "QV_SKY_NOMIP",
    "QV_SKY_NOPERSP", "QV_SKY_NOSCROLL", "QV_SKY_PERSW", "QV_SKY_PIXDIV", "QV_SKY_PROBE", "QV_SKY_QUANT",
    "QV_SKY_RGB5", "QV_SKY_RINGDBG", "QV_SKY_SUBDIV", "QV_SKY_UVMUL", "QV_SLOWUPLOADMS", "QV_SMOKEDBG",
    "QV_SNDDBG", "QV_SNDEVTQ", "QV_SNDSCALE", "QV_SPAWNLOOK", "QV_SPAWNWEAPON", "QV_SPAWNXYZ", "QV_STAGE",
    "QV_STAGE_AFTER", "QV_STALLTEST", "QV_STEREOPAN", "QV_SWIRLDBG", "QV_TANKDBG", "QV_TEXCHURN", "QV_TEXDBG",
    "QV_TEXDUMP", "QV_TEXDUMP_ADDR", "QV_TEXDUMP_ALL", "QV_TEXIDAGE", "QV_TEXLOGF", "QV_TEXPAIR", "QV_TICKDBG",
    "QV_TICKHZ", "QV_TICKMAXSTEP", "QV_TITLESTATS", "QV_TOUCH", "QV_TRACE_DL", "QV_TRACE_DL_FRAME",
    "QV_TRACE_TEX", "QV_TRACE_TEXADDR", "QV_TRACE_TEXNUM", "QV_TRIHOIST", "QV_TWINSTICK_AUTO",
    "QV_TWINSTICK_AUTO_PADS", "QV_UNLOCKALL", "QV_UNWEDGE_OFF", "QV_UNWEDGE_OLDB", "QV_UNWEDGE_PROBE",
    "QV_UPLOADERRCHECK", "QV_VISDBG", "QV_VORLCULL", "QV_VSYNCLOCK", "QV_VSYNCLOCKDBG", "QV_VTXWHITE",
    "QV_WALLFIX_OFF", "QV_WATCH", "QV_WATCHBINDKEY", "QV_WATCHDBG", "QV_WATCHDEV", "QV_WATCHMOUSEDBG",
    "QV_WATCHNAVDBG", "QV_WATCHPAGE", "QV_WATCHREST", "QV_WATCHWHEEL", "QV_WATCH_ADDR", "QV_WGI", "QV_WHEELALT",
    "QV_WINDOW", "QV_XHAIRAT", "QV_XHAIRDBG", "QV_XHAIRQUANT", "QV_XINPUT", "QV_XLU_CENSUS", "QV_XLU_DEPTHKEY",
    "QV_XLU_NOPIN", "QV_XLU_NOPLANE", "QV_XLU_NOSCOPE", "QV_XLU_ROOMMEAN", "QV_XLU_ROOMUNITS", "QV_XLU_ZBIAS",
    "QV_RANDOMBLOOD",
};

// " (True %d.%d)" when the shown 16:9 angle is a rounded form of the real one.
static void conFovNote(const char *key, const char *shown, char *out, size_t n) {
    // Cleared first, so callers can append the note without checking whether there is one.
    out[0] = '\0';
    if (!conIEq(key, "hfov_wide")) return;
    int t = portVideoHfovWideTrueTenths();
    // The true angle comes in tenths. With "90" shown and 904 returned, 904 differs from 900 and
    // the note reads " (True 90.4)"; 900 gives no note, and neither does 0 or a negative value.
    if (t > 0 && t != 10 * atoi(shown)) snprintf(out, n, " (True %d.%d)", t / 10, t % 10);
}

// Looks in the option table first and falls back to the video ini keys. Replies are printed with
// msg = 1, so they also appear in the strip once the console is closed.
static void conCmdSet(const char *key, const char *value) {
    int i = portOptFind(key);
    if (i < 0) {
        // The result has three cases: negative for a known key with a bad value, 0 for an unknown
        // key, positive when the value was taken.
        int r = portVideoIniSetKey(key, value);
        if (r < 0) {
            portConPrintf(1, "bad value \"%s\" for %s - use SDL key names, comma separated\n", value, key);
        } else if (r == 0) {
            portConPrintf(1, "unknown key \"%s\" - try: list\n", key);
        } else {
            char shown[CON_VALUE_BYTES];
            // For tickhz the reply shows the value read back. Other keys, and a failed read, show
            // the text as typed.
            if (!(conIEq(key, "tickhz") && portVideoIniGetKey(key, shown, sizeof shown)))
                conCopy(shown, sizeof shown, value);
            portConPrintf(1, "%s = %s\n", key, shown);
        }
        return;
    }
    const char *optKey = portOptKey(i);
    if (portOptSetIni(i, value)) {
        char shown[CON_VALUE_BYTES], note[32];
        // Read back after setting, so the reply shows the value the option now reports and not
        // what was typed.
        if (!portOptValueIni(i, shown, sizeof shown)) shown[0] = '\0';
        conFovNote(optKey, shown, note, sizeof note);
        portConPrintf(1, "%s = %s%s\n", optKey, shown, note);
    } else {
        char range[CON_RANGE_BYTES];
        portOptRangeText(i, range, sizeof range);
        // The separator is printed only when the option has a range text, which avoids a dangling
        // dash.
        portConPrintf(1, "bad value \"%s\" for %s%s%s\n", value, optKey, range[0] ? " - " : "", range);
    }
}

static void conCmdGet(const char *key) {
    // The key is null when "get" is typed without an argument.
    if (!key || !*key) {
        portConPrintf(0, "usage: get <key>\n");
        return;
    }
    char value[CON_VALUE_BYTES];
    int i = portOptFind(key);
    if (i < 0) {
        // Keys outside the option table may still be ini keys, the same fallback order as in
        // conCmdSet.
        if (portVideoIniGetKey(key, value, sizeof value)) portConPrintf(0, "%s = %s\n", key, value);
        else portConPrintf(0, "unknown key \"%s\" - try: list\n", key);
        return;
    }
    const char *optKey = portOptKey(i);
    if (!portOptValueIni(i, value, sizeof value)) {
        portConPrintf(0, "%s = (not available in this build)\n", optKey);
        return;
    }
    char note[32], range[CON_RANGE_BYTES];
    conFovNote(optKey, value, note, sizeof note);
    portOptRangeText(i, range, sizeof range);
    portConPrintf(0, "%s %s = %s%s%s%s\n", portOptSection(i), optKey, value, note, range[0] ? "   " : "", range);
}

static void conCmdList(const char *text) {
    int listed = 0;
    // Going through the whole table once per category groups the output whatever the order of the
    // options.
    for (int cat = 0; cat < portOptCategoryCount(); cat++) {
        bool headed = false;
        for (int i = 0; i < portOptCount(); i++) {
            const char *key = portOptKey(i);
            if (!key || portOptCategoryOf(i) != cat) continue;
            // With a filter, a match in either the key or the label is enough. A null text lists
            // everything.
            if (text && !conIContains(key, text) && !conIContains(portOptLabel(i), text)) continue;
            // The heading waits for the first match, so categories without one print nothing.
            if (!headed) {
                const char *label = portOptCategoryLabel(cat);
                // A label may span several lines; only its first line is used, cut to 31
                // characters.
                int len = (int)strcspn(label, "\n");
                if (len > CON_CATLABEL_CHARS) len = CON_CATLABEL_CHARS;
                portConPrintf(0, "[%.*s]\n", len, label);
                headed = true;
            }
            char value[CON_VALUE_BYTES];
            if (!portOptValueIni(i, value, sizeof value)) conCopy(value, sizeof value, "n/a");
            portConPrintf(0, "  cl_%-19s %s\n", key, value);
            listed++;
        }
    }
    portConPrintf(0, "%d setting(s)\n", listed);
}

static void conCmdHarness(const char *text) {
    int set = 0;
    for (int i = 0; i < CON_ENV_NAME_COUNT; i++) {
        const char *name = sPortConEnvNames[i];
        const char *value = portEnvGet(name);
        // Counts all set names, matching or not, but the total is printed only when no filter was
        // given.
        if (value) set++;
        if (!text) {
            // Without a filter only set names are printed. With one, unset matches are listed as
            // well, so that names can be looked up.
            if (value) portConPrintf(0, "%-26s = %s\n", name, value);
        } else if (conIContains(name, text)) {
            if (value) portConPrintf(0, "%-26s = %s\n", name, value);
            else portConPrintf(0, "%-26s   (unset)\n", name);
        }
    }
    if (!text)
        portConPrintf(0, "%d of %d QV_* knob(s) set; `harness <text>` lists matches\n", set, CON_ENV_NAME_COUNT);
}

// A whole decimal number that fits an int, blanks around it allowed.
static bool conParseInt(const char *s, int *out) {
    char *end;
    // strtol sets errno only on failure, so an old error must be cleared first.
    errno = 0;
    long v = strtol(s, &end, 10);
    // Refuses text without digits and numbers that do not fit. The explicit limits matter where
    // long is wider than int, because strtol accepts such values without ERANGE.
    if (end == s || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
    while (conIsBlank(*end)) end++;
    // Anything but blanks after the number is refused: "144 " passes, "144x" does not. On failure
    // out is left unchanged.
    if (*end) return false;
    *out = (int)v;
    return true;
}

// Handles what follows "cl_". The order matters: the two debug switches first, then the short
// names, then options known only to the video code, and last the general get and set.
static void conCmdClient(const char *name, const char *arg, const char *rest) {
    char value[CON_CLVALUE_BYTES];
    const bool hasValue = arg != nullptr;
    // conExecute split the value at its first blank, so the two parts are joined again with one
    // space. This lets a value contain several words.
    if (arg && rest) snprintf(value, sizeof value, "%s %s", arg, rest);
    else if (arg) conCopy(value, sizeof value, arg);
    else value[0] = '\0';
    // A change is also announced in the message strip; a plain query stays in the scrollback.
    const int msg = hasValue ? 1 : 0;

    if (!*name) {
        portConPrintf(msg, "usage: cl_<setting> [value] - try: list\n");
        return;
    }
    if (conIEq(name, "fadedbg")) {
        // Any nonzero number turns it on. Text that is not a number reads as 0 and turns it off.
        if (hasValue) portFadeDbgSet(strtol(value, nullptr, 10) != 0 ? 1 : 0);
        portConPrintf(msg, "cl_fadedbg = %d (log: 'qv: fade:' lines)\n", (int)g_PortFadeDbg);
        return;
    }
    if (conIEq(name, "hitchms")) {
        if (hasValue) portHitchSetMs(atoi(value));
        // Read back after setting, so the reply shows the threshold in force. A 0 is shown as off.
        int ms = portHitchMs();
        portConPrintf(msg, "cl_hitchms = %d%s\n", ms, ms ? " ms" : " (off)");
        return;
    }
    const char *key = name;
    if (conIEq(name, "showfps")) key = "show_fps";
    else if (conIEq(name, "fov")) key = "hfov_wide";
    else if (conIEq(name, "fps")) key = "maxfps";

    int current;
    // Options found in the table skip this branch and go through conCmdSet or conCmdGet below.
    // current is only meaningful when portVideoOptionGet returned true, which the order of the &&
    // guarantees.
    if (portOptFind(key) < 0 && portVideoOptionGet(key, &current)) {
        if (!hasValue) {
            portConPrintf(msg, "cl_%s = %d\n", name, current);
            return;
        }
        int v;
        // Text that is not a number is refused rather than applied as 0.
        if (!conParseInt(value, &v) || !portVideoOptionSet(key, v)) {
            portConPrintf(msg, "bad value \"%s\" for cl_%s\n", value, name);
            return;
        }
        char num[16];
        // The setter may settle on another value than the one asked for, so the value read back is
        // what gets reported and saved. The requested number serves only if the read fails.
        if (!portVideoOptionGet(key, &current)) current = v;
        snprintf(num, sizeof num, "%d", current);
        const char *keys[1] = {key};
        const char *vals[1] = {num};
        // portVideoOptionSet changes the running value; this writes the same number under the
        // [display] section of the ini file.
        portIniWriteStrs("[display]", keys, vals, 1);
        portConPrintf(msg, "cl_%s = %s\n", name, num);
        return;
    }
    if (!hasValue) conCmdGet(key);
    else if (*key && *value) conCmdSet(key, value);
    else portConPrintf(msg, "usage: set <key> <value>\n");
}

static void conCmdClear(void) {
    if (!conLockTake()) return;
    conResetRing();
    // A count of 0 is enough to empty the strip, since rows beyond the count are not drawn. The
    // input history is kept.
    sCon.conMsgRows = 0;
    conLockRelease();
}

// Runs one command line, whether typed or taken from QV_CONCMD. A null or blank line does nothing.
void conExecute(const char *line) {
    char buf[CON_CONCMD_BYTES];
    if (!line) return;
    // Splitting writes terminators into the text, so it works on a copy and the caller's line
    // stays unchanged.
    conCopy(buf, sizeof buf, line);
    // Trailing blanks go first, so they cannot end up in the last argument.
    size_t len = strlen(buf);
    while (len > 0 && conIsBlank(buf[len - 1])) buf[--len] = '\0';
    char *p = buf;
    while (conIsBlank(*p)) p++;
    if (!*p) return;

    // command word, argument word, rest of the line (null when missing)
    char *cmd = p;
    while (*p && !conIsBlank(*p)) p++;
    // "set maxfps  144 " gives cmd "set", arg "maxfps" and rest "144". Blanks inside rest are
    // kept. Both stay null when missing, so the handlers must accept null.
    char *arg = nullptr, *rest = nullptr;
    if (*p) {
        *p++ = '\0';
        while (conIsBlank(*p)) p++;
        if (*p) {
            arg = p;
            while (*p && !conIsBlank(*p)) p++;
            if (*p) {
                *p++ = '\0';
                while (conIsBlank(*p)) p++;
                if (*p) rest = p;
            }
        }
    }

    if (conIEq(cmd, "help") || conIEq(cmd, "?")) {
        for (const char *h : sConHelp) portConPrintf(0, "%s\n", h);
    } else if (conIEq(cmd, "set")) {
        if (arg && *arg && rest && *rest) conCmdSet(arg, rest);
        else portConPrintf(0, "usage: set <key> <value>\n");
    } else if (conIEq(cmd, "get")) {
        conCmdGet(arg);
    } else if (conIEq(cmd, "list")) {
        conCmdList(arg);
    } else if (conIEq(cmd, "harness")) {
        conCmdHarness(arg);
    } else if (conIEq(cmd, "net")) {
        portNetConsole(arg, rest);
    } else if (conIStartsWith(cmd, "cl_")) {
        // Skips the three characters of the prefix. For a bare "cl_" the name is empty, which
        // conCmdClient answers with its usage line.
        conCmdClient(cmd + 3, arg, rest);
    } else if (conIEq(cmd, "clear")) {
        conCmdClear();
    } else {
        portConPrintf(0, "unknown command \"%s\" - try: help\n", cmd);
    }
}

// --- Drawing --------------------------------------------------------------------

static s32 conTextWidth(const char *text) {
    s32 h = 0, w = 0;
    // Must use the same font tables as conDrawText, or the wrapped lines would not match the width
    // they are drawn with.
    textMeasure(&h, &w, text, ptrFontBankGothicChars, ptrFontBankGothic, 0);
    return w;
}

// Measures the first len characters through a terminated copy. len must not be negative or reach
// past the end of text.
static s32 conPrefixWidth(const char *text, s32 len) {
    char tmp[CON_ROW_BYTES];
    if (len > CON_COLS) len = CON_COLS;
    memcpy(tmp, text, (size_t)len);
    tmp[len] = '\0';
    return conTextWidth(tmp);
}

// Splits text into start and length pairs that each fit maxW, without copying. Spaces at a break
// belong to no piece. Text left over when maxPieces is reached is dropped.
int conWrapText(const char *text, s32 maxW, ConPiece *pieces, int maxPieces) {
    s32 total = (s32)strnlen(text, CON_COLS);
    s32 pos = 0;
    int n = 0;
    while (n < maxPieces) {
        const char *s = text + pos;
        s32 left = total - pos;
        // The rest fits as a whole, so this is the last piece. Empty text ends here at once with
        // one piece of length 0.
        if (conPrefixWidth(s, left) <= maxW) {
            pieces[n++] = {pos, left};
            break;
        }
        // longest prefix that fits; at least one character so the wrap moves on
        s32 lo = 0, hi = left - 1;
        // Binary search for the longest prefix that fits; hi starts at left - 1 because the full
        // length has just failed. mid is rounded up so that lo = mid makes progress: with lo 4 and
        // hi 5, mid is 5, where rounding down would repeat 4 forever.
        while (lo < hi) {
            s32 mid = (lo + hi + 1) / 2;
            if (conPrefixWidth(s, mid) <= maxW) lo = mid;
            else hi = mid - 1;
        }
        s32 cut = lo > 0 ? lo : 1;
        // Prefers to break at a space, but looks only in the second half of the piece so that a
        // line is not left mostly empty. With cut = 40 it tries positions 39 down to 21, and
        // without a space there the word is split.
        for (s32 k = cut - 1; k > cut / 2; k--) {
            if (s[k] == ' ') {
                cut = k;
                break;
            }
        }
        pieces[n++] = {pos, cut};
        pos += cut;
        while (pos < total && text[pos] == ' ') pos++;
        // Only spaces were left, so no empty piece is added for them.
        if (pos >= total) break;
    }
    return n;
}

// Places rows from the bottom up, rows[0] being the newest, and returns how many lines were used.
// lines must have room for CON_VIS_ROWS entries. Wrapped rows use up lines faster, so the oldest
// rows may not be shown.
int conLayoutRows(const char (*rows)[CON_ROW_BYTES], int nRows, s32 maxW, ConLine *lines) {
    int used = 0;
    ConPiece pieces[CON_MAX_PIECES];
    for (int j = 0; j < nRows && used < CON_VIS_ROWS; j++) {
        const char *row = rows[j];
        int n = 1;
        // An empty row skips the wrapping but still takes up one line on the screen.
        pieces[0] = {0, 0};
        if (row[0]) n = conWrapText(row, maxW, pieces, CON_MAX_PIECES);
        // a row's pieces read top-down, so its last piece sits lowest
        for (int k = n - 1; k >= 0 && used < CON_VIS_ROWS; k--) {
            ConLine *line = &lines[used];
            // A newest row wrapped into two pieces puts its second piece at y 232 and its first at
            // 220; the next older row then starts at 208.
            line->y = CON_ROWS_BOTTOM_Y - CON_LINE_H * used;
            memcpy(line->text, row + pieces[k].start, (size_t)pieces[k].len);
            line->text[pieces[k].len] = '\0';
            used++;
        }
    }
    return used;
}

void conFormatInputLine(char *out, int n, s32 maxW) {
    if (!out || n <= 0) return;
    char buf[CON_CLVALUE_BYTES];
    // Printers on other threads may change the offset at the same time. One number is read for
    // display, so an atomic load will do without the lock.
    const s32 ofs = __atomic_load_n(&sCon.conScrollOfs, __ATOMIC_RELAXED);
    // The prefix tells how many rows back the view is: scrolled 10 rows with "list" typed, the
    // line reads "[-10] > list_".
    if (ofs > 0) snprintf(buf, sizeof buf, "[-%d] > %s_", (int)ofs, sCon.conInput);
    else snprintf(buf, sizeof buf, "> %s_", sCon.conInput);
    // Characters are dropped from the left until the line fits, which keeps the end being typed
    // and the underscore cursor visible.
    const char *s = buf;
    while (strlen(s) > 1 && conTextWidth(s) > maxW) s++;
    conCopy(out, (size_t)n, s);
}

// A row is drawn only when the list has room for all its glyphs.
static Gfx *conDrawText(Gfx *dl, s32 x, s32 y, const char *text, u32 rgba) {
    s32 len = (s32)strlen(text);
    if (len == 0) return dl;
    // Checked for the whole row before anything is emitted, so a nearly full list loses complete
    // rows and is not overrun halfway through one.
    if (conFreeGfx(dl) < CON_GFX_PER_CHAR * len + CON_GFX_PER_ROW) return dl;
    return textRender(dl, &x, &y, text, ptrFontBankGothicChars, ptrFontBankGothic, rgba, sCon.conSpaceW,
                      sCon.conSpaceH, 0, 0);
}

static void conRunStartupSwitches(void) {
    // Toggling an open console would close it, hence the check.
    if (portEnvOn("QV_CONSOLE") && !sCon.conOpen) portConToggle();
    const char *cmds = portEnvGet("QV_CONCMD");
    if (!cmds || !*cmds) return;
    char buf[CON_CONCMD_BYTES];
    conCopy(buf, sizeof buf, cmds);
    // Text past the buffer is dropped; the command it cuts in two is not run
    // half-written (it could save a cut-off value).
    if (strlen(cmds) > sizeof buf - 1) {
        char *lastSemi = strrchr(buf, ';');
        // The first dropped character is at index 511. If it is a semicolon, the last command in
        // the buffer is complete and may run; otherwise everything after the last semicolon is cut
        // away, or the whole text when there is none.
        bool cutMidCommand = cmds[sizeof buf - 1] != ';';
        portConLogf("qv: console: QV_CONCMD is longer than %d characters - the rest is ignored\n",
                    (int)sizeof buf - 1);
        if (cutMidCommand) {
            if (lastSemi) *lastSemi = '\0';
            else buf[0] = '\0';
        }
    }
    char *piece = buf;
    for (;;) {
        char *semi = strchr(piece, ';');
        if (semi) *semi = '\0';
        // Empty pieces, as in "a;;b" or after a final semicolon, are skipped.
        if (*piece) {
            portConPrintf(0, "> %s\n", piece);
            conExecute(piece);
        }
        if (!semi) break;
        piece = semi + 1;
    }
}

Gfx *portConRender(Gfx *dl) {
    // The flag is set before the switches run, so they run once. This comes ahead of the checks
    // below, so the commands do not wait for the fonts or for room in the list.
    if (!sConRenderedOnce) {
        sConRenderedOnce = true;
        conRunStartupSwitches();
    }
    if (!dl || !ptrFontBankGothic || !ptrFontBankGothicChars || !sCon.conInited) return dl;
    // Keeps room for the set-up and closing commands around the text; each row checks its own
    // space in conDrawText.
    if (conFreeGfx(dl) < CON_RENDER_MIN_FREE) return dl;

    // Copy what is shown under the lock; printers on other threads keep going.
    char rows[CON_VIS_ROWS][CON_ROW_BYTES];
    char strip[CON_MSG_ROWS][CON_ROW_BYTES];
    // When the lock is not available the console is left out of this frame, and dl is returned
    // untouched.
    if (!conLockTake()) return dl;
    const u64 now = conNow();
    const s32 stripRows = sCon.conMsgRows;
    // Closed with no messages left, so nothing is added to the list.
    if (!sCon.conOpen && stripRows == 0) {
        sCon.conMsgTimer = 0;
        conLockRelease();
        return dl;
    }
    memcpy(strip, sCon.conMsgBuf, sizeof strip);
    if (sCon.conOpen) {
        // conVisRows points into the ring, which may change as soon as the lock is released, so
        // the text itself is copied.
        for (int j = 0; j < CON_VIS_ROWS; j++) memcpy(rows[j], sCon.conVisRows[j], CON_ROW_BYTES);
        // Pushes the deadline ahead on each open frame, so messages are still shown for the full
        // hold time after closing.
        if (stripRows > 0) sCon.conMsgTimer = now + CON_MSG_HOLD_COUNTS;  // held while open
    } else if (now >= sCon.conMsgTimer) {
        // One row leaves per hold period, not the whole strip. Rows are counted from the newest,
        // so lowering the count removes the oldest. This frame still draws the count read earlier.
        sCon.conMsgRows--;
        sCon.conMsgTimer = now + CON_MSG_HOLD_COUNTS;
    }
    conLockRelease();

    int w = 640, h = 480;
    portConsoleSpace(&w, &h);
    sCon.conSpaceW = w;
    sCon.conSpaceH = h;
    // Text is laid out against the view size, so it is swapped for the console's own here and
    // restored before returning.
    sCon.conSavedViX = (s16)viGetX();
    sCon.conSavedViY = (s16)viGetY();
    viSetXY(w, h);
    dl->w0 = (u32)G_CONSOLE_SPACE << 24;
    // Width goes in the upper 16 bits and height in the lower: 640 by 480 gives 0x028001E0.
    dl->w1 = ((u32)w << 16) | (u32)h;
    dl++;
    dl = microcode_constructor(dl);
    dl->w0 = (u32)G_SETSCISSOR << 24;
    // The lower right corner in quarter pixels, 12 bits each: 640 * 4 = 0xA00 and 480 * 4 = 0x780
    // give 0xA00780. The upper left corner stays 0 in the first word.
    dl->w1 = (((u32)w * 4 << 12) & 0xFFF000u) | ((u32)h * 4 & 0xFFFu);
    dl++;

    if (!sCon.conOpen) {
        // The newest message is lowest and the oldest sits at y 4. With three rows, the y values
        // are 28, 16 and 4 for i = 0, 1 and 2.
        for (int i = 0; i < stripRows; i++)
            dl = conDrawText(dl, CON_TEXT_X, CON_LINE_H * (stripRows - i) - 8, strip[i], CON_TEXT_RGBA);
    } else {
        // Drawn before the text so that the panel lies behind it.
        dl = microcode_constructor_related_to_menus(dl, 0, 0, w, CON_PANEL_H, CON_PANEL_RGBA);
        ConLine lines[CON_VIS_ROWS];
        // The 20 leaves a margin of CON_TEXT_X on both sides. rows was filled above only because
        // the console is open, and the open flag does not change in between on this thread.
        int n = conLayoutRows(rows, CON_VIS_ROWS, w - 20, lines);
        for (int i = 0; i < n; i++) dl = conDrawText(dl, CON_TEXT_X, lines[i].y, lines[i].text, CON_TEXT_RGBA);
        char input[CON_CLVALUE_BYTES];
        conFormatInputLine(input, sizeof input, w - 20);
        dl = conDrawText(dl, CON_TEXT_X, CON_INPUT_Y, input, CON_INPUT_RGBA);
    }

    dl = combiner_bayer_lod_perspective(dl);
    dl->w0 = (u32)G_CONSOLE_SPACE << 24;
    // A size of zero ends the virtual screen begun above, so later drawing in the list is not
    // affected.
    dl->w1 = 0;
    dl++;
    viSetXY(sCon.conSavedViX, sCon.conSavedViY);
    return dl;
}

// --- Test seams -------------------------------------------------------------------

const PortConState *portConTestState(void) { return &sCon; }
// Passing null brings back osGetTime.
void portConTestSetClock(u64 (*now)(void)) { sConClock = now; }
// Passing null brings back dynGetFreeGfx2.
void portConTestSetFreeGfx(s32 (*freeGfx)(Gfx *)) { sConFreeGfx = freeGfx; }
// Makes the next portConRender run the QV_CONSOLE and QV_CONCMD switches again.
void portConTestRearmFirstRender(void) { sConRenderedOnce = false; }
