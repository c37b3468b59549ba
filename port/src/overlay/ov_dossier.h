// The dossier window's state and the widgets its pages share (render side
// only, no locks): the folder, the tab strip, the status line and prompts
// live in ov_dossier.cpp; each page in a file of its own.
#pragma once
#include "overlay/ov_model.h"
#include "overlay/ov_osk.h"
#include "overlay/overlay_bridge.h"
#include <imgui.h>

enum { PAGE_FIND = 0, PAGE_HOST = 1 };
constexpr int OV_TAB_ONLINE = 0, OV_TAB_GAME = 1, OV_TAB_PLAYER = 2, OV_TAB_SETTINGS = 3;
constexpr int kUpdatesCat = 6, kButtonsCat = 7, kCreditsCat = 8, kSetCats = 9;

struct OvUi {
    int tab = 0;
    int page = 0;
    int setCat = 0;
    char name[24] = {};
    char nameSeen[24] = {};  // the snapshot's name last copied into the field
    char roomName[32] = {};
    char address[64] = {};
    char chat[96] = {};
    bool wantRefresh = true;
    bool takeFocus = false;  // opened: the window takes the focus on its next frame
    double lastRefresh = -100;
    bool asked = false;
    bool focusChat = false;
    bool picking = false;
    bool pickerFocus = false;
    bool wsetEdit = false;
    bool matchesUp = false;
    bool arenaPick = false;
    bool arenaFocus = false;
    int lobbyCol = 1;
    bool lobbyCols = false;
    char matchName[24] = {};
    char wsetName[32] = {};
    // The PLAYER page's profile section.
    char profName[24] = {};
    int profAt[MPOV_CHOICES] = {};  // profile row choice -> index into profiles, -1 for NONE
    int profDelAsk = -1;             // the delete-profile popup, -1 none
    char profDelName[24] = {};       // the profile that popup asks about
    int quitAsk = -1;
    int backUsedFrame = -1;
    int modelVersion = 0;
    unsigned photoTex[OV_PHOTOS] = {};
    bool photosUp = false;
    bool focusRow = false;  // the next choice row takes the focus
    bool updModal = false;  // the update dossier is wanted
    int updShownState = -1;
    double updStageAt = 0;
    int resetAsk = -1;
    int layoutAt[MPOV_CHOICES] = {};
    char layoutName[40] = {};
};
extern OvUi gUi;
extern OvModel gModel;  // this frame's copy of the data model

struct RowResult {
    int step = 0;  // -1, 0, +1
    int pick = -1; // index chosen in the list
    bool focused = false;
    bool open = false;
};

// Gives the item just drawn the keyboard and pad focus (a button's too:
// the installed Dear ImGui focuses only text fields and sliders by itself).
void takeFocus(void);
// Pushes one request (every byte zero but type, arg and text cut to 95).
void send(int type, int arg, const char *text);
// The new index of a stepped row with choices.
int stepChoice(const PortMpOvRow &row, int step);
// The index a row was moved to (picked, else stepped on a row with
// choices), or -1.
int rowChange(const PortMpOvRow &row, const RowResult &r);
// An option row's answer sent as the SETTINGS and PLAYER pages send it:
// OV_CMD_OPTSET with the picked or stepped value, OV_CMD_OPTSTEP for a
// row without choices; the text is the row's key.
void sendOptionRow(const PortMpOvRow &row, const RowResult &r);

// A count from the model held to its table's size.
inline int ovCount(int n, int cap) { return n < 0 ? 0 : n > cap ? cap : n; }
// Tiles of one width in as many columns as fit `free` (at least one), the
// spare width spread between them: the arena and character pickers.
struct TileGrid {
    int cols;
    float pitch;  // from one column's left edge to the next
};
TileGrid tileGrid(float free, float tile, float gap);

