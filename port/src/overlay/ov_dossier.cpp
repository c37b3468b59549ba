// The dossier window: a paper folder over the darkened game frame with a
// tab strip, one page, a status line and button prompts; its open hook, the
// per-frame model copy, the photo upload, the back chain, and the widgets
// every page draws with.
#include "overlay/ov_dossier.h"
#include "overlay/ov_glyphs.h"
#include "overlay/ov_kit.h"
#include "overlay/ov_osk.h"
#include "overlay/ov_theme.h"
#include "overlay/overlay_internal.h"
#include "port_env.h"
#include "port_net.h"
#include "port_overlay.h"

#include <SDL_video.h>
#include <imgui_internal.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

// Draws the game's multiplayer overlay in Dear ImGui and turns what the player does there into
// commands on a bridge. ovUiOpened sets the starting tab and flags in gUi. Then ovUiRun, called
// per frame with a snapshot, copies the model, draws folder, tabs, page, status and prompts, and
// last handles the back key. gUi carries the state from one frame to the next, so several flags in
// it are one-shot requests raised in one place and cleared where they are used. The widgets
// further down report a press or a step to their caller, or pass text through send, and do not
// change the snapshot.
OvUi gUi;
OvModel gModel;

using namespace ov;

namespace {

// Indexed by the OV_TAB_ constants, so the order here must match their values.
const char *const kTabs[4] = {"ONLINE", "GAME", "PLAYER", "SETTINGS"};
// Strip order, left to right, which differs from the constants' order. Both lists begin with
// SETTINGS, and the fallback in ovUiRun relies on that when it sets the index to 0.
const int kInternetTabs[3] = {OV_TAB_SETTINGS, OV_TAB_ONLINE, OV_TAB_PLAYER};
const int kBaseTabs[1] = {OV_TAB_SETTINGS};

// --- The photo upload through the renderer's GL loader ----------------------------------
typedef void (*GenTexturesFn)(int, unsigned *);
typedef void (*BindTextureFn)(unsigned, unsigned);
typedef void (*TexParameteriFn)(unsigned, unsigned, int);
typedef void (*TexImage2DFn)(unsigned, int, int, int, int, int, unsigned, unsigned, const void *);
typedef void (*GetIntegervFn)(unsigned, int *);
constexpr unsigned kTexture2D = 0x0DE1, kTextureBinding2D = 0x8069, kMinFilter = 0x2801, kMagFilter = 0x2800,
                   kWrapS = 0x2802, kWrapT = 0x2803, kLinear = 0x2601, kClampToEdge = 0x812F, kRgba = 0x1908,
                   kUnsignedByte = 0x1401;

// Returns 0 when a GL entry point is not found, and photo() draws 0 as the grey "?" card. The
// pointers are looked up on the first call and kept, null ones too. The new texture is left bound,
// so the caller has to restore the binding.
unsigned glUpload(const OvPhoto &p) {
    static auto gen = (GenTexturesFn)SDL_GL_GetProcAddress("glGenTextures");
    static auto bind = (BindTextureFn)SDL_GL_GetProcAddress("glBindTexture");
    static auto param = (TexParameteriFn)SDL_GL_GetProcAddress("glTexParameteri");
    static auto image = (TexImage2DFn)SDL_GL_GetProcAddress("glTexImage2D");
    if (!gen || !bind || !param || !image) return 0;
    unsigned t = 0;
    gen(1, &t);
    bind(kTexture2D, t);
    // GL's default minifying filter wants mipmaps. With just level 0 uploaded the texture would
    // count as incomplete, so a plain linear filter has to be set.
    param(kTexture2D, kMinFilter, (int)kLinear);
    param(kTexture2D, kMagFilter, (int)kLinear);
    param(kTexture2D, kWrapS, (int)kClampToEdge);
    param(kTexture2D, kWrapT, (int)kClampToEdge);
    image(kTexture2D, 0, (int)kRgba, p.w, p.h, 0, kRgba, kUnsignedByte, p.rgba);
    return t;
}

OvUiGl sGl = {nullptr};

// Leaves photosUp false while the photos are not ready, which makes ovUiRun try again on the next
// frame. Photos without pixels keep texture 0.
void uploadPhotos(void) {
    const OvPhoto *p = nullptr;
    if (!ovPhotosGet(&p) || !p) return;
    if (sGl.upload) {
        for (int i = 0; i < OV_PHOTOS; i++)
            if (p[i].rgba && p[i].w > 0 && p[i].h > 0) gUi.photoTex[i] = sGl.upload(p[i]);
    } else {
        // The game's renderer binds its own textures: put its binding back.
        static auto getInt = (GetIntegervFn)SDL_GL_GetProcAddress("glGetIntegerv");
        static auto bind = (BindTextureFn)SDL_GL_GetProcAddress("glBindTexture");
        // Stays 0 if glGetIntegerv is not found, and then the restore below unbinds the texture.
        int prev = 0;
        if (getInt) getInt(kTextureBinding2D, &prev);
        for (int i = 0; i < OV_PHOTOS; i++)
            if (p[i].rgba && p[i].w > 0 && p[i].h > 0) gUi.photoTex[i] = glUpload(p[i]);
        if (bind) bind(kTexture2D, (unsigned)prev);
    }
    // Set even if some uploads gave 0: after this the photos are not tried again until gUi is
    // reset.
    gUi.photosUp = true;
}

// Falls back to ImGui's current font while the overlay's own is not loaded, so measuring and
// drawing have a font to work with. type() does the same for the typewriter font.
ImFont *ui() { return fontUi ? fontUi : ImGui::GetFont(); }
ImFont *type() { return fontType ? fontType : ImGui::GetFont(); }

// Decides whether a back press belongs to the window itself. An active text field, a button
// capture or an open popup keeps the press, and so does a frame number stored in backUsedFrame, so
// that one press does not close two things.
bool freeForBack(void) {
    return !ImGui::IsAnyItemActive() && !capturing() && !ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId) &&
           ImGui::GetFrameCount() != gUi.backUsedFrame;
}

}  // namespace

