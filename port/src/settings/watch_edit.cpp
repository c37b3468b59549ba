// The changing side of the watch pages: stepping rows, deferred rows, the
// resolution row, drop-down lists, the two-press bind reset, unbinding and
// capturing a new key or pad button for a bind row (for the watch and for
// the overlay's bind sheet).
#include "port_watch.h"
#include "watch_internal.h"

#include "port_env.h"
#include "port_input.h"
#include "port_input_settings.h"
#include "port_settings.h"
#include "game/menu/menu.h"
#include "game/player/player.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// The candidate of a deferred row: its page, its row and the value index shown but not yet
// applied. The three are set and cleared together, and -1 in the page means that no candidate
// exists.
int sDeferPage = -1, sDeferRow = -1, sDeferIdx = -1;
// Index into the resolution list picked on the row but not applied yet; -1 means the current
// resolution is shown.
int sResPending = -1;
int sResetArmed;
// The watch and the overlay sheet keep separate capture records. The device is stored at the
// start, so a capture stays with that device if another one is chosen on the watch meanwhile.
int sBindCapPage = -1, sBindCapRow = -1, sBindCapDev = -1;
int sSheetCapDev = -1, sSheetCapIdx = -1;
// The page is -1 while no list exists. sDropIdx is the highlighted entry and sDropScroll the first
// entry in view; they move independently.
int sDropPage = -1, sDropRow = -1, sDropIdx, sDropScroll;
// Runs from 0 to 2: the first unit is the width, the second the height.
float sDropAnim;
// While sDropClosing is set the list is still visible but no longer counts as open, until the
// animation has run back to 0.
int sDropClosing, sDropTop, sDropOpens;
int sTrace = -1;
// The test switches' keys are used once per run.
bool sWatchKeyUsed, sSheetKeyUsed;

// The environment is read on the first call and the answer is kept, so a later change of the
// variable shows only after portWatchTestReset puts sTrace back to -1.
bool trace(void) {
    if (sTrace < 0) sTrace = getenv("QV_WATCHNAVDBG") ? 1 : 0;
    return sTrace == 1;
}

// The do/while makes the macro one statement, so it can stand in an if/else without braces. The
// arguments are not evaluated while tracing is off.
#define TRACE(...)                                 \
    do {                                           \
        if (trace()) fprintf(stderr, __VA_ARGS__); \
    } while (0)

// The remainder of a negative number is negative in C++, hence the second addition: wrap(-1, 5)
// gives -1, then 4, then 4. An empty list yields 0 instead of a division by zero.
int wrap(int i, int n) { return n > 0 ? ((i % n) + n) % n : 0; }

int clampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Sets an option row to value index idx at once; Classic Mode is applied
// live when its own row changed.
void optRowSet(int page, int row, int idx) {
    int opt = portWatchRowOpt(page, row);
    if (opt < 0) return;
    // An inverted row shows its values in reverse, so the shown index is mirrored back: with three
    // values, shown 0 is stored 2.
    if (watchRowInverted(page, row)) idx = portOptValueCount(opt) - 1 - idx;
    // The value is compared before and after the change, so choosing the value already in force
    // does not apply Classic Mode a second time.
    int before = portOptGet(opt);
    portOptSetIndex(opt, idx);
    int after = portOptGet(opt);
    if (before != after && strcmp(portOptKey(opt), "p64_aa") == 0) portClassicSetLive(after != 0);
}

// Gives 0 when the current resolution is not in the list and -1 when the list is empty.
int resCurrentOrFirst(void) {
    int cur = portVideoResCurrent();
    if (cur >= 0) return cur;
    return portVideoResCount() > 0 ? 0 : -1;
}

// A test switch that supplies one captured key per run.
bool testKey(const char *name, bool *used, char *buf, int n) {
    if (*used) return false;
    const char *v = getenv(name);
    // An unset or empty switch does not count as used, so it is asked again on the next call.
    if (!v || !v[0]) return false;
    *used = true;
    snprintf(buf, n, "%s", v);
    return true;
}

