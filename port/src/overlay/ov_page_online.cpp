// The dossier's ONLINE tab: outside a room the agent card beside the find and
// host pages (or the waiting page while a host or join runs); inside a room
// the three-column lobby (roster, match sheet, comms); and the community
// invite, shown once per installation.
//
// Room, host, member and lobby names, the status line and chat lines come
// from other machines: they are drawn only as plain text (TextUnformatted or
// a "%s" argument), never as a format and never as a widget label (a "##" in
// a name would cut it), and no more than the snapshot's 32 rooms and 12 chat
// lines are read, whatever its counts say.
#include "overlay/ov_dossier.h"
#include "overlay/ov_imgui.h"
#include "overlay/ov_kit.h"
#include "overlay/ov_osk.h"
#include "overlay/ov_theme.h"
#include "port_net.h"
#include "port_settings.h"

#include <imgui_internal.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

using namespace ov;

namespace {

// Height of the photo for each unit of its width: agentCard draws 200 wide as 240 tall.
constexpr float kPhotoTall = 1.2f;

struct OnlineState {
    // While this is true, onlinePage calls inviteModal on each draw. It goes up through the
    // first-run check or the button under the agent card, and comes down when the modal closes.
    bool inviteUp = false;
    // Keeps the first-run check to one pass for the life of P, whatever that pass decided.
    bool inviteChecked = false;
    // It starts at -1, which no real count matches, so the first draw of the comms panel already
    // scrolls to the end.
    int lastCount = -1;  // comms: the chat count seen last frame
};
OnlineState P;

// Falls back to ImGui's current font while fontUi is null, so callers can measure and draw without
// a test of their own.
ImFont *ui() { return fontUi ? fontUi : ImGui::GetFont(); }
ImFont *type() { return fontType ? fontType : ImGui::GetFont(); }

// A peer's text, never read past its field.
template <size_t N>
void peerText(const char (&text)[N]) {
    // The end pointer comes from strnlen, so a field filled to its last byte without a terminator
    // stops at N, and no terminated copy is needed just to draw it.
    ImGui::TextUnformatted(text, text + strnlen(text, N));
}
// Makes a terminated copy for calls that need a C string, such as "%s" arguments and command
// texts. A longer text is cut to cap - 1 bytes: with cap 24, a 31-byte name keeps 23. The cap must
// be at least 1, because cap - 1 is unsigned and would wrap at 0.
template <size_t N>
void peerCopy(char *out, size_t cap, const char (&text)[N]) {
    size_t n = strnlen(text, N);
    if (n > cap - 1) n = cap - 1;
    memcpy(out, text, n);
    out[n] = 0;
}

// Clamps the count to the array before it is used as a loop limit: -1 gives 0, and 40 gives
// OV_SNAP_ROOMS.
int roomsOf(const OvSnapshot &s) { return s.roomCount < 0 ? 0 : s.roomCount > OV_SNAP_ROOMS ? OV_SNAP_ROOMS : s.roomCount; }
// The same clamp for the chat lines. commsPanel loops on this value but compares the raw count to
// notice a change.
int chatsOf(const OvSnapshot &s) { return s.chatCount < 0 ? 0 : s.chatCount > OV_SNAP_CHAT ? OV_SNAP_CHAT : s.chatCount; }

void colored(ImU32 c, const char *text) {
    ImGui::PushStyleColor(ImGuiCol_Text, c);
    ImGui::TextUnformatted(text);
    ImGui::PopStyleColor();
}

// A wrap position of 0 makes ImGui wrap at the right edge of the content region, so the text
// follows the width of the window it is drawn in. The three pushes are undone in reverse order.
void typedWrap(const char *text, float size, ImU32 colour) {
    ovAdPushFont(type(), S(size));
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::PushTextWrapPos(0);
    ImGui::TextUnformatted(text);
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    ovAdPopFont();
}

// --- Agent card ------------------------------------------------------------------------------

void agentCard(const OvSnapshot &s, ImVec2 pos, float w) {
    // Slot 0 and "Default" stand when no model entry matches the player's character. The scan
    // stops at OV_MODEL_CHARS even if charCount is larger.
    int slot = 0;
    const char *who = "Default";
    for (int i = 0; i < gModel.charCount && i < OV_MODEL_CHARS; i++)
        if (gModel.chars[i].c == gModel.playerChar) {
            slot = gModel.chars[i].photo;
            who = gModel.chars[i].name;
            break;
        }
    ImGui::SetCursorScreenPos(pos);
    ImGui::BeginGroup();
    float pw = w * 0.8f, ph = pw * kPhotoTall;
    ImVec2 p(pos.x + S(6), pos.y + S(6));
    // The photo goes straight to the draw list and moves no cursor, which is why the next line
    // places the cursor below it by hand. For a card 250 wide the photo is 200 by 240.
    photo(ImGui::GetWindowDrawList(), p, ImVec2(pw, ph), slot, false);
    ImGui::SetCursorScreenPos(ImVec2(pos.x, p.y + ph + S(18)));
    ovAdPushFont(type(), S(22));
    ImGui::TextUnformatted(who);
    ovAdPopFont();
    ImGui::Dummy(ImVec2(0, S(6)));
    label("AGENT");
    nameField(s, w);
    ImGui::Dummy(ImVec2(0, S(8)));
    label("ONLINE ROOMS");
    ovAdPushFont(type(), S(20));
    if (s.oculmere)
        colored(GO, "OCULMERE LINK UP");
    else
        colored(INK_DIM, "LAN / ADDRESS ONLY");
    ovAdPopFont();
    ImGui::Dummy(ImVec2(0, S(4)));
    label("CLEARANCE");
    ovAdPushFont(type(), S(20));
    ImGui::TextUnformatted("STANDBY");
    ovAdPopFont();
    ImGui::EndGroup();
}

// --- Find, host and waiting pages ---------------------------------------------------------------

void findPage(const OvSnapshot &s, float w, float h) {
    // Asks for a new list when one was requested or more than 20 seconds have passed since the
    // last request. Nothing is sent while a search runs, but wantRefresh stays set, so a request
    // made meanwhile goes out once the search ends.
    double t = ImGui::GetTime();
    if (!s.searching && (gUi.wantRefresh || t - gUi.lastRefresh > 20.0)) {
        send(OV_CMD_LIST, 0, nullptr);
        gUi.wantRefresh = false;
        gUi.lastRefresh = t;
    }
    float x0 = ImGui::GetCursorPosX();
    heading("AVAILABLE OPERATIONS");
    // Puts the button on the heading's line, S(150) short of the right edge. x0 was read before
    // the heading moved the cursor.
    ImGui::SameLine(x0 + w - S(150));
    if (s.searching)
        plainButton("SEARCHING", true);
    else if (plainButton("REFRESH", false))
        gUi.wantRefresh = true;

    const int rooms = roomsOf(s);
    // Remembered so that the notice for an empty list can be painted inside the table area after
    // the table has ended.
    ImVec2 tableAt = ImGui::GetCursorScreenPos();
    // The S(210) held back leaves room for the heading above and the direct address line below.
    // The floor keeps the table usable in a low window.
    float th = h - S(210);
    if (th < S(80)) th = S(80);
    const ImGuiTableFlags tf = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH | ImGuiTableFlags_BordersOuterH |
                               ImGuiTableFlags_ScrollY;
    if (ImGui::BeginTable("rooms", 4, tf, ImVec2(w, th))) {
        // Freezes the header row, so the column titles stay in view while the rooms scroll.
        ImGui::TableSetupScrollFreeze(0, 1);
        ImGui::TableSetupColumn("OPERATION", ImGuiTableColumnFlags_WidthStretch, 3);
        ImGui::TableSetupColumn("AGENTS", ImGuiTableColumnFlags_WidthStretch, 1);
        ImGui::TableSetupColumn("NETWORK", ImGuiTableColumnFlags_WidthStretch, 1.2f);
        ImGui::TableSetupColumn("", ImGuiTableColumnFlags_WidthFixed, S(110));
        ovAdPushFont(ui(), S(17));
        ImGui::TableHeadersRow();
        ovAdPopFont();
        for (int i = 0; i < rooms; i++) {
            const OvRoom &r = s.rooms[i];
            // Both ways to join depend on this: a room at 3 of 4 is open, one at 4 of 4 shows FULL
            // and ignores a double click.
            const bool open = r.players < r.max;
            // One byte more than the field, so an id that fills it without a terminator is copied
            // whole and not cut.
            char id[sizeof r.id + 1];
            peerCopy(id, sizeof id, r.id);
            bool join = false;
            // The rows share the labels "##room" and "JOIN", so the index is pushed to give each
            // row's widgets their own ids.
            ImGui::PushID(i);
            ImGui::TableNextRow(0, S(42));
            ImGui::TableSetColumnIndex(0);
            // The selectable covers the row and moves the cursor on. The position is kept so the
            // name can be drawn over it.
            ImVec2 c = ImGui::GetCursorPos();
            // The selectable spans the four columns and allows overlap, so the JOIN button in the
            // last column can still take its own clicks. A single click does nothing here; the
            // double click is what joins.
            if (ImGui::Selectable("##room", false,
                                  ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowDoubleClick |
                                      ImGuiSelectableFlags_AllowItemOverlap,
                                  ImVec2(0, S(42))) &&
                ImGui::IsMouseDoubleClicked(0) && open)
                join = true;
            ImGui::SetCursorPos(c);
            ovAdPushFont(type(), S(20));
            peerText(r.name);
            ovAdPopFont();
            ImGui::TableSetColumnIndex(1);
            ImGui::Text("%d / %d", r.players, r.max);
            ImGui::TableSetColumnIndex(2);
            if (r.online)
                colored(GOLD, "ONLINE");
            else
                colored(INK_DIM, "LAN");
            ImGui::TableSetColumnIndex(3);
            if (open) {
                if (plainButton("JOIN", false)) join = true;
            } else {
                plainButton("FULL", true);
            }
            // Popped before the join test, because the break below leaves the loop and would
            // otherwise leave the id on the stack. EndTable is still reached after the break.
            ImGui::PopID();
            if (join) {
                send(OV_CMD_JOIN, 0, id);
                // Makes onlinePage show the waiting page from its next draw, without waiting for
                // the snapshot to report PORTNET_CONNECTING.
                gUi.asked = true;
                break;  // the rows of a list we are leaving are not drawn on
            }
        }
        ImGui::EndTable();
    }
    if (rooms == 0) {
        // Painted through the draw list at the table's saved corner, so it takes no layout space
        // and the address line stays where it is with or without rooms.
        ImGui::GetWindowDrawList()->AddText(type(), S(20), ImVec2(tableAt.x + S(14), tableAt.y + S(56)), INK_DIM,
                                            s.searching ? "SEARCHING THE AIRWAVES..."
                                                        : "NO OPERATIONS UNDER WAY. HOST ONE, OR PLAY LOCAL.");
    }

    ImGui::Dummy(ImVec2(0, S(10)));
    label("DIRECT LINE  -  THE HOST'S ADDRESS (IP OR IP:PORT)");
    // The address goes out through the same join command as a room id; the receiver gets either
    // kind as plain text. CharsNoBlank keeps spaces and tabs out of what is typed.
    if (entryLine("##addr", "192.168.1.20:27015", gUi.address, sizeof gUi.address, w - S(130), S(22),
                  ImGuiInputTextFlags_CharsNoBlank, "THE HOST'S ADDRESS", OSK_HOSTPORT, "CONNECT")) {
        send(OV_CMD_JOIN, 0, gUi.address);
        gUi.asked = true;
    }
}

void hostPage(const OvSnapshot &s, float w) {
    heading("OPEN AN OPERATION");
    // Fills an empty field from the player's name, so "Ada" gives "Ada's game". A text already
    // there is left alone, and without a name the field stays empty and the open button stays off.
    if (!gUi.roomName[0] && s.name[0]) {
        // Names longer than 23 bytes are cut here, and snprintf then cuts the whole line to the
        // size of roomName.
        char name[24];
        peerCopy(name, sizeof name, s.name);
        snprintf(gUi.roomName, sizeof gUi.roomName, "%s's game", name);
    }
    label("OPERATION NAME");
    ovAdPushFont(type(), S(24));
    ImGui::SetNextItemWidth(w * 0.7f);
    ImGui::InputText("##room", gUi.roomName, sizeof gUi.roomName);
    oskField("OPERATION NAME", gUi.roomName, sizeof gUi.roomName, OSK_ANY);
    ovAdPopFont();
    ImGui::Dummy(ImVec2(0, S(10)));

    // A local copy for the checkbox to write to. The click is sent as a command, and the next draw
    // again shows what the snapshot says, so the tick follows the accepted state and not the
    // click.
    bool publish = s.publish != 0;
    if (!s.oculmere) ImGui::BeginDisabled();
    if (ImGui::Checkbox("LIST IT ON THE ONLINE ROOM BOARD", &publish)) send(OV_CMD_PUBLISH, publish ? 1 : 0, nullptr);
    // Must test the same value as BeginDisabled above, since the two calls have to pair up within
    // the frame.
    if (!s.oculmere) ImGui::EndDisabled();
    typedWrap(s.oculmere ? "Anyone with this build can find and join it, no addresses or port forwarding. Players "
                           "on your network and anyone with your address can join either way."
                         : "oculmere.dll is missing, so the room is LAN only. Players on your network see it; "
                           "others need your address.",
              20, INK);
    ImGui::Dummy(ImVec2(0, S(18)));
    if (s.soloMission) typedWrap("ABORT OR FINISH THE MISSION FIRST.", 20, STAMP);
    // Needs a name and no solo mission running; the line above tells the player about the mission.
    if (stampButton("OPEN OPERATION", gUi.roomName[0] && !s.soloMission, ImVec2(0, 0))) {
        send(OV_CMD_HOST, 0, gUi.roomName);
        gUi.asked = true;
    }
    ImGui::Dummy(ImVec2(0, S(10)));
    ovAdPushFont(ui(), S(17));
    ImGui::PushStyleColor(ImGuiCol_Text, INK_DIM);
    ImGui::PushTextWrapPos(0);
    ImGui::TextUnformatted("The scenario, arena and weapons are set beside the roster once the room is open: set "
                           "them while the agents arrive.");
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    ovAdPopFont();
}

void connectingPage(const OvSnapshot &s) {
    heading("ESTABLISHING CONTACT");
    ovAdPushFont(type(), S(22));
    // The precision picks how many dots of the literal are printed and steps twice a second: at
    // 1.6 seconds 3 % 4 gives three dots, at 2.0 seconds 4 % 4 gives none.
    ImGui::Text("STAND BY%.*s", (int)(ImGui::GetTime() * 2) % 4, "...");
    ImGui::Dummy(ImVec2(0, S(6)));
    if (s.status[0]) {
        // Copied first because "%s" reads up to a terminator, which the peer's field may lack.
        char status[sizeof s.status + 1];
        peerCopy(status, sizeof status, s.status);
        ImGui::Text("> %s", status);
    }
    ovAdPopFont();
    ImGui::Dummy(ImVec2(0, S(16)));
    if (plainButton("ABORT", false)) {
        send(OV_CMD_LEAVE, 0, nullptr);
        // Without this reset onlinePage would stay on the waiting page, as asked alone is enough
        // to show it.
        gUi.asked = false;
    }
}

// --- Lobby ---------------------------------------------------------------------------------------

void rosterPanel(const OvSnapshot &s, float w) {
    char lobby[sizeof s.lobbyName + 1], line[64];
    peerCopy(lobby, sizeof lobby, s.lobbyName);
    // Cut at 63 characters with the prefix included, so a long lobby name loses its end and cannot
    // overrun the line.
    snprintf(line, sizeof line, "OPERATION: %s", lobby);
    heading(line);
    label(s.isHost ? "YOU ARE THE HOST" : "HOSTED BY ANOTHER AGENT");
    const ImGuiTableFlags tf = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH | ImGuiTableFlags_BordersOuterH;
    if (ImGui::BeginTable("roster", 3, tf, ImVec2(w, 0))) {
        ImGui::TableSetupColumn("", ImGuiTableColumnFlags_WidthFixed, S(36));
        ImGui::TableSetupColumn("AGENT", ImGuiTableColumnFlags_WidthStretch, 2.2f);
        ImGui::TableSetupColumn("STATUS", ImGuiTableColumnFlags_WidthStretch, 1.3f);
        ovAdPushFont(ui(), S(17));
        ImGui::TableHeadersRow();
        ovAdPopFont();
        // Walks the fixed member slots and not memberCount, so free places show as vacant and P1,
        // P2 and so on follow the slot number even with a gap between members.
        for (int i = 0; i < OV_SNAP_MEMBERS; i++) {
            const OvMember &m = s.members[i];
            ImGui::TableNextRow(0, S(34));
            ImGui::TableSetColumnIndex(0);
            ImGui::Text("P%d", i + 1);
            ImGui::TableSetColumnIndex(1);
            if (!m.used) {
                colored(INK_DIM, "- VACANT -");
                // Leaving the status cell empty is fine here: the next turn opens its own row with
                // TableNextRow.
                continue;
            }
            char name[sizeof m.name + 1];
            peerCopy(name, sizeof name, m.name);
            ImGui::Text("%s%s", name, m.isYou ? " (YOU)" : "");
            if (ImGui::IsItemHovered()) {
                // Link 1 is direct and 2 is a relay; any other value reads as still connecting.
                // The round trip time is added just when it is above 0.
                const char *link = m.isYou ? "YOU" : m.link == 1 ? "DIRECT" : m.link == 2 ? "RELAY" : "CONNECTING";
                if (m.rtt > 0)
                    ImGui::SetTooltip("%s  %d MS", link, m.rtt);
                else
                    ImGui::SetTooltip("%s", link);
            }
            ImGui::TableSetColumnIndex(2);
            // The host is tested first, so the host's row says HOST whatever its ready flag holds.
            if (m.isHost)
                colored(GOLD, "HOST");
            else if (m.ready)
                colored(GO, "READY");
            else
                colored(INK_DIM, "NOT READY");
        }
        ImGui::EndTable();
    }
    ImGui::Dummy(ImVec2(0, S(8)));
    if (s.isHost) {
        // A start needs everyone ready, more than one member and no match running. The member
        // count is tested on its own, so a lone host cannot start even if allReady is set.
        if (stampButton("START MISSION", s.allReady && s.memberCount > 1 && !s.matchActive, ImVec2(0, 0)))
            send(OV_CMD_START, 0, nullptr);
    } else if (stampButton(s.ready ? "STAND DOWN" : "READY", !s.matchActive, ImVec2(0, 0))) {
        // Sends the wanted state and not a toggle: a ready player sends 0, any other sends 1.
        send(OV_CMD_READY, 1 - (s.ready ? 1 : 0), nullptr);
    }
    ImGui::SameLine();
    if (plainButton(s.isHost ? "CLOSE ROOM" : "LEAVE", false)) {
        send(OV_CMD_LEAVE, 0, nullptr);
        // Dropping asked along with the room brings the player back to the find or host page and
        // not to the waiting page.
        gUi.asked = false;
    }
    if (s.isHost) {
        // The reasons follow the start button's conditions, and the first that holds wins: a host
        // alone reads WAITING FOR AGENTS whatever allReady says.
        const char *why = s.matchActive ? "MISSION UNDER WAY"
                          : s.memberCount <= 1 ? "WAITING FOR AGENTS"
                          : !s.allReady ? "WAITING FOR EVERY AGENT TO BE READY"
                                        : "ALL AGENTS READY";
        ImGui::PushTextWrapPos(0);
        label(why);
        ImGui::PopTextWrapPos();
    }
}

// The heading and the saved matches button stay in place above a child window that takes the rest
// of the column, so the rows scroll beneath them. When the rows can't be edited, gameWhy is shown
// if it has a text.
void matchPanel(float w) {
    float x0 = ImGui::GetCursorPosX();
    heading("THE MATCH");
    ImGui::SameLine(x0 + w - S(210));
    // lobbyLayout reads this flag at its start, so the saved matches page replaces the columns
    // from the next draw on.
    if (plainButton("SAVED MATCHES...", false)) gUi.matchesUp = true;
    if (!gModel.gameEditable && gModel.gameWhy[0]) label(gModel.gameWhy);
    ImGui::BeginChild("rows", ImVec2(0, 0), false, ImGuiWindowFlags_NavFlattened);
    gameRows(0, 3, ImGui::GetContentRegionAvail().x - S(14));
    ImGui::EndChild();
}

void commsPanel(const OvSnapshot &s, float w, float h) {
    label("COMMS");
    // What is left of the column after the entry line and the spacing, but never less than S(60),
    // so a low window still shows some chat.
    float ch = h - ImGui::GetFrameHeightWithSpacing() - S(44) - S(24);
    if (ch < S(60)) ch = S(60);
    ImGui::BeginChild("comms", ImVec2(w, ch), true);
    ovAdPushFont(type(), S(19));
    ImGui::PushTextWrapPos(0);
    const int n = chatsOf(s);
    // Drawn from the highest index down, so chat[0] ends up at the bottom, where the scroll below
    // lands.
    for (int i = n - 1; i >= 0; i--) peerText(s.chat[i]);
    ImGui::PopTextWrapPos();
    ovAdPopFont();
    // Scrolls when the count differs from the last draw and leaves the position alone otherwise,
    // so a player reading further up isn't pulled down each frame. It has to run after the lines
    // are drawn and before EndChild, as it scrolls to the current cursor position.
    if (s.chatCount != P.lastCount) {
        P.lastCount = s.chatCount;
        ImGui::SetScrollHereY(1.0f);
    }
    ImGui::EndChild();
    // SetKeyboardFocusHere acts on the next widget, so it must stand right before the entry line.
    // The flag is set after a message is sent, so the player can go on typing.
    if (gUi.focusChat) {
        ImGui::SetKeyboardFocusHere();
        gUi.focusChat = false;
    }
    if (entryLine("##say", "type a message", gUi.chat, sizeof gUi.chat, w - S(110), S(20), 0, "COMMS", OSK_ANY,
                  "SEND")) {
        // The text has to be handed over before the next line empties the buffer.
        send(OV_CMD_SAY, 0, gUi.chat);
        gUi.chat[0] = 0;
        gUi.focusChat = true;
    }
}

void lobbyLayout(const OvSnapshot &s, ImVec2 pos, float w, float h) {
    // The three sub-pages take the whole area in a fixed order: the arena picker hides the weapon
    // set editor, which hides the saved matches. Each returns before the columns are drawn.
    if (gUi.arenaPick) {
        arenaPage(pos, w, h);
        return;
    }
    if (gUi.wsetEdit) {
        wsetPage(pos, w, h);
        return;
    }
    if (gUi.matchesUp) {
        matchesPage(pos, w, h);
        return;
    }
    // Corners of roster, match and chat, in that order. With pos at 0, w 1000, h 600 and the
    // margins S(40) and S(14) coming to 40 and 14, the roster spans 0 to 360 by 0 to 372, the
    // match sheet 400 to 1000 at full height, and the chat 0 to 360 by 386 to 600.
    const ImVec2 colMin[3] = {pos, ImVec2(pos.x + 0.36f * w + S(40), pos.y), ImVec2(pos.x, pos.y + 0.62f * h + S(14))};
    const ImVec2 colMax[3] = {ImVec2(pos.x + 0.36f * w, pos.y + 0.62f * h), ImVec2(pos.x + w, pos.y + h),
                              ImVec2(pos.x + 0.36f * w, pos.y + h)};
    // 1. The column that owns the pad.
    bool keyed = false;
    // Z and C are also letters, so the column keys are ignored while a widget is active, for
    // instance the chat line being typed in, and during a capture or an open popup.
    if (!ImGui::IsAnyItemActive() && !capturing() && !ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId)) {
        if (ovAdKeyPressed(OvKey_GamepadL2, false) || ovAdKeyPressed(OvKey_Z, false)) {
            // Adding 2 modulo 3 is one step back without going below zero: 0 becomes 2 and 1
            // becomes 0.
            gUi.lobbyCol = (gUi.lobbyCol + 2) % 3;
            keyed = true;
        } else if (ovAdKeyPressed(OvKey_GamepadR2, false) || ovAdKeyPressed(OvKey_C, false)) {
            gUi.lobbyCol = (gUi.lobbyCol + 1) % 3;
            keyed = true;
        }
    }
    // A value out of range falls back to the match sheet. This runs before the value is used as an
    // index into colMin and colMax.
    if (gUi.lobbyCol < 0 || gUi.lobbyCol > 2) gUi.lobbyCol = 1;
    // A click picks the column under the mouse without setting keyed, so navigation isn't started
    // afresh as it is for the keys. The test passes false for clipping, so the plain rectangles
    // decide.
    if (ImGui::IsMouseClicked(0))
        for (int c = 0; c < 3; c++)
            if (ImGui::IsMouseHoveringRect(colMin[c], colMax[c], false)) gUi.lobbyCol = c;
    ImDrawList *dl = ImGui::GetWindowDrawList();
    // Read after the keys and the click, so the marker bar and the navigation flags below agree
    // within the frame.
    const int sel = gUi.lobbyCol;
    dl->AddRectFilled(ImVec2(colMin[sel].x - S(14), colMin[sel].y), ImVec2(colMin[sel].x - S(10), colMax[sel].y), STAMP);
    // 2. Rules between the columns.
    const ImU32 rule = alpha(INK, 50 / 255.0f);
    float gapX = pos.x + 0.36f * w + S(20);
    dl->AddLine(ImVec2(gapX, pos.y), ImVec2(gapX, pos.y + h), rule, S(2));
    float underY = colMax[0].y + S(7);
    dl->AddLine(ImVec2(pos.x, underY), ImVec2(colMax[0].x, underY), rule, S(2));