OvUiGl *ovUiGl(void) { return &sGl; }

void (*ovUiTestPage)(const OvSnapshot &s, ImVec2 min, ImVec2 max) = nullptr;

void ovUiTestReset(void) {
    // A fresh OvUi brings back the member defaults, several of which are not zero (lobbyCol 1, the
    // ask fields -1), so a memset would not do. modelVersion returns to 0 together with the
    // cleared model copy.
    gUi = OvUi{};
    memset(&gModel, 0, sizeof gModel);
    ovSettingsTestReset();
    ovUpdatesTestReset();
    onlineTestReset();
}

void takeFocus(void) {
    // Works on the last item submitted, so it must be called straight after that item and before
    // another is drawn. An item without an id is ignored.
    ImGuiWindow *w = ImGui::GetCurrentWindow();
    ImGuiID id = ImGui::GetItemID();
    if (!w || !id) return;
    ImGui::SetFocusID(id, w->RootWindowForNav ? w->RootWindowForNav : w);
    ImGui::SetItemDefaultFocus();  // wins over a window's first-item focus too
    ovAdShowNavCursor();
}

void send(int type, int arg, const char *text) {
    OvCmd c;
    // Clears the whole command first, which also supplies the terminator after the copied text and
    // an empty string when text is null.
    memset(&c, 0, sizeof c);
    c.type = type;
    c.arg = arg;
    if (text) {
        size_t n = strlen(text);
        if (n > sizeof c.text - 1) n = sizeof c.text - 1;
        memcpy(c.text, text, n);
    }
    ovBridgePush(&c);
}

// Wraps at both ends. The extra "+ count" is there because C++ remainders can be negative: with 5
// choices, index 0 and step -1, -1 % 5 is -1, plus 5 is 4, the last choice. A negative cur counts
// as 0, and a row without choices gives -1.
int stepChoice(const PortMpOvRow &row, int step) {
    if (row.count <= 0) return -1;
    int cur = row.cur > 0 ? row.cur : 0;
    return ((cur + step) % row.count + row.count) % row.count;
}

// The gap is added to the free width because the last column needs none after it. With free 500,
// tile 100 and gap 10, 510 / 110 gives 4 columns; the 100 left over is split into 3 spaces, so the
// pitch is about 133.3 and the last tile ends at 500. With one column the pitch is the tile's
// width, which avoids dividing by zero.
TileGrid tileGrid(float free, float tile, float gap) {
    TileGrid g;
    g.cols = (int)((free + gap) / (gap + tile));
    if (g.cols < 1) g.cols = 1;
    g.pitch = tile + (g.cols > 1 ? (free - g.cols * tile) / (g.cols - 1) : 0);
    return g;
}

int rowChange(const PortMpOvRow &row, const RowResult &r) {
    // A pick from the list wins over a step reported in the same frame.
    if (r.pick >= 0) return r.pick;
    if (r.step) return stepChoice(row, r.step);
    return -1;
}

void sendOptionRow(const PortMpOvRow &row, const RowResult &r) {
    // values is indexed below, so the count is held to MPOV_CHOICES first. A target outside that
    // range sends nothing.
    const int n = row.count < MPOV_CHOICES ? row.count : MPOV_CHOICES;
    int to = rowChange(row, r);
    if (to >= 0 && to < n)
        send(OV_CMD_OPTSET, row.values[to], row.key);
    else if (r.step && row.count <= 0)
        send(OV_CMD_OPTSTEP, r.step, row.key);
}