// Stores key list text for key, and for the C button that follows it when
// key is a Move-stick direction.
void bindMirrorMoveToC(const char *key) {
    static const char *const kMove[] = {"analog_up", "analog_down", "analog_left", "analog_right"};
    static const char *const kC[] = {"c_up", "c_down", "c_left", "c_right"};
    // Equal positions in the two arrays belong together. A key that is not a move direction
    // matches none of them and nothing is written.
    for (int k = 0; k < 4; k++) {
        if (strcmp(key, kMove[k]) != 0) continue;
        char list[96] = "";
        // The "(unbound)" marker is turned into an empty list, so that it is not copied to the C
        // button as if it were a key name.
        if (!portVideoIniGetKey(key, list, sizeof list) || strcmp(list, "(unbound)") == 0) list[0] = 0;
        // The whole list is copied, not merged, so the C button ends up with the same keys as the
        // move direction and loses any of its own.
        portVideoIniSetKey(kC[k], list);
    }
}

// A binding is a comma-separated list, oldest key first. The new name goes at the end, and once
// four keys are there the oldest one makes room: "A,B,C,D" plus E becomes "B,C,D,E".
void bindAddKey(const char *key, const char *name) {
    char cur[80] = "";
    if (!portVideoIniGetKey(key, cur, sizeof cur) || strcmp(cur, "(unbound)") == 0) cur[0] = 0;
    int count = 0;
    if (cur[0]) {
        count = 1;
        char copy[80];
        // strtok_r writes into the text it splits, and cur is still needed below, so a copy is
        // split.
        snprintf(copy, sizeof copy, "%s", cur);
        char *save = nullptr;
        // A key that is already in the list ends the call here, leaving both the stored list and
        // the C button untouched.
        for (char *t = strtok_r(copy, ",", &save); t; t = strtok_r(nullptr, ",", &save))
            if (strcmp(t, name) == 0) return;
        // Keys are one more than commas: "A,B,C" starts at 1 and gains 2.
        for (const char *p = cur; *p; p++) count += *p == ',';
    }
    char list[96];
    if (count == 0) {
        snprintf(list, sizeof list, "%s", name);
    } else {
        const char *rest = cur;
        // One entry is dropped for the one added, so a stored list that is already longer than
        // four keeps its length.
        if (count >= 4) {
            const char *comma = strchr(cur, ',');
            rest = comma ? comma + 1 : "";
        }
        snprintf(list, sizeof list, "%s,%s", rest, name);
    }
    int set = portVideoIniSetKey(key, list);
    // Must follow the store, because the mirror reads the list back from the settings and would
    // otherwise copy the old keys.
    bindMirrorMoveToC(key);
    if (trace()) {
        char back[96] = "";
        portVideoIniGetKey(key, back, sizeof back);
        fprintf(stderr, "qv: bind: %s += %s -> \"%s\" (set %d, reads back \"%s\")\n", key, name, list, set, back);
    }
}

// Clears a bind row's binding on dev; 0 when it has none for the device.
int unbind(int dev, int i) {
    // Device 0 is the keyboard and mouse, whose keys live in the ini list; other devices go
    // through the pad bindings.
    if (dev == 0) {
        const char *key = watchBindKbKey(dev, i);
        if (!key) return 0;
        portVideoIniSetKey(key, "");
        // The move direction is now empty, so the paired C button is emptied with it.
        bindMirrorMoveToC(key);
        TRACE("qv: bind: %s UNBOUND\n", key);
        return 1;
    }
    const char *entry = watchBindPadKey(dev, i);
    if (!entry) return 0;
    // A pad entry is marked unbound with "-", where a keyboard key gets an empty list.
    portInputPadBindSet(dev, entry, "-");
    TRACE("qv: bind: %s UNBOUND\n", entry);
    return 1;
}

// Starts a capture of bind row i on dev in the input layer; 1 when it runs.
int captureBegin(int dev, int i) {
    // The row count depends on the device and its binding mode, so the index is checked against
    // the table in use now.
    if (i < 0 || i >= portBindCount(dev)) return 0;
    if (dev != 0) {
        const char *entry = watchBindPadKey(dev, i);
        // A row without a pad entry starts nothing, since a captured button would have nowhere to
        // go.
        return entry && portInputPadCaptureBegin(dev);
    }
    if (!watchBindKbKey(dev, i)) return 0;
    portVideoBindCaptureBegin();
    return 1;
}