    static const char *const kNames[3] = {"roster", "match", "chat"};
    for (int c = 0; c < 3; c++) {
        ImGui::SetCursorScreenPos(colMin[c]);
        ImVec2 size(colMax[c].x - colMin[c].x, colMax[c].y - colMin[c].y);
        const bool other = c != sel;
        // Keeps pad and keyboard navigation out of the two columns that aren't selected, while the
        // mouse still reaches them. NavFlattened joins the children to the parent's navigation, so
        // without the flag the cursor could wander across columns.
        if (other) ImGui::PushItemFlag(ImGuiItemFlags_NoNav, true);
        ImGui::BeginChild(kNames[c], size, false, ImGuiWindowFlags_NavFlattened | ImGuiWindowFlags_NoBackground);
        if (c == 0) rosterPanel(s, size.x);
        else if (c == 1) matchPanel(size.x);
        else commsPanel(s, size.x, size.y);
        ImGui::EndChild();
        if (other) ImGui::PopItemFlag();
    }
    // 3. A keyed change starts navigation afresh in the new column.
    if (keyed) {
        // Done after the columns are drawn with their new flags. Otherwise the navigation cursor
        // could stay on an item of the column just left.
        ImGuiWindow *win = ImGui::GetCurrentWindow()->RootWindowForNav;
        ImGui::FocusWindow(win);
        ImGui::NavInitWindow(win, true);
        ovAdShowNavCursor();
    }
    // Set when the three columns were really drawn; the early returns for the sub-pages above
    // leave it untouched.
    gUi.lobbyCols = true;
}