// --- Open hook ------------------------------------------------------------------------------
void ovUiOpened(int tab, int page) {
    // GAME has no entry in either strip list, so it opens as ONLINE. A tab outside 0 to 3 keeps
    // the one last shown.
    if (tab >= 0 && tab <= 3) gUi.tab = tab == OV_TAB_GAME ? OV_TAB_ONLINE : tab;
    // Page 16 stands for the picker and is not stored as a page: the range check further down
    // takes 0 to 15 and leaves gUi.page alone for anything else.
    gUi.picking = page == 16;
    // Opened straight into text entry: the first field drawn takes the keyboard.
    if (page == PORT_OVERLAY_PAGE_OSK) ov::oskOpenNext();
    gUi.pickerFocus = gUi.picking;
    // QV_OVERLAY can open a sub-page directly: its first letter has to agree with the tab asked
    // for, and the following ones choose the view. The tests use the tab argument, since gUi.tab
    // has already turned GAME into ONLINE. Later letters are read after the earlier ones matched,
    // so a short value is not read past its end.
    const char *v = portEnvGet("QV_OVERLAY");
    if (v && v[0]) {
        if (v[0] == 'w' && tab == OV_TAB_GAME) gUi.wsetEdit = true;
        if (v[0] == 'g' && tab == OV_TAB_GAME) {
            if (v[1] == 'a' && v[2] == 'r') gUi.arenaPick = gUi.arenaFocus = true;
            if (v[1] == 'm') gUi.matchesUp = true;
        }
        if (v[0] == 's' && tab == OV_TAB_SETTINGS) {
            // "sb" opens the buttons category, "su" the updates and "sum" the update modal as
            // well, while a digit from 0 to 7 is the category itself, so "s5" gives 5.
            if (v[1] == 'b') gUi.setCat = kButtonsCat;
            else if (v[1] == 'g') gUi.setCat = 4;
            else if (v[1] == 'u') {
                gUi.setCat = kUpdatesCat;
                if (v[2] == 'm') gUi.updModal = true;
            } else if (v[1] >= '0' && v[1] <= '7') gUi.setCat = v[1] - '0';
        }
    }
    if (page >= 0 && page <= 15) gUi.page = page;
    gUi.wantRefresh = true;
    // Each opening gives the window the pad's focus, even when Dear ImGui
    // does not see it appear (drawn the frame before it was closed).
    gUi.takeFocus = true;
}

