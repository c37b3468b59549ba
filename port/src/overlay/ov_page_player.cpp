// The PLAYER tab: the identity card with the chosen character's portrait,
// the agent name, the aim and sight quick rows and the seat's profile (seat,
// load, save, clear, delete behind a question); and the character picker
// that replaces the tab while the player chooses: portraits first, then the
// characters without one as text tiles.
#include "overlay/ov_dossier.h"
#include "overlay/ov_imgui.h"
#include "overlay/ov_kit.h"
#include "overlay/ov_osk.h"
#include "overlay/ov_theme.h"

#include <stdio.h>
#include <string.h>

using namespace ov;

namespace {

// The photo slot of a character without a portrait.
constexpr int kNoPortrait = 14;
// Seats count from 0 in the model and in commands and from 1 on screen: seat 2 reads PLAYER 3.
constexpr int kSeats = 4;

ImFont *ui() { return fontUi ? fontUi : ImGui::GetFont(); }
ImFont *type() { return fontType ? fontType : ImGui::GetFont(); }


// The rows rebuilt every frame and the popup's message.
PortMpOvRow sSeatRow, sProfRow;
// Static, so the text that PopupDesc points to outlives the call that asks the question. snprintf
// cuts a longer message to fit.
char sDelText[96];

// The model's entry of the player's character, or null.
int charIndex(int c) {
    // Gives the index into gModel.chars, or -1 when no entry matches, so callers must test it
    // before indexing.
    for (int i = 0; i < ovCount(gModel.charCount, OV_MODEL_CHARS); i++)
        if (gModel.chars[i].c == c) return i;
    return -1;
}

// A terminated copy of a fixed-size model text.
template <size_t N> void copyText(char (&dst)[N], const char *src, size_t cap) {
    // The precision stops the read after cap bytes, so a source without a terminator is fine, and
    // snprintf cuts to N and terminates. Buffers one byte longer than the field keep a full one
    // whole.
    snprintf(dst, N, "%.*s", (int)cap, src);
}

void identityCard(ImVec2 min) {
    ImGui::SetCursorScreenPos(min);
    ImGui::BeginGroup();
    const float W = S(270), H = 1.2f * S(270);
    ImVec2 p = ImGui::GetCursorScreenPos();
    // The invisible button reserves the space and takes mouse and pad input. The photo is then
    // painted over the same rectangle.
    bool pressed = ImGui::InvisibleButton("photo", ImVec2(W, H));
    bool hot = ImGui::IsItemHovered() || ImGui::IsItemFocused();
    int at = charIndex(gModel.playerChar);
    ImDrawList *dl = ImGui::GetWindowDrawList();
    // A character missing from the model shows photo slot 0, the same fallback as the name
    // "Default" below.
    photo(dl, p, ImVec2(W, H), at >= 0 ? gModel.chars[at].photo : 0, hot);
    if (hot) {
        ImVec2 ts = ui()->CalcTextSizeA(S(30), FLT_MAX, 0, "CHANGE AGENT");
        stampText(dl, ui(), S(30), ImVec2(p.x + W / 2, p.y + H - S(24) - ts.y / 2), alpha(STAMP, 0.85f), -0.06f,
                  "CHANGE AGENT");
    }
    // Both flags go up together: picking opens the picker on the next draw, and pickerFocus makes
    // it move to the current character once.
    if (pressed) gUi.picking = gUi.pickerFocus = true;
    ImGui::Dummy(ImVec2(0, S(10)));
    char name[sizeof gModel.chars[0].name + 1];
    if (at >= 0)
        copyText(name, gModel.chars[at].name, sizeof gModel.chars[at].name);
    else
        copyText(name, "Default", 7);
    ovAdPushFont(ui(), S(26));
    ImGui::TextUnformatted(name);
    ovAdPopFont();
    label(gModel.playerChar < 0 ? "THE SLOT'S OWN AGENT" : "CHOSEN AGENT");
    ImGui::EndGroup();
}

void seatRow(float width) {
    PortMpOvRow &row = sSeatRow;
    // The row is static and still holds last frame's values, so it is cleared before it is filled.
    memset(&row, 0, sizeof row);
    snprintf(row.key, sizeof row.key, "prof_seat");
    snprintf(row.label, sizeof row.label, "PLAYER");
    row.count = kSeats;
    for (int i = 0; i < kSeats; i++) {
        row.values[i] = i;
        snprintf(row.choice[i], sizeof row.choice[i], "PLAYER %d", i + 1);
    }
    // A seat outside 0 to 3 becomes -1, meaning no current choice, and the value text then stays
    // empty.
    row.cur = gModel.profSeat >= 0 && gModel.profSeat < kSeats ? gModel.profSeat : -1;
    if (row.cur >= 0) snprintf(row.value, sizeof row.value, "%s", row.choice[row.cur]);
    int to = rowChange(row, choiceRow(row, true, width, false));
    // Sends the new seat and leaves gModel.profSeat alone, so the row shows the change once the
    // model carries it.
    if (to >= 0 && to < kSeats && to != gModel.profSeat) send(OV_CMD_PROF_SEAT, to, nullptr);
}

// Builds a choice row with NONE at 0 and the profiles after it. profAt maps a choice back to its
// place in gModel.profiles: choice 2 is normally profile 1. Picking NONE clears the profile, any
// other choice loads it by name.
void profileRow(float width) {
    PortMpOvRow &row = sProfRow;
    memset(&row, 0, sizeof row);
    snprintf(row.key, sizeof row.key, "prof_name");
    snprintf(row.label, sizeof row.label, "PROFILE");
    char active[sizeof gModel.profActive + 1];
    copyText(active, gModel.profActive, sizeof gModel.profActive);
    snprintf(row.choice[0], sizeof row.choice[0], "NONE");
    gUi.profAt[0] = -1;
    row.count = 1;
    // Stops at the model's profiles or at MPOV_CHOICES, whichever comes first, as NONE already
    // takes one of the row's places.
    for (int i = 0; i < ovCount(gModel.profCount, OV_MODEL_PROFILES) && row.count < MPOV_CHOICES; i++) {
        const auto &p = gModel.profiles[i];
        char name[sizeof p.name + 1];
        copyText(name, p.name, sizeof p.name);
        // Marks a profile held by another seat with that seat's number: seat 1 adds "(P2)". A
        // negative seat or the player's own gets no mark.
        if (p.seat >= 0 && p.seat != gModel.profSeat)
            snprintf(row.choice[row.count], sizeof row.choice[0], "%s (P%d)", name, p.seat + 1);
        else
            snprintf(row.choice[row.count], sizeof row.choice[0], "%s", name);
        row.values[row.count] = row.count;
        gUi.profAt[row.count] = i;
        // The active profile is found by its plain name, without the seat mark. If none matches,
        // cur stays at the 0 left by the memset, which is NONE.
        if (active[0] && strcmp(name, active) == 0) row.cur = row.count;
        row.count++;
    }
    snprintf(row.value, sizeof row.value, "%s", row.choice[row.cur]);
    int to = rowChange(row, choiceRow(row, true, width, false));
    // Leaves when there is no change, when the index is outside the row, or when the current entry
    // was picked again. This guards the profAt lookup below.
    if (to < 0 || to >= row.count || to == row.cur) return;
    if (to == 0) {
        send(OV_CMD_PROF_CLEAR, 0, nullptr);
    } else {
        char name[sizeof gModel.profiles[0].name + 1];
        // Loads by the model's name and not by the row's text, which may carry a seat mark.
        copyText(name, gModel.profiles[gUi.profAt[to]].name, sizeof gModel.profiles[0].name);
        send(OV_CMD_PROF_LOAD, 0, name);
    }
}

void profileSection(float width) {
    section("PROFILE");
    label("KEEPS THE NAME SHOWN IN A MATCH, THE CONTROLS AND THE AGENT");
    if (!gModel.profSeatFixed) seatRow(width);
    profileRow(width);
    ImGui::Dummy(ImVec2(0, S(6)));
    char active[sizeof gModel.profActive + 1];
    copyText(active, gModel.profActive, sizeof gModel.profActive);
    saveField("##profname", active[0] ? active : "NEW PROFILE", gUi.profName, sizeof gUi.profName, width - S(140),
              "PROFILE NAME", OSK_NAME, OV_CMD_PROF_SAVE);
    if (active[0]) {
        char del[48];
        snprintf(del, sizeof del, "DELETE \"%s\"", active);
        // A question that is still open blocks a second one, so the kept name and sDelText don't
        // change under it.
        if (plainButton(del, false) && gUi.profDelAsk < 0) {
            copyText(gUi.profDelName, active, sizeof gUi.profDelName - 1);
            snprintf(sDelText, sizeof sDelText,
                     "%s and its match stats are deleted. The settings in use stay as they are.", active);
            PopupDesc d;
            d.title = "DELETE THE PROFILE?";
            d.text = sDelText;
            d.buttons[0] = PopupButton{"DELETE", true};
            d.buttons[1] = PopupButton{"KEEP", false};
            d.buttonCount = 2;
            // An index into buttons, so cancelling counts as KEEP.
            d.cancelButton = 1;
            d.anchor = ImVec2(0.5f, 0.5f);
            gUi.profDelAsk = popup(d);
        }
    }
    // The answer counts even when the profile is no longer active: the name
    // asked about was kept.
    if (gUi.profDelAsk >= 0) {
        // -1 means no answer yet and keeps the question open. 0 is the DELETE button and sends the
        // command; any other answer ends the question without deleting.
        int a = result(gUi.profDelAsk);
        if (a == 0) send(OV_CMD_PROF_DELETE, 0, gUi.profDelName);
        if (a != -1) gUi.profDelAsk = -1;
    }
}

// A portrait name wider than the tile goes on two lines: before the first
// "(" (not at the start), else before the last blank; each line without its
// leading blanks.
void tileName(ImDrawList *dl, const char *name, ImVec2 at, float tileW, float size, ImU32 col) {
    const char *end = name + strlen(name);
    const char *cut = nullptr;
    // An overhang of up to S(10) is tolerated before the name is split. A wide name with neither a
    // usable "(" nor a blank leaves cut null and stays on one line.
    if (type()->CalcTextSizeA(size, FLT_MAX, 0, name, end).x > tileW + S(10)) {
        const char *paren = strchr(name, '(');
        if (paren && paren != name)
            cut = paren;
        else
            cut = strrchr(name, ' ');
    }
    // "Ann (Blue Coat)" becomes "Ann " and "(Blue Coat)". Without a cut the second pair is not
    // read, because the loop below runs once.
    const char *lines[2][2] = {{name, cut ? cut : end}, {cut, end}};
    for (int l = 0; l < (cut ? 2 : 1); l++) {
        const char *a = lines[l][0], *b = lines[l][1];
        while (a < b && *a == ' ') a++;
        ImVec2 ts = type()->CalcTextSizeA(size, FLT_MAX, 0, a, b);
        // Each line is centred on the tile by its own width, and the second sits 1.1 text heights
        // lower.
        dl->AddText(type(), size, ImVec2(at.x + (tileW - ts.x) / 2, at.y + l * 1.1f * size), col, a, b);
    }
}


// The focus request of an opening picker, answered by the current
// character's tile.
void focusIfCurrent(int c) {
    // The request is dropped once a tile has answered it, so the picker scrolls to the current
    // character once and not on each frame. If no tile matches, it stays pending.
    if (!gUi.pickerFocus || c != gModel.playerChar) return;
    takeFocus();
    ImGui::SetScrollHereY(0.4f);
    gUi.pickerFocus = false;
}

void pickerPage(ImVec2 min, ImVec2 max) {
    // 1. Heading and the child.
    ImGui::SetCursorScreenPos(min);
    heading("SELECT AN AGENT");
    float top = ImGui::GetCursorScreenPos().y, w = max.x - min.x, h = max.y - top;
    // ImGui reads a child size of 0 or less as space to fill, so the size is held at 1 or more.
    ImGui::BeginChild("picker", ImVec2(w > 1 ? w : 1, h > 1 ? h : 1), false, ImGuiWindowFlags_NavFlattened);
    ImDrawList *dl = ImGui::GetWindowDrawList();
    const float free = w - S(16);
    const int n = ovCount(gModel.charCount, OV_MODEL_CHARS);
    ImVec2 origin = ImGui::GetCursorScreenPos();
    // A press is just noted here and applied after EndChild, so the grid is drawn to the end with
    // one consistent current character.
    bool chosen = false;
    int pick = 0;
    // 2-3. Portraits.
    const float tile = S(132), photoH = 1.2f * S(132), tileH = photoH + S(46);
    TileGrid g = tileGrid(free, tile, S(20));
    // bottom follows the lower edge of the last tile. Starting at the origin, it lets the text
    // tiles begin at the top when there are no portraits.
    float y = origin.y + S(4), bottom = origin.y;
    // k counts the tiles drawn and not the model entries, so skipped characters leave no holes.
    // With 4 columns, k = 4 starts the second row.
    int k = 0, rest = 0;
    for (int i = 0; i < n; i++) {
        const auto &ch = gModel.chars[i];
        if (ch.photo == kNoPortrait) {
            rest++;
            continue;
        }
        if (k > 0 && k % g.cols == 0) y += tileH + S(10);
        ImVec2 at(origin.x + (k % g.cols) * g.pitch, y);
        k++;
        // The tiles in this grid share one label, so the model index keeps their ids apart.
        ImGui::PushID(i);
        ImGui::SetCursorScreenPos(at);
        if (ImGui::InvisibleButton("c", ImVec2(tile, tileH))) {
            pick = ch.c;
            chosen = true;
        }
        focusIfCurrent(ch.c);
        bool hot = ImGui::IsItemHovered() || ImGui::IsItemFocused();
        photo(dl, at, ImVec2(tile, photoH), ch.photo, hot || ch.c == gModel.playerChar);
        char name[sizeof ch.name + 1];
        copyText(name, ch.name, sizeof ch.name);
        tileName(dl, name, ImVec2(at.x, at.y + photoH + S(8)), tile, S(16), hot ? STAMP : INK);
        ImGui::PopID();
        bottom = y + tileH;
    }
    // 4. The rest of the cast as text tiles.
    if (rest > 0) {
        ImGui::SetCursorScreenPos(ImVec2(origin.x, bottom + S(18)));
        section("THE REST OF THE CAST");
        const float tw = S(214), th = S(44);
        // The grid is worked out again for the wider text tiles, and k restarts at 0 with it.
        g = tileGrid(free, tw, S(14));
        ImVec2 o = ImGui::GetCursorScreenPos();
        y = o.y + S(6);
        k = 0;
        for (int i = 0; i < n; i++) {
            const auto &ch = gModel.chars[i];
            if (ch.photo != kNoPortrait) continue;
            if (k > 0 && k % g.cols == 0) y += th + S(4);
            ImVec2 at(o.x + (k % g.cols) * g.pitch, y), end(at.x + tw, at.y + th);
            k++;
            ImGui::PushID(i);
            ImGui::SetCursorScreenPos(at);
            if (ImGui::InvisibleButton("r", ImVec2(tw, th))) {
                pick = ch.c;
                chosen = true;
            }
            focusIfCurrent(ch.c);
            bool hot = ImGui::IsItemHovered() || ImGui::IsItemFocused();
            if (ch.c == gModel.playerChar) {
                dl->AddRectFilled(at, end, IM_COL32(244, 242, 234, 255));
                dl->AddRect(at, end, STAMP, 0, 0, S(2));
            } else {
                dl->AddRectFilled(at, end, IM_COL32(244, 242, 234, 140));
                if (hot)
                    dl->AddRect(at, end, STAMP, 0, 0, S(2));
                else
                    dl->AddRect(at, end, alpha(INK, 0.25f), 0, 0, S(1));
            }
            char name[sizeof ch.name + 1];
            copyText(name, ch.name, sizeof ch.name);
            ImVec2 ts = type()->CalcTextSizeA(S(17), FLT_MAX, 0, name);
            // Long names are cut at the tile's edge here and not split over two lines as under the
            // portraits.
            ImVec4 clip(at.x, at.y, end.x, end.y);
            dl->AddText(type(), S(17), ImVec2(at.x + S(12), at.y + (th - ts.y) / 2), hot ? STAMP : INK, name, nullptr,
                        0, &clip);
            ImGui::PopID();
            bottom = y + th;
        }
    }
    // 5. Space at the end; the choice shows at once.
    ImGui::SetCursorScreenPos(ImVec2(origin.x, bottom));
    ImGui::Dummy(ImVec2(0, S(20)));
    ImGui::EndChild();
    if (chosen) {
        send(OV_CMD_CHAR, pick, nullptr);
        // Written at once, so the card shows the new character on the next draw without waiting
        // for the model to be refreshed after the command.
        gModel.playerChar = pick;
        gUi.picking = false;
    }
}

}  // namespace

