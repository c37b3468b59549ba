// The match sheet inside the ONLINE lobby: the match rows by section (the
// arena row opens the arena picker, the weapons row offers the custom set),
// the arena picker with its photos, the custom weapon set's eight slots with
// the saved sets, and the saved matches. Every change is a request to the
// data model; the next model copy shows what it made of it.
#include "overlay/ov_dossier.h"
#include "overlay/ov_imgui.h"
#include "overlay/ov_kit.h"
#include "overlay/ov_osk.h"
#include "overlay/ov_theme.h"

#include <limits.h>
#include <stdio.h>
#include <string.h>

using namespace ov;

namespace {

// The weapon-set value that stands for the custom set in the weapons row.
constexpr int kCustomWset = 14;
constexpr int kSlots = 8;
const char *const kSectionTitles[4] = {"THE MATCH", "THE AGENTS", "RULES OF ENGAGEMENT", "VEXA BRANCH SPECIALS"};

ImFont *ui() { return fontUi ? fontUi : ImGui::GetFont(); }
ImFont *type() { return fontType ? fontType : ImGui::GetFont(); }

int choices(const PortMpOvRow &row) { return ovCount(row.count, MPOV_CHOICES); }

// The end of a fixed-size text that may lack its terminator.
const char *textEnd(const char *s, size_t cap) {
    const void *z = memchr(s, 0, cap);
    return z ? (const char *)z : s + cap;
}

bool sameText(const char *a, const char *b, size_t cap) { return strncmp(a, b, cap) == 0; }

void weaponsRow(const PortMpOvRow &row, float width) {
    static PortMpOvRow copy;
    copy = row;
    const int n = choices(copy);
    copy.count = n;
    int custom = -1;
    for (int i = 0; i < n; i++)
        if (copy.values[i] == kCustomWset) custom = i;
    if (custom < 0 && n < MPOV_CHOICES) {
        custom = n;
        copy.values[n] = kCustomWset;
        copy.count = n + 1;
    }
    if (custom >= 0) snprintf(copy.choice[custom], sizeof copy.choice[custom], "Custom...");
    int to = rowChange(copy, choiceRow(copy, gModel.gameEditable != 0, width, false));
    if (to < 0 || to >= copy.count) return;
    if (to == custom) {
        send(OV_CMD_WSET_EDIT, 1, nullptr);
        gUi.wsetEdit = true;
    } else {
        send(OV_CMD_GAMESET, copy.values[to], "weapons");
    }
}

const PortMpOvRow *levelRow(void) {
    for (int i = 0; i < ovCount(gModel.gameCount, OV_MODEL_GAME); i++)
        if (sameText(gModel.game[i].key, "level", sizeof gModel.game[i].key)) return &gModel.game[i];
    return nullptr;
}

// Tiles of equal width in as many columns as fit `free`, the spare width
// spread between them.

void backToTheMatch(bool *flag) {
    if (plainButton("< BACK TO THE MATCH", false)) *flag = false;
}

// A saved weapon set or match per line: name, "(LOADED)", then LOAD
// (disabled unless the sheet is editable) and DELETE from `fromRight`
// before the child's right edge.
void savedList(const char *names, size_t stride, int count, const char *current, float fromRight, int loadCmd,
               int deleteCmd) {
    if (count == 0) {
        label("None yet.");
        return;
    }
    for (int i = 0; i < count; i++) {
        const char *name = names + (size_t)i * stride;
        char text[48];
        snprintf(text, sizeof text, "%.*s", (int)(textEnd(name, stride) - name), name);
        ImGui::PushID(i);
        ovAdPushFont(type(), S(20));
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(text);
        ovAdPopFont();
        if (sameText(text, current, stride)) {
            ImGui::SameLine();
            label("(LOADED)");
        }
        ImGui::SameLine(ImGui::GetWindowWidth() - fromRight);
        if (plainButton("LOAD", !gModel.gameEditable)) send(loadCmd, 0, text);
        ImGui::SameLine();
        if (plainButton("DELETE", false)) send(deleteCmd, 0, text);
        ImGui::PopID();
    }
}

// One of the custom set's eight slots, a choice row over the weapon
// catalogue. Without a catalogue there is nothing to step through: the
// slot shows its value and takes no steps.
void weaponSlot(int slot, float width) {
    ImGui::PushID(slot);
    ImDrawList *dl = ImGui::GetWindowDrawList();
    const int n = ovCount(gModel.weaponCount, OV_MODEL_WEAPONS);
    const int item = gModel.wsetItems[slot];
    int index = -1;
    for (int i = 0; i < n; i++)
        if (gModel.weapons[i].item == item) index = i;
    const bool editable = gModel.gameEditable != 0;
    const bool live = editable && n > 0;
    const float H = S(38);
    ImVec2 p = ImGui::GetCursorScreenPos(), end(p.x + width, p.y + H);
    bool clicked = ImGui::InvisibleButton("slot", ImVec2(width > 1 ? width : 1, H));
    bool hasFocus = ImGui::IsItemFocused();
    if (live && hasFocus) ovAdOwnLeftRight();
    bool lit = ImGui::IsItemHovered() || hasFocus;
    if (lit) {
        dl->AddRectFilled(p, end, alpha(STAMP, 0.08f));
        dl->AddRectFilled(p, ImVec2(p.x + S(4), end.y), STAMP);
    }
    char text[40];
    snprintf(text, sizeof text, "SLOT %d%s", slot + 1,
             slot == 0 ? "  (WEAKEST)" : slot == kSlots - 1 ? "  (STRONGEST)" : "");
    ImVec2 ls = ui()->CalcTextSizeA(S(21), FLT_MAX, 0, text);
    dl->AddText(ui(), S(21), ImVec2(p.x + S(14), p.y + (H - ls.y) / 2), editable ? INK : INK_DIM, text);
    const char *name = "-", *nameEnd = nullptr;
    if (index >= 0) {
        name = gModel.weapons[index].name;
        nameEnd = textEnd(name, sizeof gModel.weapons[index].name);
    }
    ImVec2 vs = type()->CalcTextSizeA(S(20), FLT_MAX, 0, name, nameEnd);
    float vx = end.x - S(32) - vs.x, vy = p.y + (H - vs.y) / 2;
    dl->AddText(type(), S(20), ImVec2(vx, vy), INK, name, nameEnd);
    int step = 0, chosen = -1;
    if (live) {
        ImU32 tri = lit ? STAMP : alpha(INK, 0.5f);
        float cy = p.y + H / 2, hh = S(6), lx = vx - S(10), rx = end.x - S(14);
        dl->AddTriangleFilled(ImVec2(lx - hh, cy), ImVec2(lx, cy - hh), ImVec2(lx, cy + hh), tri);
        dl->AddTriangleFilled(ImVec2(rx + hh, cy), ImVec2(rx, cy - hh), ImVec2(rx, cy + hh), tri);
        if (clicked) {
            bool byMouse = ImGui::IsMouseReleased(ImGuiMouseButton_Left);
            float mx = ImGui::GetIO().MousePos.x;
            if (!byMouse || mx >= end.x - S(30))
                step = 1;
            else if (mx >= lx - hh - S(6) && mx < vx)
                step = -1;
            else
                ImGui::OpenPopup("weapons");
        }
        if (hasFocus && !ImGui::IsAnyItemActive()) {
            if (ovAdKeyPressed(OvKey_LeftArrow, true) || ovAdKeyPressed(OvKey_GamepadDpadLeft, true))
                step = -1;
            else if (ovAdKeyPressed(OvKey_RightArrow, true) || ovAdKeyPressed(OvKey_GamepadDpadRight, true))
                step = 1;
        }
        // A slot without a known weapon steps as if it held entry 0.
        if (step) chosen = ((index < 0 ? n : n + index) + step) % n;
    }
    // The catalogue list, drawn whenever open so that it can also close.
    ImGui::SetNextWindowPos(ImVec2(end.x - S(320), end.y), ImGuiCond_Appearing);
    ImGui::SetNextWindowSizeConstraints(ImVec2(S(320), 0), ImVec2(S(420), S(480)));
    if (ImGui::BeginPopup("weapons")) {
        bool appearing = ImGui::IsWindowAppearing();
        ovAdPushFont(type(), S(20));
        for (int i = 0; i < n; i++) {
            char w[sizeof gModel.weapons[i].name + 1];
            snprintf(w, sizeof w, "%.*s", (int)sizeof gModel.weapons[i].name, gModel.weapons[i].name);
            ImGui::PushID(i);
            if (ImGui::Selectable(w, i == index)) chosen = i;
            if (appearing && i == index) ImGui::SetScrollHereY(0.5f);
            ImGui::PopID();
        }
        ovAdPopFont();
        ImGui::EndPopup();
    }
    if (live && chosen >= 0 && chosen < n) {
        const int to = gModel.weapons[chosen].item;
        send(OV_CMD_WSET_SLOT, slot * 1000 + to, nullptr);
        gModel.wsetItems[slot] = to;  // shown at once, until the next model copy
    }
    dl->AddLine(ImVec2(p.x, end.y), end, alpha(INK, 0.1f), S(1));
    ImGui::PopID();
}

}  // namespace