void heading(const char *text);
void label(const char *text);
void section(const char *text);
bool plainButton(const char *label, bool disabled);
bool stampButton(const char *label, bool enabled, ImVec2 size);
void rotatedRect(ImDrawList *dl, ImVec2 centre, ImVec2 half, float thickness, ImU32 colour);
void megabytes(char *buf, int cap, long long done, long long size);
void photo(ImDrawList *dl, ImVec2 pos, ImVec2 size, int slot, bool lit);
// A one-line entry in the typewriter font (fontSize pixels, already scaled):
// a text field (Enter commits; the on-screen keyboard for pads) and a button
// beside it, disabled while the field is empty. True when committed or
// pressed with text in the field.
bool entryLine(const char *id, const char *hint, char *buf, int cap, float width, float fontSize, int flags,
               const char *oskTitle, ov::OskFilter filter, const char *button);
// A modal sheet of paper centred on the display (opened when not open),
// with the window margin given; true while it shows (then EndPopup). The
// sheet is never larger than the display: paperFit gives the size it takes.
bool paperModal(const char *id, ImVec2 size, ImVec2 padding);
ImVec2 paperFit(ImVec2 size);
RowResult choiceRow(const PortMpOvRow &row, bool editable, float width, bool opensPage);
// A name field and its SAVE button on one line: the text input (typewriter
// font, Enter commits) `width` wide, the on-screen keyboard behind it, and
// SAVE disabled while empty. Committed or SAVE with a name: `cmd` goes out
// with the name and the field is cleared; empty names are never sent.
void saveField(const char *id, const char *hint, char *buf, int cap, float width, const char *oskLabel,
               int oskFilter, int cmd);
// The agent-name field (ONLINE card, PLAYER page): follows the snapshot's
// name while the player is not typing, blanks refused, disabled in a room;
// a committed non-empty name goes out as OV_CMD_NAME.
void nameField(const OvSnapshot &s, float width);

// The pages (the tab frame of each; the page rectangle is the cursor's
// region).
void settingsTab(const OvSnapshot &s, ImVec2 min, ImVec2 max);
void onlinePage(const OvSnapshot &s, ImVec2 min, ImVec2 max);
void playerPage(const OvSnapshot &s, ImVec2 min, ImVec2 max);
// The match sheet the ONLINE lobby draws: the match rows of sections
// fromSection..toSection, and the three pages that take the lobby's place.
void gameRows(int fromSection, int toSection, float width);
void arenaPage(ImVec2 pos, float w, float h);
void wsetPage(ImVec2 pos, float w, float h);
void matchesPage(ImVec2 pos, float w, float h);
void buttonsPage(ImVec2 min, ImVec2 max);
void creditsPage(ImVec2 min, ImVec2 max);
struct PortUpdateInfo;
void updatesHeader(const PortUpdateInfo &info);
void updatesBody(const PortUpdateInfo &info);
void updatesModal(const PortUpdateInfo &info);
// The update client as the UPDATES category reaches it (the real calls
// until a test changes them; ovUiTestReset puts them back).
struct OvUpdateOps {
    void (*get)(PortUpdateInfo *out);
    void (*check)(void);
    void (*install)(void);
    void (*cancel)(void);
};
OvUpdateOps *ovUpdateOps(void);
void ovUpdatesTestReset(void);

// The photo upload (GL on the render thread; tests replace it): one texture
// per photo with pixels, 0 for the others.
struct OvUiGl {
    unsigned (*upload)(const OvPhoto &p);  // null: GL through the renderer's loader
};
OvUiGl *ovUiGl(void);
// Tests: the window's state as at start (the pages' own too).
void ovUiTestReset(void);
// Tests: a page drawn in place of the tab's own (null: the tab's page), so
// a part of a page can be drawn alone.
extern void (*ovUiTestPage)(const OvSnapshot &s, ImVec2 min, ImVec2 max);
void ovSettingsTestReset(void);
void onlineTestReset(void);
// Tests: the community invite is showing.
bool onlineInviteUp(void);
