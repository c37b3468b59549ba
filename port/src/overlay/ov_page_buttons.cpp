// The BUTTONS category of the SETTINGS tab: the device, control style and
// layout rows, one row per game action with its binding (pressed: wait for
// a new input; Delete or the west face button: clear), saving the device's
// bindings as a layout, deleting a saved one and the reset question. The
// capture itself runs in the input code, driven by the data model.
#include "overlay/ov_dossier.h"
#include "overlay/ov_glyphs.h"
#include "overlay/ov_imgui.h"
#include "overlay/ov_kit.h"
#include "overlay/ov_osk.h"
#include "overlay/ov_theme.h"

#include <imgui_internal.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

using namespace ov;

namespace {

// Lays out the button settings page and turns presses on it into commands. buttonsPage draws from
// the shared model gModel: the choice rows first, then one bindRow per binding, then saving,
// deleting and resetting. A change leaves through send(), apart from the capture row, which
// bindRow also writes into gModel itself. While a row waits for its input, the other controls are
// drawn between disable() and enable(), which have to be called in pairs with the same flag. gUi
// keeps what must last between frames, such as the open reset question.
ImFont *ui() { return fontUi ? fontUi : ImGui::GetFont(); }
ImFont *type() { return fontType ? fontType : ImGui::GetFont(); }

// Null becomes an empty text, and a text too long for cap is cut with its terminator kept.
void setText(char *dst, size_t cap, const char *src) { snprintf(dst, cap, "%s", src ? src : ""); }

// Rebuilds the row from the model on each call; it is cleared first because the static copy still
// holds the last frame's choices. The count is held to both array sizes, and a bindDev outside it
// leaves the value text empty.
void deviceRow(float width) {
    static PortMpOvRow row;
    memset(&row, 0, sizeof row);
    setText(row.key, sizeof row.key, "bind_dev");
    setText(row.label, sizeof row.label, "DEVICE");
    int n = gModel.devCount < MPOV_CHOICES ? gModel.devCount : MPOV_CHOICES;
    if (n > OV_MODEL_DEVS) n = OV_MODEL_DEVS;
    for (int i = 0; i < n; i++) {
        row.values[i] = i;
        setText(row.choice[i], sizeof row.choice[i], gModel.devNames[i]);
    }
    row.count = n;
    row.cur = gModel.bindDev;
    if (row.cur >= 0 && row.cur < n) setText(row.value, sizeof row.value, row.choice[row.cur]);
    int to = rowChange(row, choiceRow(row, gModel.devCount > 1, width - S(14), false));
    if (to >= 0 && to != gModel.bindDev) send(OV_CMD_BIND_DEV, to, nullptr);
}

void modeRow(float width) {
    static PortMpOvRow row;
    memset(&row, 0, sizeof row);
    setText(row.key, sizeof row.key, "bind_mode");
    setText(row.label, sizeof row.label, "CONTROLS");
    setText(row.choice[0], sizeof row.choice[0], "MODERN");
    setText(row.choice[1], sizeof row.choice[1], "P64 CONTROL STYLES");
    row.values[1] = 1;
    row.count = 2;
    row.cur = gModel.bindP64 ? 1 : 0;
    setText(row.value, sizeof row.value, row.choice[row.cur]);
    int to = rowChange(row, choiceRow(row, true, width - S(14), false));
    // The argument is 0 whichever way the row moved; the command does not carry the chosen mode.
    if (to >= 0 && to != row.cur) send(OV_CMD_BIND_MODE, 0, nullptr);
}

// Offers the layouts that fit, the saved ones and the one in use. Skipped entries make row
// positions differ from model indices, so layoutAt maps them back: if layout 1 of 0, 1, 2 is
// skipped, position 1 stands for layout 2, and choosing it sends 2. With no layout in use among
// them, cur stays -1 and the row reads CUSTOM.
void layoutRow(float width) {
    static PortMpOvRow row;
    memset(&row, 0, sizeof row);
    setText(row.key, sizeof row.key, "bind_layout");
    setText(row.label, sizeof row.label, "LAYOUT");
    row.cur = -1;
    for (int i = 0; i < gModel.layoutCount && i < OV_MODEL_LAYOUTS && row.count < MPOV_CHOICES; i++) {
        const auto &l = gModel.layouts[i];
        if (!l.fits && !l.user && i != gModel.layoutInUse) continue;
        snprintf(row.choice[row.count], sizeof row.choice[0], "%.31s%s", l.name, l.user ? " (SAVED)" : "");
        row.values[row.count] = i;
        gUi.layoutAt[row.count] = i;
        if (i == gModel.layoutInUse) row.cur = row.count;
        row.count++;
    }
    setText(row.value, sizeof row.value, row.cur >= 0 ? row.choice[row.cur] : "CUSTOM");
    int to = rowChange(row, choiceRow(row, true, width - S(14), false));
    if (row.count > 0 && to >= 0 && to != row.cur) send(OV_CMD_LAYOUT_APPLY, gUi.layoutAt[to], nullptr);
}

// One invisible button spans the row and the texts are painted over it. The focus query has to
// follow that button directly, since it asks about the last item. capturing is the page's value
// from the start of the frame, while waiting is read from the model here.
void bindRow(int i, float width, bool capturing) {
    ImGui::PushID(i);
    ImDrawList *dl = ImGui::GetWindowDrawList();
    const float H = S(38);
    ImVec2 p = ImGui::GetCursorScreenPos(), end(p.x + width, p.y + H);
    bool waiting = gModel.bindCapRow == i;
    // 1. Pressed: wait for the input on this row (marked at once).
    if (ImGui::InvisibleButton("bind", ImVec2(width > 1 ? width : 1, H)) && !waiting) {
        send(OV_CMD_BIND_ARM, i, nullptr);
        // Written locally so that the row shows its waiting prompt in this same frame, without
        // waiting for the model to answer the command.
        gModel.bindCapRow = i;
        waiting = true;
    }
    bool focused = ImGui::IsItemFocused();
    // 2. Clear on a focused row outside a capture.
    if (focused && !capturing &&
        (ovAdKeyPressed(OvKey_GamepadFaceLeft, false) || ovAdKeyPressed(OvKey_Delete, false) ||
         ovAdKeyPressed(OvKey_Backspace, false)))
        send(OV_CMD_BIND_CLEAR, i, nullptr);
    // 3-6. Highlight, label, binding, rule.
    if (ImGui::IsItemHovered() || focused || waiting) {
        dl->AddRectFilled(p, end, alpha(STAMP, waiting ? 0.16f : 0.08f));
        dl->AddRectFilled(p, ImVec2(p.x + S(4), end.y), STAMP);
    }
    const auto &b = gModel.binds[i];
    ImVec2 ls = ui()->CalcTextSizeA(S(21), FLT_MAX, 0, b.label);
    dl->AddText(ui(), S(21), ImVec2(p.x + S(14), p.y + (H - ls.y) / 2), INK, b.label);
    const char *value = b.value;
    ImU32 col = INK;
    if (waiting) {
        value = gModel.bindDev > 0 ? "PRESS A BUTTON..." : "PRESS A KEY...";
        // Blinks on a 0.9 second cycle, 0.6 bright and 0.3 faint: at 2.0 s the remainder is 0.2,
        // bright; at 2.5 s it is 0.7, faint.
        col = fmod(ImGui::GetTime(), 0.9) < 0.6 ? STAMP : alpha(STAMP, 0.35f);
    } else if (strcmp(value, "unbound") == 0 || strcmp(value, "N/A") == 0) {
        col = INK_DIM;
    }
    ImVec2 vs = type()->CalcTextSizeA(S(20), FLT_MAX, 0, value);
    dl->AddText(type(), S(20), ImVec2(end.x - S(14) - vs.x, p.y + (H - vs.y) / 2), col, value);
    dl->AddLine(ImVec2(p.x, end.y), end, alpha(INK, 0.1f), S(1));
    ImGui::PopID();
}

// Pushes an item flag and a style variable that enable() must pop, so both calls need the same
// argument or ImGui's stacks go out of balance.
void disable(bool on) {
    if (!on) return;
    ImGui::PushItemFlag(ImGuiItemFlags_Disabled, true);
    ImGui::PushStyleVar(ImGuiStyleVar_Alpha, ImGui::GetStyle().Alpha * 0.5f);
}
void enable(bool on) {
    if (!on) return;
    ImGui::PopStyleVar();
    ImGui::PopItemFlag();
}

}  // namespace