// --- A frame --------------------------------------------------------------------------------
void ovUiRun(const OvSnapshot *snap, int *keepOpen) {
    const OvSnapshot &s = *snap;
    // 1-3. The model, the photos once, the host or join request.
    ovModelGet(&gModel, &gUi.modelVersion);
    // Retried per frame until uploadPhotos has run through.
    if (!gUi.photosUp) uploadPhotos();
    // The request mark lasts as long as the state is PORTNET_CONNECTING and drops on the first
    // frame with another state.
    if (gUi.asked && (s.inLobby || s.netState != PORTNET_CONNECTING)) gUi.asked = s.netState == PORTNET_CONNECTING;

    // 4-5. Backdrop and window.
    ImGuiIO &io = ImGui::GetIO();
    ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), io.DisplaySize, SHADE);
    // The wanted size, cut to the display less a margin. If S leaves units unscaled, a 1280 x 720
    // display gives 1256 x 704, placed at 12, 8.
    float ww = fminf(S(1360), io.DisplaySize.x - S(24)), wh = fminf(S(860), io.DisplaySize.y - S(16));
    ImVec2 wp((io.DisplaySize.x - ww) / 2, (io.DisplaySize.y - wh) / 2);
    ImGui::SetNextWindowPos(wp);
    ImGui::SetNextWindowSize(ImVec2(ww, wh));
    // Has to come before Begin, because SetNextWindowFocus applies to the next window begun.
    // Cleared at once, so the focus is taken one time per opening.
    if (gUi.takeFocus) {
        gUi.takeFocus = false;
        ImGui::SetNextWindowFocus();
    }
    ImGui::Begin("##dossier", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBackground |
                     ImGuiWindowFlags_NoSavedSettings);
    // A draw list paints in the order of the calls, so the folder, sheet and stamp must be added
    // before the tabs and the page.
    ImDrawList *dl = ImGui::GetWindowDrawList();

    // 6. The folder.
    const float band = S(48);
    dl->AddRectFilled(ImVec2(wp.x, wp.y + band), ImVec2(wp.x + ww, wp.y + wh), IM_COL32(0, 0, 0, 110));
    {
        // The folder's tab is a trapezoid: S(260) wide at the foot and narrower at the top by one
        // slant on either side.
        float tw = S(260), slant = band * 0.45f, x0 = wp.x + S(26);
        ImVec2 a(x0, wp.y + band), b(x0 + slant, wp.y), c(x0 + tw - slant, wp.y), d(x0 + tw, wp.y + band);
        dl->AddQuadFilled(a, b, c, d, PAPER);
        dl->AddLine(a, b, PAPER_EDGE, S(2));
        dl->AddLine(b, c, PAPER_EDGE, S(2));
        dl->AddLine(c, d, PAPER_EDGE, S(2));
        const char *t = "FILE K42-MP";
        ImVec2 ts = ui()->CalcTextSizeA(S(22), FLT_MAX, 0, t);
        dl->AddText(ui(), S(22), ImVec2(x0 + (tw - ts.x) / 2, wp.y + (band - ts.y) / 2), INK, t);
        const char *k = "KELDAROTH  MP";
        ImVec2 ks = ui()->CalcTextSizeA(S(28), FLT_MAX, 0, k);
        dl->AddText(ui(), S(28), ImVec2(wp.x + ww - S(24) - ks.x, wp.y + (band - ks.y) / 2), GOLD, k);
    }
    // The S(56) kept free under the sheet holds the status line and the prompts.
    ImVec2 sheetMin(wp.x + S(26), wp.y + band + S(22)), sheetMax(wp.x + ww - S(26), wp.y + wh - S(56));
    dl->AddRectFilled(sheetMin, sheetMax, PAPER_LT);
    dl->AddRect(sheetMin, sheetMax, IM_COL32(170, 156, 112, 255), 0, 0, S(1));
    paperClip(dl, ImVec2(sheetMin.x + S(40), sheetMin.y - S(18)), S(70));
    {
        const ImU32 col = IM_COL32(176, 30, 30, 70);
        // lobbyCols still has the last frame's value here, as it is cleared further down just
        // before the page is drawn. The stamp therefore follows a layout change one frame late.
        float cx = gUi.lobbyCols ? sheetMin.x + (sheetMax.x - sheetMin.x) * 0.36f : (sheetMin.x + sheetMax.x) / 2;
        ImVec2 c(cx, wp.y + wh - S(28));
        stampText(dl, ui(), S(26), c, col, -0.1f, "EYES ONLY");
        rotatedRect(dl, c, ImVec2(S(150), S(24)), S(3), col);
    }

    // 7. The tab strip.
    const int *list = s.internet ? kInternetTabs : kBaseTabs;
    int count = s.internet ? 3 : 1;
    int at = -1;
    for (int i = 0; i < count; i++)
        if (list[i] == gUi.tab) at = i;
    // The current tab may be missing from the strip, for instance ONLINE once s.internet is no
    // longer set. SETTINGS is in both lists at index 0, so the window falls back to it and drops
    // the picker.
    if (at < 0) {
        gUi.tab = OV_TAB_SETTINGS;
        gUi.picking = false;
        at = 0;
    }
    const char *labels[3];
    for (int i = 0; i < count; i++) labels[i] = kTabs[list[i]];
    ImGui::SetCursorScreenPos(ImVec2(sheetMin.x + S(110), sheetMin.y + S(10)));
    // tabStrip works in strip positions, which list turns back into tab constants: position 1 with
    // internet is OV_TAB_ONLINE, whose value is 0.
    int chosen = at;
    tabStrip(labels, count, &chosen, sheetMax.x - sheetMin.x - S(110) - S(36));
    if (chosen != at) {
        gUi.tab = list[chosen];
        gUi.picking = false;
        if (gUi.tab == OV_TAB_ONLINE) gUi.wantRefresh = true;
    }

    // 8. The page.
    ImVec2 pageMin(sheetMin.x + S(36), ImGui::GetCursorScreenPos().y + S(6));
    ImVec2 pageMax(sheetMax.x - S(36), sheetMax.y - S(24));
    // Cleared before the page draws, so the flag holds after this point only if the page raises it
    // again. The prompts below rely on that.
    gUi.lobbyCols = false;
    // Puts the tab into the ImGui ids, so widgets with the same label on two tabs do not share
    // state.
    ImGui::PushID(gUi.tab);
    ImGui::SetCursorScreenPos(pageMin);
    if (ovUiTestPage)
        ovUiTestPage(s, pageMin, pageMax);
    else if (gUi.tab == OV_TAB_PLAYER)
        playerPage(s, pageMin, pageMax);
    else if (gUi.tab == OV_TAB_SETTINGS)
        settingsTab(s, pageMin, pageMax);
    else
        onlinePage(s, pageMin, pageMax);
    ImGui::PopID();

    // 9. The status line.
    {
        char line[128];
        snprintf(line, sizeof line, "> %s", s.status[0] ? s.status : "standing by");
        dl->AddText(type(), S(19), ImVec2(sheetMin.x, wp.y + wh - S(40)), INK, line);
    }

    // 10. Prompts, right to left from the sheet's right edge.
    {
        // The foreground list is painted over the windows, so the prompts stay visible above a
        // popup or modal.
        ImDrawList *fg = ImGui::GetForegroundDrawList();
        float x = sheetMax.x, y = wp.y + wh - S(44), h = S(28);
        // prompt returns its width, so it is first drawn far off screen just to measure it. From x
        // 1000 a prompt 120 wide is drawn at 880, and x moves on to 854 for the next one (with S
        // unscaled).
        auto put = [&](ImGuiKey key, const char *text) {
            float w = prompt(fg, ImVec2(-10000, -10000), key, text, h, 0, 0, 0);
            x -= w;
            prompt(fg, ImVec2(x, y), key, text, h, 0, 0, 0);
            x -= S(26);
        };
        if (s.internet) put(OvKey_GamepadL1, "TABS");
        // The same four flags that the back chain below clears. Keep the two in step, or the
        // prompt will say CLOSE where the key goes back.
        bool sub = gUi.picking || gUi.arenaPick || gUi.wsetEdit || gUi.matchesUp;
        put(OvKey_GamepadFaceRight, sub ? "BACK" : "CLOSE");
        put(OvKey_GamepadFaceDown, "SELECT");
        if (gUi.lobbyCols) {
            put(OvKey_GamepadR2, "COLUMNS");
            // put has already moved x on by the full S(26). Giving back all but S(6) sets the L2
            // glyph close to the left of R2, so the two read as one prompt.
            x += S(26) - S(6);
            float w = prompt(fg, ImVec2(-10000, -10000), OvKey_GamepadL2, nullptr, h, 0, 0, 0);
            prompt(fg, ImVec2(x - w, y), OvKey_GamepadL2, nullptr, h, 0, 0, 0);
        }
    }

    // 11. Pad navigation wraps vertically.
    ImGui::NavMoveRequestTryWrapping(ImGui::GetCurrentWindow(), ImGuiNavMoveFlags_WrapY);
    // The wrap request above needs the window to be current, so it has to stay before End.
    ImGui::End();

    // 12. Back: sub-pages first, then the overlay.
    if (freeForBack() && (ovAdKeyPressed(OvKey_Escape, false) || ovAdKeyPressed(OvKey_GamepadFaceRight, false))) {
        // One press undoes one level. keepOpen is written only when no sub-page is up, and
        // otherwise keeps the caller's value.
        if (gUi.picking)
            gUi.picking = false;
        else if (gUi.arenaPick)
            gUi.arenaPick = false;
        else if (gUi.wsetEdit || gUi.matchesUp)
            gUi.wsetEdit = gUi.matchesUp = false;
        else
            *keepOpen = 0;
    }

    // 13. The on-screen keyboard of whichever field owns it.
    ov::oskDraw();
}

