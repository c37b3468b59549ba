// The widget kit's lists and answers, free of Dear ImGui (the ThreadSanitizer
// build in tests/tsan runs them natively). Raising, dismiss and result run
// on any thread under one lock; the live list and its items belong to the
// thread that builds the ImGui frame.
#include "overlay/ov_kit_internal.h"
#include <SDL.h>
#include <algorithm>
#include <deque>

namespace ov {
namespace {

SDL_mutex *lock() {
    static SDL_mutex *m = SDL_CreateMutex();  // made once, by whichever thread comes first
    return m;
}
struct Guard {
    Guard() { SDL_LockMutex(lock()); }
    ~Guard() { SDL_UnlockMutex(lock()); }
};

// The value is a button or row index, 1 for a completed hold, or -2 when the layer closed without
// a choice.
struct Answer {
    int id, value;
};

std::vector<Item> gPending;
std::vector<int> gDismissed;
std::deque<Answer> gAnswers;
int gNextId = 1;
SDL_atomic_t gWants;
SDL_atomic_t gVisible;
// Not covered by the lock: raising threads only touch gPending, and kitAdopt moves items across on
// the frame thread.
std::vector<Item> gLive;

std::string own(const char *s) { return s ? s : ""; }

// The caller must already hold the lock. Past KIT_MAX_ANSWERS the oldest answers go first, so one
// that nobody collects cannot grow the queue.
void pushAnswer(int id, int value) {
    gAnswers.push_back({id, value});
    while ((int)gAnswers.size() > KIT_MAX_ANSWERS) gAnswers.pop_front();
}

int enqueue(Item &&it) {
    Guard g;
    it.id = gNextId++;
    int id = it.id;
    // Raised here and not at adoption, so capturing() is already true before the next frame picks
    // the popup or sidebar up.
    if (it.kind != K_TOAST) SDL_AtomicAdd(&gWants, 1);
    SDL_AtomicSet(&gVisible, 1);
    gPending.push_back(std::move(it));
    return id;
}

// Cubic ease-out, clamped to 0..1: halfway through the time, 1 - 0.5 * 0.5 * 0.5 gives 0.875 of
// the way.
float ease(float t) {
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    float k = 1 - t;
    return 1 - k * k * k;
}

}  // namespace

int toast(const ToastDesc &d) {
    Item it;
    it.kind = K_TOAST;
    it.title = own(d.title);
    it.text = own(d.text);
    it.holdLabel = own(d.holdLabel);
    it.toast = d;
    // The copied descriptor still holds the caller's pointers, which may not outlive this call.
    // The strings owned by the item replace them.
    it.toast.title = it.toast.text = it.toast.holdLabel = nullptr;
    it.toast.shortcutPadCount = std::clamp(d.shortcutPadCount, 0, KIT_MAX_SHORTCUT);
    // The toast must outlast its own hold: a 3 s hold on a 4 s toast stretches it to 11 s.
    if (d.holdSeconds > 0 && d.holdSeconds + 2 > d.seconds) it.toast.seconds = d.holdSeconds + 8;
    return enqueue(std::move(it));
}

int popup(const PopupDesc &d) {
    Item it;
    it.kind = K_POPUP;
    it.title = own(d.title);
    it.text = own(d.text);
    it.popup = d;
    it.popup.title = it.popup.text = nullptr;
    int n = std::clamp(d.buttonCount, 0, KIT_MAX_BUTTONS);
    for (int i = 0; i < n; i++) {
        it.labels.push_back(own(d.buttons[i].label));
        it.primary.push_back(d.buttons[i].primary);
        it.popup.buttons[i].label = nullptr;
    }
    it.popup.buttonCount = n;
    return enqueue(std::move(it));
}

int sidebar(const SidebarDesc &d) {
    Item it;
    it.kind = K_SIDEBAR;
    it.title = own(d.title);
    it.side = d;
    it.side.title = nullptr;
    int n = std::clamp(d.itemCount, 0, KIT_MAX_ROWS);
    for (int i = 0; i < n; i++) {
        it.labels.push_back(own(d.items[i].label));
        it.hints.push_back(own(d.items[i].hint));
        it.enabled.push_back(d.items[i].enabled);
        it.side.items[i].label = it.side.items[i].hint = nullptr;
    }
    it.side.itemCount = n;
    return enqueue(std::move(it));
}

void dismiss(int id) {
    Guard g;
    gDismissed.push_back(id);
}

// Reading an answer removes it, so a second call for the same id gives -1, the same as for a layer
// still open.
int result(int id) {
    Guard g;
    for (auto it = gAnswers.begin(); it != gAnswers.end(); ++it) {
        if (it->id == id) {
            int v = it->value;
            gAnswers.erase(it);
            return v;
        }
    }
    return -1;
}

void kitTestClear() {
    Guard g;
    gPending.clear();
    gDismissed.clear();
    gAnswers.clear();
    gLive.clear();
    SDL_AtomicSet(&gWants, 0);
    SDL_AtomicSet(&gVisible, 0);
}

bool capturing() { return SDL_AtomicGet(&gWants) > 0; }
bool anyVisible() { return SDL_AtomicGet(&gVisible) != 0; }

void kitAnswer(Item &it, int value, double now) {
    if (it.closing >= 0) return;  // a layer answers at most once
    it.answer = value;
    it.closing = now;
    Guard g;
    pushAnswer(it.id, value);
}

// Negative closing means still open. Entry takes 0.22 s from born, exit 0.18 s from closing.
float kitPresence(const Item &it, double now) {
    if (it.closing < 0) return ease((float)((now - it.born) / 0.22));
    return 1 - ease((float)((now - it.closing) / 0.18));
}

std::vector<Item> &kitLive() { return gLive; }

void kitAdopt(double now) {
    Guard g;
    for (Item &it : gPending) {
        // Time starts at adoption, so a toast's timeout does not run while it waits for a frame.
        it.born = now;
        gLive.push_back(std::move(it));
    }
    gPending.clear();
    // Runs after the pending items went live, so a layer raised and dismissed between two frames
    // is still found. Ids that match no open layer are dropped.
    for (int id : gDismissed) {
        for (Item &it : gLive) {
            if (it.id == id && it.closing < 0) {
                it.closing = now;
                it.answer = -2;
                pushAnswer(id, -2);
            }
        }
    }
    gDismissed.clear();
}

void kitSettle(double now) {
    int modal = 0;
    for (size_t i = 0; i < gLive.size();) {
        // Slightly longer than the 0.18 s exit, so an item goes only once it has fully faded.
        if (gLive[i].closing >= 0 && now - gLive[i].closing > 0.2) {
            gLive.erase(gLive.begin() + (std::ptrdiff_t)i);
            continue;
        }
        if (gLive[i].kind != K_TOAST && gLive[i].closing < 0) modal++;
        i++;
    }
    // Both flags are recounted under the lock with the pending items included. Otherwise a popup
    // raised since kitAdopt would lose the count enqueue gave it.
    Guard g;
    for (const Item &it : gPending)
        if (it.kind != K_TOAST) modal++;
    SDL_AtomicSet(&gWants, modal);
    SDL_AtomicSet(&gVisible, gLive.empty() && gPending.empty() ? 0 : 1);
}

}  // namespace ov
