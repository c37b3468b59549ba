// The SETTINGS tab: nine categories down the left, the chosen one's option
// rows (or the buttons page, or the credits) on the right, QUIT GAME and the
// abort button behind their questions, and the keep-resolution question.
#include "overlay/ov_dossier.h"
#include "overlay/ov_imgui.h"
#include "overlay/ov_glyphs.h"
#include "overlay/ov_kit.h"
#include "overlay/ov_theme.h"
#include "port_update.h"

#include <imgui_internal.h>
#include <string.h>

using namespace ov;

namespace {

// Redraws the settings tab from the model every frame. The category lives in gUi.setCat, and P
// remembers open questions, the focus countdown and the last focused row. settingsTab settles the
// category first, then draws the list, the abort and quit buttons and the resolution question, and
// only then the right side, so those parts stay up even on pages that return early. Questions are
// asynchronous: centredPopup hands back a number, and later frames poll result() with it until the
// answer is something other than -1. Accepted answers leave through send().
const char *catLabel(int c) {
    if (c == kButtonsCat) return "BUTTONS";
    if (c == kCreditsCat) return "CREDITS";
    return ovSetCategory[c];
}

struct SettingsState {
    // -1 matches no category, so the first rows drawn count as a change of category.
    int shownCat = -1;
    int shownVersion = 0;
    // An index into gModel.set and gModel.help; it keeps its value after the row loses focus or
    // its category is left.
    int helpRow = -1;
    // The number of the open resolution question, or -1 when none is open.
    int ask = -1;
    int abortAsk = -1;
    int focusFrames = 0;  // frames the first row still asks for the focus
};
SettingsState P;

ImFont *ui() { return fontUi ? fontUi : ImGui::GetFont(); }
ImFont *type() { return fontType ? fontType : ImGui::GetFont(); }

// The accepting button has index 0 and the refusing one index 1, which is also the cancel button.
// Callers rely on this order when they read 0 as yes.
int centredPopup(const char *title, const char *text, const char *primary, const char *other) {
    PopupDesc d;
    d.title = title;
    d.text = text;
    d.buttons[0] = PopupButton{primary, true};
    d.buttons[1] = PopupButton{other, false};
    d.buttonCount = 2;
    d.cancelButton = 1;
    d.anchor = ImVec2(0.5f, 0.5f);
    return popup(d);
}

void categoryList(ImVec2 min) {
    ImDrawList *dl = ImGui::GetWindowDrawList();
    const float W = S(230), H = S(46);
    prompt(dl, min, OvKey_GamepadL2, nullptr, S(24), 0, 0, 0);
    prompt(dl, ImVec2(min.x + W - S(60), min.y), OvKey_GamepadR2, nullptr, S(24), 0, 0, 0);
    float y = min.y + S(24) + S(12);
    for (int c = 0; c < kSetCats; c++) {
        // Each row's button has the same label, so the pushed number is what keeps their ids
        // apart.
        ImGui::PushID(c);
        ImVec2 a(min.x, y + c * H), b(min.x + W, y + c * H + H);
        ImGui::SetCursorScreenPos(a);
        // The click is stored before sel is worked out, so the clicked row lights up at once.
        // settingsTab reads setCat after this list, so the right side follows in the same frame.
        if (ImGui::InvisibleButton("cat", ImVec2(W, H))) gUi.setCat = c;
        bool hovered = ImGui::IsItemHovered();
        bool sel = gUi.setCat == c;
        if (sel) {
            dl->AddRectFilled(a, b, alpha(INK, 0.08f));
            dl->AddRectFilled(a, ImVec2(a.x + S(5), b.y), STAMP);
        }
        dl->AddText(ui(), S(23), ImVec2(a.x + S(18), a.y + S(11)), sel || hovered ? INK : INK_DIM, catLabel(c));
        ImGui::PopID();
    }
}

// The answer is polled outside the canAbort test, so a question still on screen is finished
// properly even if aborting stops being possible meanwhile.
void abortAndQuit(ImVec2 min, ImVec2 max) {
    if (gModel.canAbort) {
        ImGui::SetCursorScreenPos(ImVec2(min.x, max.y - S(96)));
        bool online = gModel.onlineMatch != 0;
        // The button stands left of the &&, so it is drawn even while a question is open; the
        // second test only stops another popup from being opened.
        if (plainButton(online ? "LEAVE MATCH" : "ABORT MISSION", false) && P.abortAsk < 0) {
            P.abortAsk = online ? centredPopup("LEAVE THE MATCH?",
                                               "The match ends for everyone. All agents go back to the room, "
                                               "which stays open.",
                                               "LEAVE", "CANCEL")
                                : centredPopup("ABORT MISSION?", "Back to the menus. This mission's progress is lost.",
                                               "ABORT", "CANCEL");
        }
    }
    if (P.abortAsk >= 0) {
        int a = result(P.abortAsk);
        if (a == 0) send(OV_CMD_ABORT, 0, nullptr);
        // Anything but -1 ends the question, yet only 0 sends the command.
        if (a != -1) P.abortAsk = -1;
    }
    ImGui::SetCursorScreenPos(ImVec2(min.x, max.y - S(48)));
    if (plainButton("QUIT GAME", false) && gUi.quitAsk < 0)
        gUi.quitAsk = centredPopup("QUIT KELDAROTH?", "The game closes. Your settings are already saved.", "QUIT", "STAY");
    if (gUi.quitAsk >= 0) {
        int a = result(gUi.quitAsk);
        if (a == 0) send(OV_CMD_QUIT, 0, nullptr);
        if (a != -1) gUi.quitAsk = -1;
    }
}

void keepResolution(void) {
    if (gModel.resAsk && P.ask < 0)
        P.ask = centredPopup("KEEP THIS RESOLUTION?",
                             "If the picture is wrong, wait: it goes back by itself in a few seconds.", "KEEP",
                             "GO BACK");
    if (P.ask < 0) return;
    int a = result(P.ask);
    // -2 stands for neither button and counts as a refusal, like GO BACK. resAsk is cleared here
    // as well, because a flag still set on the next frame would open the question again.
    if (a == 0 || a == 1 || a == -2) {
        send(OV_CMD_RES_KEEP, a == 0 ? 1 : 0, nullptr);
        gModel.resAsk = 0;
        P.ask = -1;
    } else if (a == -1 && !gModel.resAsk) {
        // The game kept or reverted the mode by itself: no stale question.
        dismiss(P.ask);
        // The result of the dismissed question is read once and thrown away: nobody answered it,
        // so no command is sent.
        result(P.ask);
        P.ask = -1;
    }
}

void optionRows(int cat, float width) {
    // The pad focus is requested when the category changes or when the first non-zero model
    // version arrives. The comparison has to come before the two assignments below, which
    // overwrite the old values.
    bool wantFocus = (cat != P.shownCat || (P.shownVersion == 0 && gModel.version != 0)) &&
                     padFamily() != PadFamily::Keyboard;
    P.shownCat = cat;
    P.shownVersion = gModel.version;
    // Asked on two frames: a window that just opened moves the focus to its
    // first item at the end of its first frame.
    if (wantFocus) P.focusFrames = 2;
    bool first = true;
    for (int i = 0; i < gModel.setCount && i < OV_MODEL_SET; i++) {
        const PortMpOvRow &row = gModel.set[i];
        if (row.section != cat) continue;
        // The countdown runs only when the category has a row to draw, so an empty category leaves
        // the request standing.
        if (first && P.focusFrames > 0) {
            gUi.focusRow = true;
            P.focusFrames--;
        }
        first = false;
        RowResult r = choiceRow(row, true, width - S(14), false);
        if (r.focused) P.helpRow = i;
        sendOptionRow(row, r);
    }
}

}  // namespace