void gameRows(int fromSection, int toSection, float width) {
    bool any = false;
    int shown = INT_MIN;
    for (int i = 0; i < ovCount(gModel.gameCount, OV_MODEL_GAME); i++) {
        const PortMpOvRow &row = gModel.game[i];
        if (row.section < fromSection || row.section > toSection) continue;
        if (!any || row.section != shown) {
            section(row.section >= 0 && row.section < 4 ? kSectionTitles[row.section] : "");
            shown = row.section;
            any = true;
        }
        if (sameText(row.key, "weapons", sizeof row.key) && row.count > 0) {
            weaponsRow(row, width);
            continue;
        }
        bool level = sameText(row.key, "level", sizeof row.key);
        RowResult r = choiceRow(row, gModel.gameEditable != 0, width, level);
        if (r.open) {
            gUi.arenaPick = gUi.arenaFocus = true;
            continue;
        }
        int to = rowChange(row, r);
        if (to >= 0 && to < choices(row)) send(OV_CMD_GAMESET, row.values[to], row.key);
    }
}

void arenaPage(ImVec2 pos, float w, float h) {
    // 1-2. The level row decides whether arenas can be picked.
    const PortMpOvRow *row = levelRow();
    const bool can = gModel.gameEditable && row && !row->locked;
    ImGui::SetCursorScreenPos(pos);
    heading("SELECT AN ARENA");
    if (!can && gModel.gameWhy[0]) label(gModel.gameWhy);
    // 3. The tiles' child.
    float top = ImGui::GetCursorScreenPos().y;
    float childH = pos.y + h - S(50) - top;
    ImGui::BeginChild("arenas", ImVec2(w, childH > 1 ? childH : 1), false, ImGuiWindowFlags_NavFlattened);
    ImDrawList *dl = ImGui::GetWindowDrawList();
    const float tileW = S(216), photoH = S(216) * 44 / 68, tileH = photoH + S(34);
    const TileGrid g = tileGrid(w - S(16), tileW, S(22));
    ImVec2 origin = ImGui::GetCursorScreenPos();
    int value = -1;
    bool chosen = false;
    const int n = row ? choices(*row) : 0;
    float y = origin.y + S(4);
    for (int i = 0; i < n; i++) {
        if (i > 0 && i % g.cols == 0) y += tileH + S(12);
        ImVec2 at(origin.x + (i % g.cols) * g.pitch, y);
        ImGui::PushID(i);
        ImGui::SetCursorScreenPos(at);
        // 4. A tile: button, focus on the current arena, photo and name.
        if (ImGui::InvisibleButton("arena", ImVec2(tileW, tileH)) && can) {
            value = row->values[i];
            chosen = true;
        }
        if (gUi.arenaFocus && i == row->cur) {
            takeFocus();
            ImGui::SetScrollHereY(0.4f);
        }
        bool hot = ImGui::IsItemHovered() || ImGui::IsItemFocused();
        int v = row->values[i];
        photo(dl, at, ImVec2(tileW, photoH), v >= 0 && v < OV_ARENAS ? v + OV_PORTRAITS : -1, hot || i == row->cur);
        const char *name = row->choice[i], *nameEnd = textEnd(name, sizeof row->choice[i]);
        ImVec2 ts = type()->CalcTextSizeA(S(17), FLT_MAX, 0, name, nameEnd);
        dl->AddText(type(), S(17), ImVec2(at.x + (tileW - ts.x) / 2, at.y + photoH + S(9)), hot ? STAMP : INK, name,
                    nameEnd);
        ImGui::PopID();
    }
    if (n > 0) ImGui::SetCursorScreenPos(ImVec2(origin.x, y + tileH));
    // 5. Focus asked once; back; the choice.
    gUi.arenaFocus = false;
    ImGui::Dummy(ImVec2(0, S(10)));
    ImGui::EndChild();
    ImGui::SetCursorScreenPos(ImVec2(pos.x, ImGui::GetCursorScreenPos().y + S(8) - ImGui::GetStyle().ItemSpacing.y));
    backToTheMatch(&gUi.arenaPick);
    if (chosen) {
        send(OV_CMD_GAMESET, value, "level");
        gUi.arenaPick = false;
    }
}