// --- The community invite ---------------------------------------------------------------------

void inviteModal() {
    const char *link = portVideoCommunityLink();
    const ImVec2 size = paperFit(ImVec2(S(1000), S(440)));
    // Gathers the ways out, which are both buttons and the back keys, so the popup is closed in
    // one place after its contents are drawn.
    bool close = false;
    if (paperModal("##invite", size, ImVec2(0, 0))) {
        ImDrawList *dl = ImGui::GetWindowDrawList();
        ImVec2 o = ImGui::GetWindowPos();
        const float panelW = size.x * 0.44f;
        dl->AddRectFilled(o, ImVec2(o.x + panelW, o.y + size.y), IM_COL32(30, 28, 24, 255));
        dl->AddRectFilled(o, ImVec2(o.x + size.x, o.y + S(6)), STAMP);
        ImVec2 ringC(o.x + panelW * 0.72f, o.y + size.y * 0.42f);
        // The rings outgrow the panel, so they are clipped to it: on a panel 440 wide the centre
        // lies near 317 and the largest radius is 40 + 8 * 26 = 248.
        dl->PushClipRect(o, ImVec2(o.x + panelW, o.y + size.y), true);
        for (int i = 0; i < 9; i++)
            dl->AddCircle(ringC, S(40) + i * S(26), alpha(PAPER_LT, (i % 2 ? 18 : 12) / 255.0f), 64, S(2));
        dl->PopClipRect();

        // Left group.
        ImGui::SetCursorPos(ImVec2(S(40), S(58)));
        ImGui::BeginGroup();
        ovAdPushFont(ui(), S(18));
        colored(GOLD, "YOU'VE BEEN INVITED TO JOIN");
        ovAdPopFont();
        ovAdPushFont(ui(), S(64));
        colored(PAPER_LT, "OMBRIVEX");
        ovAdPopFont();
        ovAdPushFont(type(), S(18));
        colored(PAPER_LT, "KeldarothMP's home on Discord");
        ovAdPopFont();
        ImGui::Dummy(ImVec2(0, S(46)));
        if (stampButton("JOIN THE DISCORD SERVER", true, ImVec2(panelW - S(80), 0))) {
            send(OV_CMD_OPEN_URL, 0, link);
            close = true;
        }
        // Runs on the frame the modal appears, right after the join button, so later frames don't
        // pull the focus back from NOT NOW.
        if (ImGui::IsWindowAppearing()) takeFocus();
        ImGui::EndGroup();

        // Right group.
        const float rx = panelW + S(40);
        ImGui::SetCursorPos(ImVec2(rx, S(58)));
        ImGui::BeginGroup();
        ImGui::PushTextWrapPos(size.x - S(40));
        ovAdPushFont(ui(), S(22));
        colored(GOLD, "FIND OTHER AGENTS");
        ovAdPopFont();
        ImGui::Dummy(ImVec2(0, S(10)));
        ovAdPushFont(type(), S(20));
        colored(INK, "Players meet on the Ombrivex Discord to set up matches, get help, and hear about new releases "
                     "first. Joining through this invite gives you the Spy role, so release announcements reach "
                     "you.");
        ImGui::Dummy(ImVec2(0, S(8)));
        colored(STAMP, "Don't ask for or share ROMs there.");
        ovAdPopFont();
        ImGui::PopTextWrapPos();
        ImGui::EndGroup();
        ImGui::SetCursorPos(ImVec2(rx, size.y - S(100)));
        if (plainButton("NOT NOW", false)) close = true;
        ImGui::SetCursorPos(ImVec2(rx, size.y - S(46)));
        ovAdPushFont(type(), S(17));
        const char *bare = strncmp(link, "https://", 8) == 0 ? link + 8 : link;
        colored(INK_DIM, bare);
        ovAdPopFont();

        if (ovAdKeyPressed(OvKey_Escape, false) || ovAdKeyPressed(OvKey_GamepadFaceRight, false)) {
            // Notes the frame in which the back press was used up here.
            gUi.backUsedFrame = ImGui::GetFrameCount();
            close = true;
        }
        if (close) ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }
    // Clearing the flag matters as much as closing the popup: while it is set, onlinePage calls
    // this function again on the next draw.
    if (close) P.inviteUp = false;
}

}  // namespace