// Both a finished and a cancelled capture come through here, so the cooldown starts in either
// case.
void captureStop(int dev) {
    portBindCooldownStart();
    if (dev == 0)
        portVideoBindCaptureCancel();
    else
        portInputPadCaptureCancel();
}

// One frame of a capture of row i on dev: 1 when it ended.
int captureTick(int dev, int i, int bufLen, const char *testSwitch, bool *testUsed, bool quiet) {
    char buf[64] = "";
    // The caller's length may shorten the name but cannot exceed the local buffer.
    if (bufLen > (int)sizeof buf) bufLen = sizeof buf;
    if (dev == 0) {
        // A real key press comes first; the test switch is consulted only in a frame that brought
        // none. With neither, the capture goes on.
        if (!portVideoBindCaptureTake(buf, bufLen)) {
            if (!testKey(testSwitch, testUsed, buf, bufLen)) return 0;
            // The key came from the switch, so the capture in the input layer is still waiting and
            // is ended before the key is stored.
            portVideoBindCaptureCancel();
        }
        const char *key = watchBindKbKey(dev, i);
        // An empty name means the capture ended without a key: the binding stays as it was, but
        // the capture is still over.
        if (buf[0] && key)
            bindAddKey(key, buf);
        else if (!quiet)
            TRACE("qv: bind: cancelled\n");
    } else {
        const char *entry = watchBindPadKey(dev, i);
        // Holding long enough unbinds the row. This is tested before the normal tick, so the held
        // button is not also taken as the new binding.
        if (portInputPadCaptureHoldLong()) {
            if (entry) portInputPadBindSet(dev, entry, "-");
        } else if (portInputPadCaptureTick()) {
            char tok[16] = "";
            // A pad row is given this one token, with no list built as for the keyboard. If no
            // token can be taken, the old binding stays.
            if (portInputPadCaptureTake(tok, sizeof tok) && entry)
                portInputPadBindSet(dev, entry, tok);
            else if (!quiet)
                TRACE("qv: bind: pad capture gave up\n");
        } else {
            return 0;
        }
    }
    // Each way of ending arrives here; a capture that is still waiting has returned 0 above.
    captureStop(dev);
    return 1;
}

// Leaves sDropTop and sDropOpens alone, so the count of opened lists survives closing.
void dropClear(void) {
    sDropPage = sDropRow = -1;
    sDropIdx = sDropScroll = 0;
    sDropAnim = 0;
    sDropClosing = 0;
}

}  // namespace

int watchResetArmed(void) { return sResetArmed; }
void watchResetDisarm(void) { sResetArmed = 0; }

// Lets the pages ask about any row: only the row that owns the candidate gets an index, the others
// get -1 and show their live value.
int watchDeferPending(int page, int row) {
    return (sDeferPage == page && sDeferRow == row && page >= 0) ? sDeferIdx : -1;
}

int watchResPending(void) { return sResPending; }

// --- Row changes ------------------------------------------------------------------------------