void settingsTab(const OvSnapshot &, ImVec2 min, ImVec2 max) {
    // 1. A binding capture keeps the buttons page up.
    if (gModel.bindCount > 0 && gModel.bindCapRow >= 0) gUi.setCat = kButtonsCat;
    // 2. Category keys.
    if (!ImGui::IsAnyItemActive() && !capturing() && !ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId)) {
        // Adding kSetCats before the subtraction keeps the left side of % from going negative:
        // with nine categories, 0 becomes (0 + 9 - 1) % 9 = 8.
        if (ovAdKeyPressed(OvKey_GamepadL2, false) || ovAdKeyPressed(OvKey_Z, false))
            gUi.setCat = (gUi.setCat + kSetCats - 1) % kSetCats;
        else if (ovAdKeyPressed(OvKey_GamepadR2, false) || ovAdKeyPressed(OvKey_C, false))
            gUi.setCat = (gUi.setCat + 1) % kSetCats;
    }
    // Must come before catLabel and the row filter use the value, since catLabel indexes an array
    // with it.
    if (gUi.setCat < 0 || gUi.setCat >= kSetCats) gUi.setCat = 0;
    // 3-6. The list, the abort and quit buttons, the resolution question.
    categoryList(min);
    abortAndQuit(min, max);
    keepResolution();
    // 7. The right side.
    const int cat = gUi.setCat;
    ImVec2 rmin(min.x + S(230) + S(40), min.y);
    ImDrawList *dl = ImGui::GetWindowDrawList();
    dl->AddLine(ImVec2(rmin.x - S(20), min.y), ImVec2(rmin.x - S(20), max.y), alpha(INK, 50 / 255.0f), S(2));
    ImGui::SetCursorScreenPos(rmin);
    if (cat == kButtonsCat) {
        // Recorded although no rows are drawn, so that going back to a category with rows counts
        // as a change and asks for the focus again.
        P.shownCat = cat;
        buttonsPage(rmin, max);
        return;
    }
    if (cat == kCreditsCat) {
        P.shownCat = cat;
        creditsPage(rmin, max);
        return;
    }
    // 8-10. The rows in a child, the updates blocks around them.
    float width = max.x - rmin.x;
    float childH = max.y - rmin.y - S(80);
    PortUpdateInfo info;
    memset(&info, 0, sizeof info);
    if (cat == kUpdatesCat) ovUpdateOps()->get(&info);
    // Dear ImGui reads a zero or negative child height as relative to the space left, so a very
    // low window is held at 1 pixel.
    ImGui::BeginChild("settings", ImVec2(width, childH > 1 ? childH : 1), false, ImGuiWindowFlags_NavFlattened);
    section(catLabel(cat));
    if (cat == kUpdatesCat) updatesHeader(info);
    optionRows(cat, width);
    if (cat == kUpdatesCat) updatesBody(info);
    ImGui::EndChild();
    if (cat == kUpdatesCat) updatesModal(info);
    // 11. Help of the focused row.
    if (P.helpRow >= 0 && P.helpRow < gModel.setCount && gModel.set[P.helpRow].section == cat &&
        gModel.help[P.helpRow][0]) {
        // The row index outlives category changes and shorter models, which is why its range and
        // section are tested before its help text is drawn.
        ImVec2 hp(rmin.x, rmin.y + childH + S(10));
        dl->AddText(type(), S(18), hp, INK_DIM, gModel.help[P.helpRow], nullptr, width);
    }
}

// Clears P only; gUi, with the category and the quit question, is untouched.
void ovSettingsTestReset(void) { P = SettingsState{}; }