// Puts the state back to its defaults, so the first-run check is made again and the comms panel
// scrolls on its next draw.
void onlineTestReset(void) { P = OnlineState{}; }
bool onlineInviteUp(void) { return P.inviteUp; }

void onlinePage(const OvSnapshot &s, ImVec2 min, ImVec2 max) {
    const float w = max.x - min.x, h = max.y - min.y;
    // 1-2. The invite, once per installation.
    if (!P.inviteChecked && gUi.modelVersion != 0) {
        // Set before the decision, so a check made during an online match shows nothing for the
        // rest of the run. No seen command is sent in that case.
        P.inviteChecked = true;
        if (!portVideoCommunityInvite() && !gModel.onlineMatch) {
            P.inviteUp = true;
            // Sent when the invite goes up and not when it is closed, so it counts as seen even if
            // the program ends with the modal still open.
            send(OV_CMD_INVITE_SEEN, 0, nullptr);
        }
    }
    // Called before the split between lobby and outside, so an invite that is up is drawn in
    // either place.
    if (P.inviteUp) inviteModal();

    // 4. In a room.
    if (s.inLobby) {
        lobbyLayout(s, min, w, h);
        return;
    }
    // 3. Outside: the card, the rule, and the page beside them.
    gUi.matchesUp = gUi.wsetEdit = gUi.arenaPick = false;
    const float cardW = S(250);
    agentCard(s, min, cardW);
    ImGui::SetCursorScreenPos(ImVec2(min.x, max.y - S(48)));
    // Raises the same modal at any time. It was already passed in this draw, so it appears on the
    // next one.
    if (ImGui::Button("DISCORD", ImVec2(cardW, 0))) P.inviteUp = true;
    float ruleX = min.x + cardW + S(26);
    ImGui::GetWindowDrawList()->AddLine(ImVec2(ruleX, min.y), ImVec2(ruleX, max.y), alpha(INK, 50 / 255.0f), S(2));
    ImVec2 pageAt(min.x + cardW + S(50), min.y);
    ImGui::SetCursorScreenPos(pageAt);
    ImGui::BeginChild("page", ImVec2(max.x - pageAt.x, h), false, ImGuiWindowFlags_NoBackground);
    float pw = ImGui::GetContentRegionAvail().x, ph = ImGui::GetContentRegionAvail().y;
    if (gUi.asked || s.netState == PORTNET_CONNECTING) {
        connectingPage(s);
    } else {
        ovAdPushFont(ui(), S(20));
        if (ImGui::RadioButton("FIND", gUi.page == PAGE_FIND)) {
            gUi.page = PAGE_FIND;
            // Set even when FIND was already chosen, so a click there also refreshes. findPage
            // runs later in this same draw and can send the request at once.
            gUi.wantRefresh = true;
        }
        // Gives the first focus to the button of the current page, and just on the frame the child
        // appears, so later navigation is left alone.
        if (gUi.page == PAGE_FIND && ImGui::IsWindowAppearing()) ImGui::SetItemDefaultFocus();
        ImGui::SameLine(0, S(40));
        if (ImGui::RadioButton("HOST", gUi.page == PAGE_HOST)) gUi.page = PAGE_HOST;
        if (gUi.page == PAGE_HOST && ImGui::IsWindowAppearing()) ImGui::SetItemDefaultFocus();
        ovAdPopFont();
        ImGui::Dummy(ImVec2(0, S(10)));
        if (gUi.page == PAGE_HOST)
            hostPage(s, pw);
        else
            findPage(s, pw, ph - ImGui::GetCursorPosY());
    }
    ImGui::EndChild();
}