void portWatchRowStep(int page, int row, int dir) {
    // Only the sign of dir counts; a larger step still moves one value.
    if (dir == 0) return;
    int d = dir > 0 ? 1 : -1;
    switch (portWatchRowKind(page, row)) {
    case PWROW_OPT: {
        if (portWatchRowLocked(page, row)) return;
        int opt = portWatchRowOpt(page, row);
        if (opt < 0) return;
        if (portWatchRowDeferred(page, row)) {
            // A candidate held for another row is replaced here, as there is room for one at a
            // time. On the same row the stepping carries on from the candidate.
            if (watchDeferPending(page, row) < 0) portWatchDeferBegin(page, row);
            // Only the candidate moves. The setting itself changes in portWatchDeferCommit.
            sDeferIdx = wrap(sDeferIdx + d, portOptValueCount(opt));
            TRACE("qv: defer: step page %d row %d: candidate %d, live still %d\n", page, row, sDeferIdx,
                  portOptValueIndex(opt));
            return;
        }
        int before = portOptGet(opt);
        // On an inverted row the shown order runs backwards, so the step is negated to move the
        // way the player sees it.
        portOptStep(opt, watchRowInverted(page, row) ? -d : d);
        int after = portOptGet(opt);
        if (before != after && strcmp(portOptKey(opt), "p64_aa") == 0) portClassicSetLive(after != 0);
        return;
    }
    case PWROW_PRESET: {
        int active = portWatchPresetActive();
        // An active preset swaps to the other one in either direction. From a custom mix (0),
        // right applies 1 and left applies 2.
        portWatchPresetApply(active == 1 ? 2 : active == 2 ? 1 : (d > 0 ? 1 : 2));
        return;
    }
    case PWROW_BINDMODE:
        portBindModeToggle(portWatchDevice());
        return;
    case PWROW_RESOLUTION:
        portWatchResStep(d);
        return;
    case PWROW_XHAIR: {
        int n = portXhairCount();
        if (n <= 0) return;
        int cur = portXhairIndex();
        // If no listed colour matches, the first one is taken whatever the direction.
        portXhairApply(cur < 0 ? 0 : wrap(cur + d, n));
        return;
    }
    case PWROW_LAYOUT: {
        int n = portInputLayoutCount();
        if (n <= 0) return;
        int cur = watchLayoutIndexShown(portWatchDevice());
        // With no layout shown, right begins at the first and left at the last: with four layouts,
        // 0 or 3.
        int next = cur < 0 ? (d > 0 ? 0 : n - 1) : wrap(cur + d, n);
        portInputLayoutApply(portWatchDevice(), next);
        return;
    }
    default:
        return;
    }
}

void portWatchRowSetIndex(int page, int row, int idx) {
    if (idx < 0 || portWatchRowLocked(page, row)) return;
    switch (portWatchRowKind(page, row)) {
    case PWROW_RESOLUTION:
        // The candidate is dropped first, so that a later commit cannot apply an older choice over
        // this one.
        sResPending = -1;
        portVideoResApply(idx);
        return;
    case PWROW_XHAIR:
        portXhairApply(idx);
        return;
    case PWROW_LAYOUT:
        portInputLayoutApply(portWatchDevice(), idx);
        return;
    case PWROW_OPT:
        if (portWatchRowDeferred(page, row)) {
            // For a deferred row the choice is only recorded, and an index past the end leaves any
            // earlier candidate in place.
            if (idx < portWatchRowValueCount(page, row)) {
                sDeferPage = page;
                sDeferRow = row;
                sDeferIdx = idx;
            }
            return;
        }
        optRowSet(page, row, idx);
        return;
    default:
        return;
    }
}

// The first press arms and the second resets. Both return 1 because the press was used; 0 means
// the row is not an action row.
int portWatchRowAction(int page, int row) {
    if (portWatchRowKind(page, row) != PWROW_ACTION) return 0;
    if (!sResetArmed) {
        sResetArmed = 1;
        return 1;
    }
    portBindResetDefaults(portWatchDevice());
    sResetArmed = 0;
    // The bindings may have changed what the page contains, so its rows are built again on the
    // next query.
    watchDynDirty();
    return 1;
}

// --- Deferred rows --------------------------------------------------------------------------

int portWatchRowDeferred(int page, int row) {
    return portWatchRowKind(page, row) == PWROW_OPT && watchRowDefers(page, row);
}

// Starts from the live value, or from the first value when the live one is not in the list.
void portWatchDeferBegin(int page, int row) {
    int live = portWatchRowOpt(page, row) >= 0 ? portOptValueIndex(portWatchRowOpt(page, row)) : -1;
    sDeferPage = page;
    sDeferRow = row;
    sDeferIdx = live >= 0 ? live : 0;
}

void portWatchDeferCommit(void) {
    if (sDeferPage < 0) return;
    int page = sDeferPage, row = sDeferRow, idx = sDeferIdx;
    // Cleared before the value is applied, so from here on row queries report the live value
    // instead of the candidate.
    sDeferPage = sDeferRow = sDeferIdx = -1;
    int opt = portWatchRowOpt(page, row);
    int live = opt >= 0 ? portOptValueIndex(opt) : -1;
    // Classic Mode may have taken over the row since the candidate was started; the choice is then
    // discarded.
    if (!portWatchRowLocked(page, row)) optRowSet(page, row, idx);
    TRACE("qv: defer: commit page %d row %d: live %d -> %d (wanted %d)\n", page, row, live,
          opt >= 0 ? portOptValueIndex(opt) : -1, idx);
}