// --- Widgets --------------------------------------------------------------------------------
void heading(const char *text) {
    // Text and rule go straight to the draw list, which does not move ImGui's cursor. The Dummy at
    // the end reserves their height, plus S(6) of space, for the layout.
    ImDrawList *dl = ImGui::GetWindowDrawList();
    ImVec2 p = ImGui::GetCursorScreenPos();
    ImVec2 ts = ui()->CalcTextSizeA(S(30), FLT_MAX, 0, text);
    dl->AddText(ui(), S(30), p, INK, text);
    ImVec2 r(p.x, p.y + ts.y + S(2));
    dl->AddLine(r, ImVec2(r.x + ts.x + S(64), r.y), GOLD, S(3));
    ImGui::Dummy(ImVec2(ts.x, ts.y + S(2) + S(3) + S(6)));
}

void label(const char *text) {
    ovAdPushFont(ui(), S(17));
    ImGui::PushStyleColor(ImGuiCol_Text, INK_DIM);
    ImGui::TextUnformatted(text);
    ImGui::PopStyleColor();
    ovAdPopFont();
}

// The spacer comes before the cursor is read, so the gap falls above the title. The rule covers
// the width left in the content region, whatever the title's length.
void section(const char *text) {
    ImGui::Dummy(ImVec2(0, S(6)));
    ImDrawList *dl = ImGui::GetWindowDrawList();
    ImVec2 p = ImGui::GetCursorScreenPos();
    ImVec2 ts = ui()->CalcTextSizeA(S(20), FLT_MAX, 0, text);
    dl->AddText(ui(), S(20), p, GOLD, text);
    float y = p.y + ts.y + S(1);
    dl->AddLine(ImVec2(p.x, y), ImVec2(p.x + ImGui::GetContentRegionAvail().x, y), alpha(GOLD, 110 / 255.0f), S(1));
    ImGui::Dummy(ImVec2(ts.x, ts.y + S(1) + S(1) + S(2)));
}

// The disabled flag stops the press and the halved alpha shows it. The flag is pushed and popped
// under the same condition, which keeps ImGui's stacks balanced.
bool plainButton(const char *text, bool disabled) {
    if (disabled) {
        ImGui::PushItemFlag(ImGuiItemFlags_Disabled, true);
        ImGui::PushStyleVar(ImGuiStyleVar_Alpha, ImGui::GetStyle().Alpha * 0.5f);
    }
    bool pressed = ImGui::Button(text);
    if (disabled) {
        ImGui::PopStyleVar();
        ImGui::PopItemFlag();
    }
    return pressed && !disabled;
}

bool stampButton(const char *text, bool enabled, ImVec2 size) {
    ImGuiStyle &st = ImGui::GetStyle();
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, S(3));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(S(22), S(10)));
    ImGui::PushStyleColor(ImGuiCol_Text, STAMP);
    ImGui::PushStyleColor(ImGuiCol_Border, STAMP);
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.69f, 0.12f, 0.12f, 0.06f));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.69f, 0.12f, 0.12f, 0.16f));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(0.69f, 0.12f, 0.12f, 0.28f));
    ovAdPushFont(ui(), S(26));
    // Pushed last and popped first: the style stack is last in, first out, and the two pops at the
    // end are meant for the border and padding.
    if (!enabled) {
        ImGui::PushItemFlag(ImGuiItemFlags_Disabled, true);
        ImGui::PushStyleVar(ImGuiStyleVar_Alpha, st.Alpha * 0.5f);
    }
    bool pressed = ImGui::Button(text, size);
    if (!enabled) {
        ImGui::PopStyleVar();
        ImGui::PopItemFlag();
    }
    ovAdPopFont();
    // These counts must match the pushes above, five colours and two variables. Change them
    // together.
    ImGui::PopStyleColor(5);
    ImGui::PopStyleVar(2);
    return pressed && enabled;
}