void buttonsPage(ImVec2 min, ImVec2 max) {
    // Taken once per frame: bindRow can change bindCapRow midway, and the disable and enable pairs
    // below must still agree.
    const bool capturing = gModel.bindCount > 0 && gModel.bindCapRow >= 0;
    const bool pad = gModel.bindDev > 0;
    float width = max.x - min.x, childH = max.y - min.y - S(44);
    ImGui::SetCursorScreenPos(min);
    ImGui::BeginChild("buttons", ImVec2(width, childH > 1 ? childH : 1), false, ImGuiWindowFlags_NavFlattened);
    section("BUTTONS");
    disable(capturing);
    deviceRow(width);
    if (gModel.bindCanMode) modeRow(width);
    if (pad && gModel.layoutCount > 0) layoutRow(width);
    enable(capturing);
    ImGui::Dummy(ImVec2(0, S(8)));
    for (int i = 0; i < gModel.bindCount && i < OV_MODEL_BINDS; i++) {
        // Kept in a variable because bindRow may move bindCapRow before the matching enable().
        bool off = capturing && gModel.bindCapRow != i;
        disable(off);
        bindRow(i, width - S(14), capturing);
        enable(off);
    }
    ImGui::Dummy(ImVec2(0, S(14)));
    disable(capturing);
    if (pad) {
        section("SAVE AS A LAYOUT");
        saveField("##layoutname", "MY LAYOUT", gUi.layoutName, sizeof gUi.layoutName, width - S(140), "LAYOUT NAME",
                  ov::OSK_ANY, OV_CMD_LAYOUT_SAVE);
        int inUse = gModel.layoutInUse;
        // Only a saved layout can be deleted, and only while it is the one in use; the range check
        // also covers a negative index.
        if (inUse >= 0 && inUse < gModel.layoutCount && gModel.layouts[inUse].user) {
            char del[64];
            snprintf(del, sizeof del, "DELETE \"%.40s\"", gModel.layouts[inUse].name);
            if (plainButton(del, false)) send(OV_CMD_LAYOUT_DELETE, inUse, nullptr);
        }
    }
    ImGui::Dummy(ImVec2(0, S(6)));
    // The button is tested first so that it is still drawn while a question is open; resetAsk then
    // stops a second question.
    if (plainButton("RESET TO DEFAULTS", false) && gUi.resetAsk < 0) {
        PopupDesc d;
        d.title = "RESET THE BUTTONS?";
        d.text = pad ? "Every button of this controller goes back to its default."
                     : "Every key and mouse button goes back to its default.";
        d.buttons[0] = PopupButton{"RESET", true};
        d.buttons[1] = PopupButton{"KEEP", false};
        d.buttonCount = 2;
        d.cancelButton = 1;
        gUi.resetAsk = popup(d);
    }
    enable(capturing);
    if (gUi.resetAsk >= 0) {
        // Polled each frame: -1 means no answer yet, 0 is RESET, and any other answer just forgets
        // the question.
        int a = result(gUi.resetAsk);
        if (a == 0) send(OV_CMD_BIND_RESET, 0, nullptr);
        if (a != -1) gUi.resetAsk = -1;
    }
    ImGui::EndChild();
    // 7. The footer.
    ImDrawList *dl = ImGui::GetWindowDrawList();
    // Below the child, in the strip that childH left free, so the hints stay put while the rows
    // scroll.
    ImVec2 f(min.x, min.y + childH + S(12));
    if (capturing) {
        dl->AddText(ui(), S(18), f, STAMP,
                    pad ? "PRESS THE BUTTON TO USE.   HOLD IT: CLEAR.   ESC: CANCEL"
                        : "PRESS THE KEY OR MOUSE BUTTON TO USE.   ESC: CANCEL");
    } else if (padFamily() == PadFamily::Keyboard) {
        dl->AddText(ui(), S(18), f, INK_DIM, "ENTER OR CLICK: REBIND   DELETE: CLEAR");
    } else {
        float w = prompt(dl, f, OvKey_GamepadFaceDown, "REBIND", S(24), 0, 0, 0);
        prompt(dl, ImVec2(f.x + w + S(22), f.y), OvKey_GamepadFaceLeft, "CLEAR", S(24), 0, 0, 0);
    }
}
