// The kit's layer records, shared by ov_kit.cpp (lists, answers, frames) and
// ov_layers.cpp (drawing and input of each kind). Private to the kit.
#pragma once
#include "overlay/ov_kit.h"
#include <string>
#include <vector>

namespace ov {

enum Kind : unsigned { K_TOAST = 0, K_POPUP = 1, K_SIDEBAR = 2 };

struct Item {
    int id = 0;
    Kind kind = K_TOAST;
    std::string title, text, holdLabel;
    std::vector<std::string> labels, hints;
    std::vector<bool> primary, enabled;
    ToastDesc toast;
    PopupDesc popup;
    SidebarDesc side;
    double born = -1;
    double holdSince = -1;
    double closing = -1;
    int answer = -1;
    bool focused = false;
};

// Records the item's answer once (see ov_kit.cpp).
void kitAnswer(Item &it, int value, double now);
float kitPresence(const Item &it, double now);

// The frame's share of the lists (render side): raised layers join the live
// list born now and dismissals answer -2; after drawing, faded layers leave
// and capturing/anyVisible are published.
std::vector<Item> &kitLive();
void kitAdopt(double now);
void kitSettle(double now);

// Tests: forgets every layer and answer (ids keep counting).
void kitTestClear();

void drawSidebar(Item &it, bool topmost, double now);
void drawPopup(Item &it, bool topmost, double now);
// Toasts stack per corner: one call for all of them.
void drawToasts(std::vector<Item> &live, double now);

}  // namespace ov