void rotatedRect(ImDrawList *dl, ImVec2 c, ImVec2 half, float thickness, ImU32 colour) {
    // The angle is the one ovUiRun gives stampText, so frame and lettering tilt alike. Screen y
    // grows downward, so -0.1 radians lifts the right side: a point 150 to the right of the centre
    // rises by about 15.
    const float a = -0.1f, cs = cosf(a), sn = sinf(a);
    ImVec2 pts[4];
    const float xs[4] = {-half.x, half.x, half.x, -half.x}, ys[4] = {-half.y, -half.y, half.y, half.y};
    for (int i = 0; i < 4; i++) pts[i] = ImVec2(c.x + xs[i] * cs - ys[i] * sn, c.y + xs[i] * sn + ys[i] * cs);
    dl->AddPolyline(pts, 4, colour, ImDrawFlags_Closed, thickness);
}

// A size of 0 or less means the total is not known, and just the amount done is written. 5242880
// of 10485760 bytes gives "5.0 / 10.0 MB   50%". The percentage multiplies before it divides,
// since whole-number division would otherwise give 0 until the end.
void megabytes(char *buf, int cap, long long done, long long size) {
    const double mib = 1024.0 * 1024.0;
    if (size > 0)
        snprintf(buf, (size_t)cap, "%.1f / %.1f MB   %d%%", done / mib, size / mib, (int)(done * 100 / size));
    else
        snprintf(buf, (size_t)cap, "%.1f MB", done / mib);
}

void photo(ImDrawList *dl, ImVec2 pos, ImVec2 size, int slot, bool lit) {
    ImVec2 end(pos.x + size.x, pos.y + size.y);
    dl->AddRectFilled(ImVec2(pos.x + S(4), pos.y + S(5)), ImVec2(end.x + S(4), end.y + S(5)), IM_COL32(0, 0, 0, 60));
    dl->AddRectFilled(pos, end, IM_COL32(244, 242, 234, 255));
    // The white border is 5% of the width on all four sides, so a print 200 wide has 10 around the
    // picture.
    float in = size.x * 0.05f;
    ImVec2 a(pos.x + in, pos.y + in), b(end.x - in, end.y - in);
    // An unknown slot, or a photo whose texture is 0, takes the grey card with the question mark
    // instead.
    if (slot >= 0 && slot < OV_PHOTOS && gUi.photoTex[slot]) {
        dl->AddImage((ImTextureID)(uintptr_t)gUi.photoTex[slot], a, b, ImVec2(0, 0), ImVec2(1, 1),
                     IM_COL32(255, 246, 226, 255));
    } else {
        ImU32 top = IM_COL32(150, 150, 146, 255), bottom = IM_COL32(96, 96, 92, 255);
        dl->AddRectFilledMultiColor(a, b, top, top, bottom, bottom);
        float fs = size.x * 0.4f;
        ImVec2 ts = ui()->CalcTextSizeA(fs, FLT_MAX, 0, "?");
        dl->AddText(ui(), fs, ImVec2((a.x + b.x - ts.x) / 2, (a.y + b.y - ts.y) / 2), IM_COL32(40, 40, 40, 255), "?");
    }
    if (lit) dl->AddRect(ImVec2(pos.x - S(3), pos.y - S(3)), ImVec2(end.x + S(3), end.y + S(3)), STAMP, 0, 0, S(3));
}

bool entryLine(const char *id, const char *hint, char *buf, int cap, float width, float fontSize, int flags,
               const char *oskTitle, OskFilter filter, const char *button) {
    ovAdPushFont(type(), fontSize);
    ImGui::SetNextItemWidth(width);
    bool go = ImGui::InputTextWithHint(id, hint, buf, (size_t)cap, flags | ImGuiInputTextFlags_EnterReturnsTrue);
    // Skipped when Enter has already committed the field in this frame. It follows the input
    // directly, before the button becomes the last item.
    if (!go && oskField(oskTitle, buf, cap, filter)) go = true;
    ovAdPopFont();
    ImGui::SameLine();
    // Callers may use the same button text, as saveField does with SAVE, so the field's id keeps
    // the buttons apart.
    ImGui::PushID(id);
    if (plainButton(button, !buf[0])) go = true;
    ImGui::PopID();
    // The button is disabled on an empty field, but Enter and the on-screen keyboard are not, so
    // the text is tested once more here.
    return go && buf[0];
}