// Nothing has to be restored, because stepping left the live setting alone.
void portWatchDeferCancel(void) {
    if (sDeferPage < 0) return;
    TRACE("qv: defer: cancel (page %d row %d idx %d)\n", sDeferPage, sDeferRow, sDeferIdx);
    sDeferPage = sDeferRow = sDeferIdx = -1;
}

// --- Resolution row ---------------------------------------------------------------------------

void portWatchResBegin(void) { sResPending = resCurrentOrFirst(); }

void portWatchResStep(int dir) {
    int n = portVideoResCount();
    if (dir == 0 || n <= 0 || portVideoResLocked()) return;
    if (sResPending < 0) {
        int cur = portVideoResCurrent();
        if (cur < 0) {
            // An unlisted current resolution is treated as standing at index 0. With five entries,
            // right gives 1 and left wraps to 4.
            sResPending = dir < 0 ? n - 1 : (n > 1 ? 1 : 0);
            return;
        }
        sResPending = cur;
    }
    sResPending = wrap(sResPending + (dir > 0 ? 1 : -1), n);
}

void portWatchResCommit(void) {
    if (sResPending < 0) return;
    int idx = sResPending;
    // Cleared before applying, so the row goes back to showing the resolution that is really in
    // force.
    sResPending = -1;
    portVideoResApply(idx);
}

void portWatchResCancel(void) { sResPending = -1; }

// The text sits in one static buffer that the next call overwrites. "?" stands for a resolution
// that is not listed or cannot be read.
const char *portWatchResText(void) {
    static char buf[32];
    int idx = sResPending >= 0 ? sResPending : portVideoResCurrent();
    int w = 0, h = 0;
    if (idx < 0 || !portVideoResGet(idx, &w, &h)) return "?";
    snprintf(buf, sizeof buf, "%dx%d", w, h);
    return buf;
}

// --- Drop-down lists ---------------------------------------------------------------------------

void portWatchDropOpen(int page, int row) {
    // A locked row, or one without values, opens nothing and leaves a list that is already there
    // untouched.
    if (portWatchRowValueCount(page, row) <= 0 || portWatchRowLocked(page, row)) return;
    // The highlight starts on the pending candidate, else on the live value. An option whose value
    // is not listed takes a near index, and 0 is the last resort.
    int idx = watchDeferPending(page, row);
    if (idx < 0) idx = portWatchRowValueIndex(page, row);
    if (idx < 0) {
        int opt = portWatchRowOpt(page, row);
        if (opt >= 0) idx = portOptValueIndexNear(opt, 0);
    }
    // Also ends a list that is still closing, so the new one starts its animation from 0.
    dropClear();
    sDropPage = page;
    sDropRow = row;
    sDropIdx = idx < 0 ? 0 : idx;
    sDropOpens++;
}

int portWatchDropIsOpen(void) { return sDropPage >= 0 && !sDropClosing; }
int portWatchDropIsVisible(void) { return sDropPage >= 0; }
// Stays true while the list is closing, unlike portWatchDropIsOpen.
int portWatchDropOpenOn(int page, int row) { return sDropPage >= 0 && sDropPage == page && sDropRow == row; }
int portWatchDropPage(void) { return sDropPage; }
int portWatchDropRow(void) { return sDropRow; }
int portWatchDropIndex(void) { return sDropIdx; }
int portWatchDropScroll(void) { return sDropScroll; }
int portWatchDropOpens(void) { return sDropOpens; }

// The -1 without a list makes the move and set functions below refuse on their own.
int portWatchDropCount(void) { return sDropPage >= 0 ? portWatchRowValueCount(sDropPage, sDropRow) : -1; }