// Draws either the picker or the tab, never both. A click that sets picking takes effect on the
// next draw, since the choice is made at the top.
void playerPage(const OvSnapshot &s, ImVec2 min, ImVec2 max) {
    if (gUi.picking) {
        pickerPage(min, max);
        return;
    }
    // 1. The identity card.
    identityCard(min);
    // 2. Identity, aim and sight, profile.
    float x = min.x + S(270) + S(60), w = max.x - x, h = max.y - min.y;
    ImGui::SetCursorScreenPos(ImVec2(x, min.y));
    ImGui::BeginChild("player", ImVec2(w > 1 ? w : 1, h > 1 ? h : 1), false, ImGuiWindowFlags_NavFlattened);
    const float width = ImGui::GetContentRegionAvail().x;
    section("IDENTITY");
    label("AGENT NAME  -  SHOWN TO THE OTHER AGENTS");
    nameField(s, width * 0.6f);
    ImGui::Dummy(ImVec2(0, S(6)));
    if (plainButton("CHOOSE AN AGENT...", false)) gUi.picking = gUi.pickerFocus = true;
    section("AIM AND SIGHT");
    for (int i = 0; i < ovCount(gModel.quickCount, OV_MODEL_QUICK); i++) {
        const PortMpOvRow &row = gModel.quick[i];
        // The quick rows come ready from the model, so the result of choiceRow goes straight to
        // sendOptionRow, unlike the seat and profile rows, which are built here.
        sendOptionRow(row, choiceRow(row, true, width - S(14), false));
    }
    profileSection(width);
    ImGui::EndChild();
}