void wsetPage(ImVec2 pos, float w, float h) {
    const float half = (w - S(40)) / 2;
    // 1-5. The eight slots.
    ImGui::SetCursorScreenPos(pos);
    ImGui::BeginChild("wset", ImVec2(half > 1 ? half : 1, h > 1 ? h : 1), false, ImGuiWindowFlags_NavFlattened);
    heading("CUSTOM WEAPON SET");
    label(gModel.wsetCustom ? "IN USE FOR THE NEXT MATCH" : "NOT IN USE: PICK A SLOT TO USE IT");
    ImGui::Dummy(ImVec2(0, S(6)));
    for (int slot = 0; slot < kSlots; slot++) weaponSlot(slot, half - S(14));
    ImGui::Dummy(ImVec2(0, S(14)));
    backToTheMatch(&gUi.wsetEdit);
    ImGui::EndChild();
    // 6-7. The saved sets.
    ImGui::SetCursorScreenPos(ImVec2(pos.x + half + S(40), pos.y));
    ImGui::BeginChild("wsets", ImVec2(half > 1 ? half : 1, h > 1 ? h : 1), false);
    section("SAVED SETS");
    savedList(gModel.saved[0], sizeof gModel.saved[0], ovCount(gModel.savedCount, OV_MODEL_SAVED),
              gModel.savedCurrent, S(210), OV_CMD_WSET_LOAD, OV_CMD_WSET_DELETE);
    section("SAVE THIS SET");
    saveField("##wsname", "SNIPERS ONLY", gUi.wsetName, sizeof gUi.wsetName, half - S(140), "SET NAME", OSK_ANY,
              OV_CMD_WSET_SAVE);
    ImGui::EndChild();
}