// For a row with a candidate this is the candidate, since portWatchRowValueIndex reports that
// first.
int portWatchDropLiveIndex(void) { return sDropPage >= 0 ? portWatchRowValueIndex(sDropPage, sDropRow) : -1; }

const char *portWatchDropTextAt(int i) { return sDropPage >= 0 ? portWatchRowValueTextAt(sDropPage, sDropRow, i) : ""; }

void portWatchDropMove(int dir) {
    int n = portWatchDropCount();
    if (n <= 0 || dir == 0) return;
    sDropIdx = wrap(sDropIdx + (dir > 0 ? 1 : -1), n);
}

void portWatchDropSetIndex(int i) {
    if (i >= 0 && i < portWatchDropCount()) sDropIdx = i;
}

// Keeps two entries in view on either side of the highlight. With five visible from 0 and the
// highlight on 3, 3 + 2 reaches the edge, so the scroll becomes 3 - 5 + 3 = 1 and entries 1 to 5
// show.
void portWatchDropScrollFollow(int vis) {
    int count = portWatchDropCount();
    if (vis <= 0 || vis >= count) {
        sDropScroll = 0;
        return;
    }
    int s = sDropScroll;
    if (sDropIdx - 2 < s)
        s = sDropIdx - 2;
    else if (sDropIdx + 2 >= s + vis)
        s = sDropIdx - vis + 3;
    // Near the ends the margin gives way: with ten entries, five visible and the highlight on 9,
    // the computed 7 is cut to 5.
    if (s > count - vis) s = count - vis;
    sDropScroll = s < 0 ? 0 : s;
}

// Moves the view but not the highlight, and stops at the ends instead of wrapping.
void portWatchDropScrollBy(int n, int vis) {
    int count = portWatchDropCount();
    if (count <= vis) return;
    sDropScroll = clampInt(sDropScroll + n, 0, count - vis);
    TRACE("qv: drop: wheel %+d -> scroll %d..%d (of %d, max %d)\n", n, sDropScroll, sDropScroll + vis - 1, count,
          count - vis);
}

void portWatchDropSetScroll(int i) {
    int count = portWatchDropCount();
    // The number of visible entries is not known here, so the limit is the last entry, not the
    // last full view.
    sDropScroll = count > 0 ? clampInt(i, 0, count - 1) : 0;
}

void portWatchDropSetTop(int y) { sDropTop = y; }
int portWatchDropTop(void) { return sDropTop; }

void portWatchDropChoose(void) {
    if (sDropPage < 0) return;
    int page = sDropPage, row = sDropRow;
    portWatchRowSetIndex(page, row, sDropIdx);
    // For a deferred row the call above only recorded the candidate. Picking from the list counts
    // as confirming, so it is committed at once.
    if (watchDeferPending(page, row) >= 0) portWatchDeferCommit();
    // The list stays visible until the animation has run back; dropClear then forgets it.
    sDropClosing = 1;
}

void portWatchDropClose(void) {
    if (sDropPage < 0) return;
    TRACE("qv: drop: close requested (page %d row %d)\n", sDropPage, sDropRow);
    sDropClosing = 1;
}

// Removes the list without the closing animation.
void portWatchDropCloseNow(void) { dropClear(); }

// Opening grows the width while the value is below 1, then the height; the
// steps are taken per console field so the animation keeps its console pace.
void portWatchDropAnimTick(void) {
    if (sDropPage < 0 || !portWatchMenuField()) return;
    if (sDropClosing) {
        // Closing runs the opening backwards: the height shrinks by 0.22 a step while above 1,
        // then the width by 0.3.
        sDropAnim -= sDropAnim > 1.0f ? 0.22f : 0.3f;
        TRACE("qv: drop: anim %.2f (closing)\n", sDropAnim);
        if (sDropAnim <= 0.0f) dropClear();
        return;
    }
    // Opening takes eight steps: 0.3, 0.6, 0.9, 1.2, 1.42, 1.64, 1.86, and 2.08, which is held at
    // 2.
    sDropAnim += sDropAnim < 1.0f ? 0.3f : 0.22f;
    if (sDropAnim > 2.0f) sDropAnim = 2.0f;
    TRACE("qv: drop: anim %.2f (%s)\n", sDropAnim, sDropAnim < 1.0f ? "width" : "height");
}

