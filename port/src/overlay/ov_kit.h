// The overlay widget kit: toasts, popups and sidebars that any thread raises
// and the render side draws (ov::drawLayers once per Dear ImGui frame); the
// raiser gets an id at once and polls ov::result for the one answer. Also the
// key prompt and the tab strip used by the dossier pages.
#pragma once
#include "overlay/ov_keys.h"
#include <imgui.h>

namespace ov {

enum Corner : unsigned { TOP_RIGHT = 0, TOP_LEFT, BOTTOM_RIGHT, BOTTOM_LEFT, TOP_CENTRE, BOTTOM_CENTRE };
constexpr int KIT_MAX_BUTTONS = 4;
constexpr int KIT_MAX_ROWS = 16;
constexpr int KIT_MAX_ANSWERS = 64;
constexpr int KIT_MAX_SHORTCUT = 3;

struct Press {
    ImGuiKey key = OvKey_None;
    ImGuiKey pad = OvKey_None;
};

struct ToastDesc {
    const char *title = nullptr;
    const char *text = "";
    Corner corner = TOP_RIGHT;
    float seconds = 4;
    ImU32 accent = 0;
    ImTextureID image = 0;
    ImVec2 imageSize = ImVec2(0, 0);
    Press hold;
    float holdSeconds = 0;
    const char *holdLabel = nullptr;
    ImGuiKey shortcutPad[KIT_MAX_SHORTCUT] = {OvKey_None, OvKey_None, OvKey_None};
    int shortcutPadCount = 0;
    ImGuiKey shortcutKey = OvKey_None;
};

struct PopupButton {
    const char *label = nullptr;
    bool primary = false;
};

struct PopupDesc {
    const char *title = "";
    const char *text = "";
    ImTextureID image = 0;
    ImVec2 imageSize = ImVec2(0, 0);
    PopupButton buttons[KIT_MAX_BUTTONS];
    int buttonCount = 0;
    ImVec2 size = ImVec2(0, 0);
    ImVec2 anchor = ImVec2(0.5f, 0.5f);
    int cancelButton = -1;
};

struct SidebarItem {
    const char *label = nullptr;
    const char *hint = nullptr;
    bool enabled = true;
};

struct SidebarDesc {
    const char *title = "";
    SidebarItem items[KIT_MAX_ROWS];
    int itemCount = 0;
    bool right = true;
    float width = 420;
};

int toast(const ToastDesc &d);
int popup(const PopupDesc &d);
int sidebar(const SidebarDesc &d);
void dismiss(int id);
int result(int id);
bool capturing();
bool anyVisible();
void drawLayers(bool overlayOpen);

ImU32 alpha(ImU32 c, float a);
float prompt(ImDrawList *dl, ImVec2 pos, ImGuiKey key, const char *label, float h, ImU32 fill, ImU32 ink,
             ImU32 text);
bool tabStrip(const char *const *labels, int count, int *current, float width);

}  // namespace ov