// A small window (the scale stops at 0.5) would otherwise cut the sheet on
// both sides, buttons included.
ImVec2 paperFit(ImVec2 size) {
    // The inner limit of 1 keeps the size positive on a tiny display. Asked for 900 x 700 on 640 x
    // 480 with S(16) equal to 8, it gives 632 x 472.
    ImVec2 disp = ImGui::GetIO().DisplaySize;
    return ImVec2(fminf(size.x, fmaxf(disp.x - S(16), 1)), fminf(size.y, fmaxf(disp.y - S(16), 1)));
}

bool paperModal(const char *id, ImVec2 size, ImVec2 padding) {
    // Opens the popup again whenever it is found closed, so a caller dismisses the sheet for good
    // by no longer calling this.
    if (!ImGui::IsPopupOpen(id)) ImGui::OpenPopup(id);
    ImGuiIO &io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x / 2, io.DisplaySize.y / 2), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(paperFit(size));
    ImGui::PushStyleColor(ImGuiCol_PopupBg, PAPER_LT);
    ImGui::PushStyleColor(ImGuiCol_Border, PAPER_EDGE);
    ImGui::PushStyleColor(ImGuiCol_ModalWindowDimBg, ImVec4(0.02f, 0.02f, 0.02f, 0.62f));
    ImGui::PushStyleVar(ImGuiStyleVar_PopupBorderSize, S(2));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, padding);
    bool open = ImGui::BeginPopupModal(id, nullptr,
                                       ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                           ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                                           ImGuiWindowFlags_NoSavedSettings);
    // Popped before the result is returned, so the stacks balance whether the popup shows or not.
    // The caller calls EndPopup only on true.
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor(3);
    return open;
}

void saveField(const char *id, const char *hint, char *buf, int cap, float width, const char *oskLabel,
               int oskFilter, int cmd) {
    // entryLine is true only with text in the field, so an empty name cannot get here. send copies
    // the text into its command before the field is cleared.
    if (entryLine(id, hint, buf, cap, width, S(22), 0, oskLabel, (OskFilter)oskFilter, "SAVE")) {
        send(cmd, 0, buf);
        buf[0] = 0;
    }
}

void nameField(const OvSnapshot &s, float width) {
    char now[24];
    // The precision limits the read to 23 characters, which leaves room for the terminator.
    snprintf(now, sizeof now, "%.*s", (int)sizeof now - 1, s.name);
    // Copies the name in when the snapshot's differs from the one last copied, not when it differs
    // from the field. If the player commits "FOX" over "AGENT" while the snapshot still says
    // "AGENT", the field keeps "FOX". An active item holds the copy back unless the field is
    // empty.
    if ((!ImGui::IsAnyItemActive() || !gUi.name[0]) && strcmp(now, gUi.nameSeen) != 0) {
        memcpy(gUi.nameSeen, now, sizeof gUi.nameSeen);
        memcpy(gUi.name, now, sizeof gUi.name);
    }
    ovAdPushFont(type(), S(24));
    ImGui::SetNextItemWidth(width);
    const bool off = s.inLobby != 0;
    if (off) {
        ImGui::PushItemFlag(ImGuiItemFlags_Disabled, true);
        ImGui::PushStyleVar(ImGuiStyleVar_Alpha, ImGui::GetStyle().Alpha * 0.5f);
    }
    ImGui::InputText("##agent", gUi.name, sizeof gUi.name,
                     ImGuiInputTextFlags_CharsNoBlank | ImGuiInputTextFlags_AutoSelectAll);
    // Asks about the last item, so it must follow the InputText directly. It is true when an
    // edited field is left in any way, not just by Enter.
    bool committed = ImGui::IsItemDeactivatedAfterEdit();
    if (off) {
        ImGui::PopStyleVar();
        ImGui::PopItemFlag();
    }
    // Not offered in a room, where the field is disabled and the name must not change.
    if (!off && ov::oskField("AGENT NAME", gUi.name, sizeof gUi.name, ov::OSK_NAME)) committed = true;
    ovAdPopFont();
    if (committed && gUi.name[0]) send(OV_CMD_NAME, 0, gUi.name);
}