float portWatchDropAnimW(void) { return sDropAnim < 0 ? 0 : (sDropAnim > 1 ? 1 : sDropAnim); }

// The height follows only after the value passes 1: at 1.42 the width is full and the height is
// 0.42.
float portWatchDropAnimH(void) {
    float h = sDropAnim - 1.0f;
    return h < 0 ? 0 : (h > 1 ? 1 : h);
}

int portWatchDropAnimDone(void) { return sDropAnim >= 2.0f; }

// --- Bind capture on the watch ------------------------------------------------------------------

int portWatchBindCaptureBegin(int page, int row) {
    int i = watchBindArg(page, row);
    int dev = portWatchDevice();
    // The record is written only after the input layer has accepted, so a refused start leaves no
    // capture marked as running.
    if (i < 0 || !captureBegin(dev, i)) return 0;
    sBindCapPage = page;
    sBindCapRow = row;
    sBindCapDev = dev;
    return 1;
}

int portWatchBindCaptureTick(void) {
    if (sBindCapPage < 0) return 0;
    int i = watchBindArg(sBindCapPage, sBindCapRow);
    if (!captureTick(sBindCapDev, i, 64, "QV_WATCHBINDKEY", &sWatchKeyUsed, false)) return 0;
    // captureTick has already stopped the input layer, so only the record is left to clear.
    sBindCapPage = sBindCapRow = sBindCapDev = -1;
    return 1;
}

void portWatchBindCaptureCancel(void) {
    // Without this check a cancel with nothing running would still start the cooldown.
    if (sBindCapPage < 0) return;
    captureStop(sBindCapDev);
    sBindCapPage = sBindCapRow = sBindCapDev = -1;
}

int portWatchBindCaptureActive(void) { return sBindCapPage >= 0; }

int portWatchBindCapturing(int page, int row) { return sBindCapPage >= 0 && sBindCapPage == page && sBindCapRow == row; }

int portWatchBindUnbind(int page, int row) {
    int i = watchBindArg(page, row);
    return i >= 0 ? unbind(portWatchDevice(), i) : 0;
}

// --- Bind capture on the overlay's sheet -----------------------------------------------------------

int portBindCaptureBegin(int dev, int i) {
    // An earlier sheet capture is ended first, even if the new one then fails to start.
    portBindCaptureCancel();
    if (!captureBegin(dev, i)) return 0;
    sSheetCapDev = dev;
    sSheetCapIdx = i;
    return 1;
}

int portBindCaptureTick(void) {
    if (sSheetCapDev < 0) return 0;
    if (!captureTick(sSheetCapDev, sSheetCapIdx, 32, "QV_BINDKEY", &sSheetKeyUsed, true)) return 0;
    sSheetCapDev = sSheetCapIdx = -1;
    return 1;
}

void portBindCaptureCancel(void) {
    if (sSheetCapDev < 0) return;
    captureStop(sSheetCapDev);
    sSheetCapDev = sSheetCapIdx = -1;
}

int portBindCaptureActive(void) { return sSheetCapDev >= 0; }

int portBindCapturingRow(int i) { return sSheetCapDev >= 0 && sSheetCapIdx == i; }

int portBindUnbind(int dev, int i) { return unbind(dev, i); }

void portBindResetDefaults(int dev) {
    // Both captures end before the defaults are restored, so that a key still being waited for
    // cannot change them afterwards.
    portWatchBindCaptureCancel();
    portBindCaptureCancel();
    if (dev == 0)
        portVideoBindsResetDefaults();
    else
        portInputPadResetDefaults(dev);
}

void portWatchTestReset(void) {
    sDeferPage = sDeferRow = sDeferIdx = -1;
    sResPending = -1;
    sResetArmed = 0;
    sBindCapPage = sBindCapRow = sBindCapDev = -1;
    sSheetCapDev = sSheetCapIdx = -1;
    dropClear();
    sDropTop = sDropOpens = 0;
    // Makes the next trace call read the environment again.
    sTrace = -1;
    sWatchKeyUsed = sSheetKeyUsed = false;
    watchPagesTestReset();
}