void matchesPage(ImVec2 pos, float w, float h) {
    ImGui::SetCursorScreenPos(pos);
    ImGui::BeginChild("matches", ImVec2(w > 1 ? w : 1, h > 1 ? h : 1), false, ImGuiWindowFlags_NavFlattened);
    // 1. What loading does, or why it cannot.
    heading("SAVED MATCHES");
    label(gModel.gameEditable ? "LOAD PUTS ONE IN FORCE: SCENARIO, ARENA, LIMITS, WEAPONS, TEAMS, HEALTH, RULES"
                              : gModel.gameWhy);
    ImGui::Dummy(ImVec2(0, S(6)));
    // 2. The saved matches.
    savedList(gModel.matches[0], sizeof gModel.matches[0], ovCount(gModel.matchCount, OV_MODEL_MATCHES),
              gModel.matchCurrent, S(230), OV_CMD_MATCH_LOAD, OV_CMD_MATCH_DELETE);
    // 3-4. Saving the match in force; back.
    section("SAVE THE MATCH IN FORCE");
    saveField("##mname", "QUICK DUEL", gUi.matchName, sizeof gUi.matchName, w - S(180), "MATCH NAME", OSK_ANY,
              OV_CMD_MATCH_SAVE);
    ImGui::Dummy(ImVec2(0, S(14)));
    backToTheMatch(&gUi.matchesUp);
    ImGui::EndChild();
}