RowResult choiceRow(const PortMpOvRow &row, bool editable, float width, bool opensPage) {
    RowResult r;
    // The row's key scopes the ids "row" and "choices", which are the same for all rows. OpenPopup
    // and BeginPopup must both stay inside this scope to mean the same popup.
    ImGui::PushID(row.key);
    ImDrawList *dl = ImGui::GetWindowDrawList();
    const float H = S(38);
    ImVec2 p = ImGui::GetCursorScreenPos();
    ImVec2 end(p.x + width, p.y + H);
    // 1. The row's button; a live focused row owns left and right.
    bool clicked = ImGui::InvisibleButton("row", ImVec2(width > 1 ? width : 1, H));
    // A one-shot request: the first row drawn after it was raised takes the focus. It must follow
    // the button, since takeFocus acts on the last item.
    if (gUi.focusRow) {
        gUi.focusRow = false;
        takeFocus();
    }
    // A count of 0 makes a row read-only, whereas a negative one is live but has no list and can
    // only be stepped.
    bool live = editable && !row.locked && row.count != 0;
    bool hasFocus = ImGui::IsItemFocused();
    // Claims left and right for the focused row, so that they step the value instead of moving the
    // focus.
    if (live && hasFocus) ovAdOwnLeftRight();
    // 2. Highlight.
    r.focused = ImGui::IsItemHovered() || hasFocus;
    if (r.focused) {
        dl->AddRectFilled(p, end, alpha(STAMP, 0.08f));
        dl->AddRectFilled(p, ImVec2(p.x + S(4), end.y), STAMP);
    }
    // 3. Label and value.
    ImVec2 ls = ui()->CalcTextSizeA(S(21), FLT_MAX, 0, row.label);
    dl->AddText(ui(), S(21), ImVec2(p.x + S(14), p.y + (H - ls.y) / 2), live ? INK : INK_DIM, row.label);
    const char *value = row.value[0] ? row.value : "-";
    ImVec2 vs = type()->CalcTextSizeA(S(20), FLT_MAX, 0, value);
    float vy = p.y + (H - vs.y) / 2;
    if (live) {
        // 4. Arrows and steps.
        const float zone = S(26) + S(6);
        // The value ends where the right arrow's zone begins. With S unscaled, a right edge at 600
        // and a value 80 wide, the value starts at 488, a click from 568 on steps forward, and one
        // from 466 up to 488 steps back. The back zone thus covers the left arrow and a margin
        // around it.
        float vx = end.x - zone - vs.x;
        dl->AddText(type(), S(20), ImVec2(vx, vy), INK, value);
        ImU32 tri = r.focused ? STAMP : alpha(INK, 0.5f);
        float cy = p.y + H / 2, hh = S(6);
        float lx = vx - S(10);
        dl->AddTriangleFilled(ImVec2(lx - hh, cy), ImVec2(lx, cy - hh), ImVec2(lx, cy + hh), tri);
        float rx = end.x - S(14);
        dl->AddTriangleFilled(ImVec2(rx + hh, cy), ImVec2(rx, cy - hh), ImVec2(rx, cy + hh), tri);
        if (clicked) {
            // The button reports a mouse click on release, so a release in this frame tells the
            // mouse from a pad or keyboard press, for which the pointer's position means nothing.
            bool byMouse = ImGui::IsMouseReleased(ImGuiMouseButton_Left);
            float mx = ImGui::GetIO().MousePos.x;
            if (byMouse && mx >= end.x - zone)
                r.step = 1;
            else if (byMouse && mx >= lx - hh - S(6) && mx < vx)
                r.step = -1;
            else if (opensPage)
                r.open = true;
            else if (row.count <= 0 || !byMouse)
                r.step = 1;
            else
                ImGui::OpenPopup("choices");
        }
        // Skipped while an item is active, so the arrow keys do not step the row during text entry
        // or a held button.
        if (hasFocus && !ImGui::IsAnyItemActive()) {
            if (ovAdKeyPressed(OvKey_LeftArrow, true) || ovAdKeyPressed(OvKey_GamepadDpadLeft, true))
                r.step = -1;
            else if (ovAdKeyPressed(OvKey_RightArrow, true) || ovAdKeyPressed(OvKey_GamepadDpadRight, true))
                r.step = 1;
        }
    } else {
        // 5. Not live: the value at the right; a locked row says so.
        float vx = end.x - S(10) - vs.x;
        dl->AddText(type(), S(20), ImVec2(vx, vy), INK_DIM, value);
        // Shown only for a locked row under the pointer or focus; a row that is read-only for
        // another reason just has dimmed text.
        if (row.locked && r.focused) {
            ImVec2 fs = ui()->CalcTextSizeA(S(15), FLT_MAX, 0, "FIXED");
            dl->AddText(ui(), S(15), ImVec2(vx - S(16) - fs.x, p.y + (H - fs.y) / 2), alpha(STAMP, 0.7f), "FIXED");
        }
    }
    // 6. The choice list.
    ImGui::SetNextWindowPos(ImVec2(end.x - S(320), end.y), ImGuiCond_Appearing);
    ImGui::SetNextWindowSizeConstraints(ImVec2(S(320), 0), ImVec2(S(420), S(480)));
    if (ImGui::BeginPopup("choices")) {
        // True on the popup's first frame, when the list scrolls to the current choice. Doing so
        // on later frames would fight the player's own scrolling.
        bool appearing = ImGui::IsWindowAppearing();
        ovAdPushFont(type(), S(20));
        // Bounded by the table as well as the count, which may be larger. The choice is only
        // reported in r.pick; the caller has to send it.
        for (int i = 0; i < row.count && i < MPOV_CHOICES; i++) {
            ImGui::PushID(i);
            if (ImGui::Selectable(row.choice[i], i == row.cur)) r.pick = i;
            if (appearing && i == row.cur) ImGui::SetScrollHereY(0.5f);
            ImGui::PopID();
        }
        ovAdPopFont();
        ImGui::EndPopup();
    }
    // 7. The rule under the row.
    dl->AddLine(ImVec2(p.x, end.y), end, alpha(INK, 0.1f), S(1));
    ImGui::PopID();
    return r;
}
