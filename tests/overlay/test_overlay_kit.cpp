// The widget kit's layers, answers and fades, the theme's scale rule and
// fonts, and the glyph widths, headless on the overlay's own frames.
#include "overlay/overlay_fixture.h"

#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <thread>

namespace {

using OverlayKit = OverlayTest;

// Results are read by id: -2 stands for a layer ended by dismiss(), -1 for nothing to collect.
// Since -1 covers both "not answered yet" and "already collected", the second read of the same id
// is what proves that an answer is handed out once.
TEST_F(OverlayKit, AnswersOnceAtMost64KeptAndIdsNeverReused) {
    int a = ov::toast(ov::ToastDesc{});
    int b = ov::toast(ov::ToastDesc{});
    EXPECT_GT(b, a);
    ov::PopupDesc p;
    // The popup holds the input as soon as it is raised, before any frame has drawn it.
    int id = ov::popup(p);
    EXPECT_TRUE(ov::capturing());
    ov::dismiss(id);
    frame();
    EXPECT_EQ(ov::result(id), -2);
    EXPECT_EQ(ov::result(id), -1) << "collected once";
    EXPECT_FALSE(ov::capturing()) << "answered: no longer holds the input, while it fades";
    EXPECT_TRUE(ov::anyVisible());
    // Half a second of frames outlasts the popup's part; from here on the two toasts raised first
    // are what keeps anyVisible() true.
    for (int i = 0; i < 5; i++) frame(0.1);
    EXPECT_TRUE(ov::anyVisible()) << "toasts still live";

    std::vector<int> ids;
    for (int i = 0; i < 65; i++) ids.push_back(ov::toast(ov::ToastDesc{}));
    // Dismissed in the order they were raised, so ids[0] is the oldest answer. With 65 answers and
    // room for 64, only that one is lost: ids[1] and ids[64] mark the two ends of what is kept.
    for (int i : ids) ov::dismiss(i);
    frame();
    EXPECT_EQ(ov::result(ids[0]), -1) << "the 65th answer pushed the oldest out";
    EXPECT_EQ(ov::result(ids[1]), -2);
    EXPECT_EQ(ov::result(ids[64]), -2);
}

// Both toasts ask for 4 seconds and differ only in the hold time. 3 + 2 is more than 4, so the
// first is extended; 1 + 2 is not, so the second keeps its 4. Looking at 4.5 s falls between the
// two lifetimes.
TEST_F(OverlayKit, ToastLifetimeAndHold) {
    ov::ToastDesc d;
    d.seconds = 4;
    d.holdSeconds = 3;
    d.hold.key = OvKey_Enter;
    int longLived = ov::toast(d);
    // The descriptor is reused with another hold time; the expectations below count on the first
    // toast still having its 3.
    d.holdSeconds = 1;
    int keeps = ov::toast(d);
    frame();
    for (int i = 0; i < 45; i++) frame(0.1);  // 4.5 s
    EXPECT_EQ(ov::result(keeps), -2) << "hold 1, seconds 4: keeps 4";
    EXPECT_EQ(ov::result(longLived), -1) << "hold 3 + 2 > 4: lives 11";
    // Holding the key for the hold time answers 1.
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_RETURN;
    portOverlayOnEvent(&e);
    // No key-up is sent, so Enter stays down for 3.2 s, just past the hold of 3. That ends near
    // 7.7 s, well before the toast's 11, so the answer 1 cannot be confused with its running out.
    for (int i = 0; i < 32; i++) frame(0.1);
    EXPECT_EQ(ov::result(longLived), 1);
}

TEST_F(OverlayKit, PopupButtonsClampedAndZeroButtonsDrawFinite) {
    const char *labels[] = {"A", "B", "C", "D", "E", "F"};
    int six = portOverlayPopup("six", "text", labels, 6, 5);
    // The same labels with a count of 0. The cancel index is 0 as well, and Escape below answers
    // with it although no such button exists.
    int none = portOverlayPopup("none", "no buttons", labels, 0, 0);
    frame();
    frame();
    ImDrawData *dd = ImGui::GetDrawData();
    ASSERT_NE(dd, nullptr);
    // A division by zero in the layout would surface as an infinite or NaN vertex, so the whole
    // draw data is walked, not just the popup's part. The assert stops at the first bad vertex.
    for (int l = 0; l < dd->CmdListsCount; l++)
        for (const ImDrawVert &v : dd->CmdLists[l]->VtxBuffer)
            ASSERT_TRUE(std::isfinite(v.pos.x) && std::isfinite(v.pos.y)) << "a button row of 0 divides nothing";
    // Escape answers the topmost's cancel (the 0-button popup, raised last).
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_ESCAPE;
    portOverlayOnEvent(&e);
    frame();
    EXPECT_EQ(ov::result(none), 0);
    // Escape reached only the topmost popup: this one is still unanswered, and its own dismissal
    // below gives the -2.
    EXPECT_EQ(ov::result(six), -1);
    ov::dismiss(six);
    frame();
    EXPECT_EQ(ov::result(six), -2);
}

// Two toasts in one corner stack, at the window's scale: once both are in,
// the second's card starts 12 below the first's; while the first fades out,
// the second moves up to its place without a jump.
TEST_F(OverlayKit, ToastsOfOneCornerStack) {
    // Capturing is switched on before the first frame, as the positions below are read from the
    // recorded texts.
    overlayCaptureTexts();
    OverlayFake::width = 1280;  // scale 0.65
    OverlayFake::height = 720;
    ov::ToastDesc d;
    d.seconds = 30;
    d.text = "first notice";
    int first = ov::toast(d);
    d.text = "second notice";
    ov::toast(d);
    frame();
    // Long enough for both cards to finish coming in; measured earlier, they could still be
    // moving.
    frame(0.5);
    const float s = ovThemeScale();
    ASSERT_FLOAT_EQ(s, 0.65f);
    const DrawnText *a = DrawnTexts::holding("first notice"), *b = DrawnTexts::holding("second notice");
    ASSERT_TRUE(a && b) << DrawnTexts::drawn();
    // One line of text, 16 above and below it inside the card.
    const float card = ImGui::GetFont()->CalcTextSizeA(20 * s, FLT_MAX, 0, "first notice").y + 2 * 16 * s;
    const float top = a->pos.y;
    // (Text is drawn on whole pixels.)
    EXPECT_NEAR(top, (28 + 16) * s, 1) << "the first card at the corner's margin";
    EXPECT_NEAR(b->pos.y - top, card + 12 * s, 1);
    EXPECT_EQ(b->pos.x, a->pos.x);

    ov::dismiss(first);
    // Positions are kept as numbers and the text is looked up again after each frame, so every
    // comparison is between two frames' own values.
    float last = b->pos.y;
    // Ten steps cover 0.3 s. The way up is about 41.6, and a single frame may take less than half
    // of it, 20.8; snapping into place would fail that. Standing still for a frame is allowed,
    // moving down is not, and the last frame must have arrived exactly.
    for (int i = 0; i < 10; i++) {
        frame(0.03);
        const DrawnText *now = DrawnTexts::holding("second notice");
        ASSERT_TRUE(now);
        EXPECT_LE(now->pos.y, last) << "frame " << i;
        EXPECT_LT(last - now->pos.y, (card + 12 * s) / 2) << "no jump, frame " << i;
        last = now->pos.y;
    }
    EXPECT_EQ(last, top) << "in the first one's place";
}

// The prompt's caption gap and the tab strip's baseline are design pixels
// like every other length of the kit.
TEST_F(OverlayKit, PromptGapAndTabBaselineFollowTheScale) {
    OverlayFake::width = 3840;
    OverlayFake::height = 2160;
    // The banner gives the overlay something to show, so that the frame sets up a context and the
    // scale; it is taken away again before the kit is called directly.
    portOverlaySetBanner("x");
    frame();
    portOverlaySetBanner(nullptr);
    ASSERT_FLOAT_EQ(ovThemeScale(), 2.0f);
    // From here the test runs its own Dear ImGui frame, because the kit's functions need a current
    // window to draw in. The End and Render at the bottom must stay paired with these calls.
    ImGui::NewFrame();
    ImGui::Begin("kit scale", nullptr, ImGuiWindowFlags_NoSavedSettings);
    const float h = 48;
    // Without a caption the returned width is the glyph alone, which leaves gap and caption as the
    // only difference to the second call.
    const float glyph = ov::prompt(nullptr, ImVec2(0, 0), OvKey_GamepadFaceDown, nullptr, h, 0, 0, 0);
    // fontUi can be null when no interface font was loaded; the caption is then measured in Dear
    // ImGui's current font.
    ImFont *f = ov::fontUi ? ov::fontUi : ImGui::GetFont();
    const float caption = f->CalcTextSizeA(h * 0.72f, FLT_MAX, 0, "SEND").x;
    // The gap is 8 design pixels, 16 at scale 2. A gap that ignored the scale would come out 8
    // short.
    EXPECT_FLOAT_EQ(ov::prompt(nullptr, ImVec2(0, 0), OvKey_GamepadFaceDown, "SEND", h, 0, 0, 0),
                    glyph + 16 + caption);

    // The baseline's height beside a line of the same colour 2 thick.
    const ImU32 col = (ov::INK & ~IM_COL32_A_MASK) | (63u << IM_COL32_A_SHIFT);
    // Measures the height covered by vertices of this colour from a given index on. Alpha is
    // ignored because the soft edge of an anti-aliased line has the same colour at alpha 0, and
    // that edge belongs to the thickness. If nothing matches, the result is minus infinity, which
    // equals no real line.
    auto spread = [&](ImDrawList *dl, int from) {
        float lo = FLT_MAX, hi = -FLT_MAX;
        for (int i = from; i < dl->VtxBuffer.Size; i++)
            if ((dl->VtxBuffer[i].col & ~IM_COL32_A_MASK) == (col & ~IM_COL32_A_MASK)) {
                lo = fminf(lo, dl->VtxBuffer[i].pos.y);
                hi = fmaxf(hi, dl->VtxBuffer[i].pos.y);
            }
        return hi - lo;
    };
    ImDrawList *win = ImGui::GetWindowDrawList();
    // The window's list already holds its background and frame; only what the strip adds after
    // this index is measured.
    const int before = win->VtxBuffer.Size;
    const char *labels[] = {nullptr};
    int current = 0;
    ov::tabStrip(labels, 1, &current, 400);
    ImDrawList *fg = ImGui::GetForegroundDrawList();
    int at = fg->VtxBuffer.Size;
    // One design pixel at scale 2 is the thickness the baseline should have, so this line is the
    // reference.
    fg->AddLine(ImVec2(0, 100), ImVec2(400, 100), col, 2);
    const float two = spread(fg, at);
    at = fg->VtxBuffer.Size;
    fg->AddLine(ImVec2(0, 200), ImVec2(400, 200), col, 1);
    ASSERT_GT(two, spread(fg, at)) << "the measure tells the thicknesses apart";
    EXPECT_FLOAT_EQ(spread(win, before), two);
    ImGui::End();
    ImGui::Render();
}

// In a 320 x 240 window (scale 0.5) every layer lies inside it, and so do
// the buttons the pad answers a popup with.
TEST_F(OverlayKit, LayersFitASmallWindow) {
    overlayCaptureTexts();
    OverlayFake::width = 320;
    OverlayFake::height = 240;
    ov::ToastDesc t;
    t.seconds = 30;
    t.text = "a notice";
    ov::toast(t);
    ov::SidebarDesc sd;
    sd.title = "ROWS";
    // At scale 0.5 this asks for 450 pixels and the popup's 1400 for 700, both wider than the
    // window, so each must be narrowed to fit.
    sd.width = 900;
    sd.items[0].label = "ONE";
    sd.itemCount = 1;
    ov::sidebar(sd);
    ov::PopupDesc p;  // raised last: the topmost
    p.title = "A LONG QUESTION";
    p.text = "A question long enough to wrap over many lines in a narrow window, and more: the card grows with its "
             "text until the window stops it, and the buttons stay where the pad can reach them.";
    p.size = ImVec2(1400, 0);
    // An anchor near the bottom right corner pushes the card towards the edges, where a missing
    // clamp would show.
    p.anchor = ImVec2(0.9f, 0.9f);
    p.buttons[0] = ov::PopupButton{"YES", true};
    p.buttons[1] = ov::PopupButton{"NO", false};
    p.buttonCount = 2;
    // Cancel is the second button, so the 0 expected at the end can only come from accepting the
    // first.
    p.cancelButton = 1;
    int ask = ov::popup(p);
    for (int i = 0; i < 8; i++) frame(0.1);
    ASSERT_FLOAT_EQ(ovThemeScale(), 0.5f);
    int windows = 0;
    for (ImGuiWindow *w : ImGui::GetCurrentContext()->Windows) {
        // The context also keeps windows that are no longer drawn, hence the test for Active.
        // Names are matched by a part of them.
        if (!w->Active || (!strstr(w->Name, "##ovpopup") && !strstr(w->Name, "##ovside"))) continue;
        windows++;
        EXPECT_GE(w->Pos.x, 0) << w->Name;
        EXPECT_GE(w->Pos.y, 0) << w->Name;
        EXPECT_LE(w->Pos.x + w->Size.x, 320.01f) << w->Name;
        EXPECT_LE(w->Pos.y + w->Size.y, 240.01f) << w->Name;
    }
    // Without this count the loop would pass even if it had matched no window. The toast is
    // checked by its text instead.
    EXPECT_EQ(windows, 2);
    const DrawnText *notice = DrawnTexts::holding("a notice");
    ASSERT_TRUE(notice) << DrawnTexts::drawn();
    EXPECT_GE(notice->pos.x, 0);
    EXPECT_LE(notice->right, 320);
    // The button the pad holds (the popup's first) is in sight.
    ImGuiContext &g = *ImGui::GetCurrentContext();
    ASSERT_TRUE(g.NavWindow && strstr(g.NavWindow->Name, "##ovpopup"));
    // Dear ImGui stores the focus rectangle relative to its window, so it is made absolute before
    // it is held against the screen.
    const ImRect focus = ImGui::WindowRectRelToAbs(g.NavWindow, g.NavWindow->NavRectRel[0]);
    EXPECT_GE(focus.Min.x, 0);
    EXPECT_GE(focus.Min.y, 0);
    EXPECT_LE(focus.Max.x, 320);
    EXPECT_LE(focus.Max.y, 240);
    // The pad's south button answers the focused first button.
    send(pad(SDL_CONTROLLER_BUTTON_A, true));
    // Press and release each get a frame of their own, so the button is seen going down and coming
    // up.
    frame();
    send(pad(SDL_CONTROLLER_BUTTON_A, false));
    frame();
    EXPECT_EQ(ov::result(ask), 0);
}

// One thread raises and dismisses 200 layers, every third a popup, while this one draws. The id
// list belongs to the raising thread until join(); only the atomic flag is shared before that.
TEST_F(OverlayKit, LayersRaisedFromAnotherThreadWhileFramesRun) {
    std::atomic<bool> done{false};
    std::vector<int> got;
    std::thread t([&] {
        for (int i = 0; i < 200; i++) {
            int id = i % 3 == 0 ? ov::popup(ov::PopupDesc{}) : ov::toast(ov::ToastDesc{});
            ov::dismiss(id);
            got.push_back(id);
        }
        done = true;
    });
    // The bound ends the loop even if the other thread is slow; join() then waits for the rest.
    for (int i = 0; i < 400 && !done; i++) frame();
    t.join();
    // Takes in whatever was raised or dismissed after the last frame of the loop.
    frame();
    std::set<int> unique(got.begin(), got.end());
    EXPECT_EQ(unique.size(), got.size());
    // A single lost dismissal of a popup would still be holding the input here.
    EXPECT_FALSE(ov::capturing());
}

TEST_F(OverlayKit, AlphaFades) {
    // Half of 255 is 127.5, cut to 127, not rounded up. Factors outside 0..1 are held to the
    // range: 2 leaves the colour as it is, -1 clears its alpha.
    EXPECT_EQ(ov::alpha(ov::INK, 0.5f) >> IM_COL32_A_SHIFT, 127u);
    EXPECT_EQ(ov::alpha(ov::INK, 2), ov::INK);
    EXPECT_EQ(ov::alpha(ov::INK, -1), ov::INK & ~IM_COL32_A_MASK);
}

// 1280 x 720 is 0.667 of 1920 x 1080 and wants 0.65; 1366 x 768 is 0.711 and wants 0.7, so the
// scale moves in steps of 0.05. The 600 x 400 and 8000 x 5000 rows pin the limits: 0.5 at the
// bottom, 3 at the top.
TEST(OverlayTheme, ScaleRule) {
    struct {
        float w, h, s;
    } cases[] = {{1920, 1080, 1.0f}, {1280, 720, 0.65f}, {3840, 2160, 2.0f},
                 {600, 400, 0.5f},   {8000, 5000, 3.0f}, {1366, 768, 0.7f}};
    for (auto c : cases) EXPECT_FLOAT_EQ(ovThemeScaleFor(c.w, c.h), c.s) << c.w << "x" << c.h;
}

// The file a font of the atlas was loaded from ("" for none): once the atlas
// is built, Dear ImGui names each font after its file.
std::string fontFile(const ImFont *f) {
    if (!f || !f->ConfigData) return "";
    std::string name = f->ConfigData->Name;
    // The name has the pixel size after a comma, which is cut off; a name without a comma is
    // returned whole.
    return name.substr(0, name.find(','));
}

// Loads the fonts from a folder of the case's files into a context of its
// own; the overlay's context, fonts and folder are put back afterwards.
TEST(OverlayTheme, FontsTakeTheFirstFileThatLoads) {
    namespace fs = std::filesystem;
    const fs::path system = "/usr/share/fonts/truetype/dejavu";
    const char *sans = "DejaVuSans.ttf", *monoBold = "DejaVuSansMono-Bold.ttf", *mono = "DejaVuSansMono.ttf";
    for (const char *f : {sans, monoBold, mono})
        if (!fs::exists(system / f)) GTEST_SKIP() << "no " << (system / f) << " on this machine";
    // The built-in font's name is asked of a throwaway atlas instead of being written down here.
    // It is returned as a string, so it outlives that atlas.
    const std::string builtIn = [] {
        ImFontAtlas a;
        ImFont *f = a.AddFontDefault();
        a.Build();
        return fontFile(f);
    }();

    struct Case {
        const char *name;
        std::vector<const char *> files;   // copied from the system's folder
        std::vector<const char *> broken;  // present under the name but no font
        const char *ui, *type;             // the files taken; null: built-in / the interface font
        std::vector<const char *> cut = {};  // copied cut short, as a full disk leaves them
    } cases[] = {
        {"all", {sans, monoBold, mono}, {}, sans, monoBold},
        {"plain mono beside the interface font", {sans, mono}, {}, sans, mono},
        {"plain mono alone", {mono}, {}, nullptr, mono},
        {"no mono", {sans}, {}, sans, nullptr},
        {"none", {}, {}, nullptr, nullptr},
        {"a broken bold mono is passed over", {sans, mono}, {monoBold}, sans, mono},
        {"every file broken", {}, {sans, monoBold, mono}, nullptr, nullptr},
        {"a cut interface font is passed over", {monoBold}, {}, nullptr, monoBold, {sans}},
    };
    // The files in the order they are tried, interface font first.
    const std::vector<std::vector<const char *>> tried = {{sans}, {monoBold, mono}};
    // mkdtemp writes the final name into this array, so it cannot be a string literal.
    char tmpl[] = "/tmp/qv_fonts_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path dir = tmpl;

    const OvFontDirRestore restore(dir);

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, or a file left by the previous one would be found and taken.
        for (const fs::directory_entry &e : fs::directory_iterator(dir)) fs::remove(e.path());
        for (const char *f : c.files) fs::copy_file(system / f, dir / f);
        for (const char *f : c.cut) {
            fs::copy_file(system / f, dir / f);
            // Three eighths of the file keep its beginning, so it still starts like a real font
            // while the data further on is gone.
            fs::resize_file(dir / f, fs::file_size(dir / f) * 3 / 8);
        }
        for (const char *f : c.broken) {
            // A font's own tag and table count, then no tables: the atlas
            // would assert on it.
            FILE *out = fopen((dir / f).c_str(), "wb");
            ASSERT_NE(out, nullptr);
            const unsigned char junk[64] = {0, 1, 0, 0, 0, 9};
            fwrite(junk, 1, sizeof junk, out);
            fclose(out);
        }
        ovThemeSetFontDir(dir.c_str());
        // Cleared before loading, since the previous case destroyed the context whose atlas held
        // these fonts.
        ov::fontUi = ov::fontType = nullptr;

        ImGuiContext *ctx = ImGui::CreateContext();
        // CreateContext leaves an already current context in place, so the new one has to be
        // selected explicitly.
        ImGui::SetCurrentContext(ctx);
        ::testing::internal::CaptureStderr();
        ovThemeLoadFonts();
        std::string log = ::testing::internal::GetCapturedStderr();
        ImGuiIO &io = ImGui::GetIO();
        ASSERT_TRUE(io.Fonts->Build()) << "the atlas builds from what was taken";

        std::string lines;
        auto has = [](const std::vector<const char *> &v, const char *f) {
            for (const char *x : v)
                if (strcmp(x, f) == 0) return true;
            return false;
        };
        // Rebuilds the expected log by the loader's rule: a bad file adds a line and the search
        // goes on, a good one adds a line and ends its list, an absent one says nothing. With a
        // broken bold mono that makes three lines: sans taken, bold skipped, plain mono taken.
        for (const std::vector<const char *> &list : tried)
            for (const char *f : list) {
                if (has(c.broken, f) || has(c.cut, f)) {
                    lines += "qv: overlay: font " + (dir / f).string() + " is not a usable font file; skipped\n";
                } else if (has(c.files, f)) {
                    lines += "qv: overlay: font " + (dir / f).string() + "\n";
                    break;
                }
            }
        EXPECT_EQ(log, lines) << "one line a font taken, with its path, and one a broken file passed over";
        EXPECT_EQ(fontFile(ov::fontUi), c.ui ? c.ui : builtIn);
        if (c.ui) {
            EXPECT_FLOAT_EQ(ov::fontUi->FontSize, OV_FONT_PX);
        }
        if (c.type) {
            EXPECT_EQ(fontFile(ov::fontType), c.type);
            EXPECT_NE(ov::fontType, ov::fontUi);
            EXPECT_FLOAT_EQ(ov::fontType->FontSize, OV_FONT_PX);
        } else {
            // The same pointer is wanted, not merely an equal font, and this holds too when the
            // interface font is itself the built-in one.
            EXPECT_EQ(ov::fontType, ov::fontUi) << "no typewriter file: the interface font serves";
        }
        EXPECT_EQ(io.FontDefault, ov::fontUi);
        ImGui::DestroyContext(ctx);
    }
}

using OverlayGlyphs = OverlayTest;

TEST_F(OverlayGlyphs, WidthsFamiliesAndRanges) {
    OverlayFake::width = 1920;
    portOverlaySetBanner("x");
    frame();  // a context with the built-in font
    using namespace ov;
    GlyphStyle st;
    // The same button at the same height differs by family: 68 wide here, a square 42 on the next
    // line.
    EXPECT_FLOAT_EQ(buttonGlyphWidth(PadFamily::Xbox, Glyph::L1, 42, st), 68);
    EXPECT_FLOAT_EQ(buttonGlyphWidth(PadFamily::OsselPro, Glyph::L1, 42, st), 42);
    EXPECT_FLOAT_EQ(buttonGlyphWidth(PadFamily::Xbox, Glyph::L3, 42, st), 42);
    EXPECT_FLOAT_EQ(buttonGlyphWidth(PadFamily::Xbox, Glyph::Touchpad, 42, st), 68);
    float enter = ImGui::GetFont()->CalcTextSizeA(25, FLT_MAX, 0, "Enter").x;
    // A key cap grows with its label, the text plus 24, but is never narrower than it is high.
    EXPECT_FLOAT_EQ(buttonGlyphWidth(PadFamily::Keyboard, Glyph::South, 42, st), fmaxf(42, enter + 24));
    EXPECT_FLOAT_EQ(buttonGlyphWidth((PadFamily)11, Glyph::L1, 42, st), 68) << "above 10 measures as Generic";
    EXPECT_STREQ(padFamilyName((PadFamily)11), "");
    // A glyph value out of range still measures as a square, so a layout built on the width keeps
    // its place for it.
    EXPECT_FLOAT_EQ(buttonGlyphWidth(PadFamily::Xbox, (Glyph)34, 42, st), 42);
    ImDrawList *dl = ImGui::GetForegroundDrawList();
    int before = dl->VtxBuffer.Size;
    // Three calls that must add no vertices: an unknown glyph and a missing draw list still return
    // the width, a height of 0 returns 0.
    EXPECT_FLOAT_EQ(drawButtonGlyph(dl, PadFamily::Xbox, (Glyph)34, ImVec2(50, 50), 42, st), 42);
    EXPECT_FLOAT_EQ(drawButtonGlyph(nullptr, PadFamily::Xbox, Glyph::L1, ImVec2(50, 50), 42, st), 68);
    EXPECT_FLOAT_EQ(drawButtonGlyph(dl, PadFamily::Xbox, Glyph::L1, ImVec2(50, 50), 0, st), 0);
    EXPECT_EQ(dl->VtxBuffer.Size, before) << "nothing drawn";
    // The counter-check: a valid glyph does add vertices, so the unchanged count above means
    // something.
    drawButtonGlyph(dl, PadFamily::PS4, Glyph::North, ImVec2(50, 50), 42, st);
    EXPECT_GT(dl->VtxBuffer.Size, before);
    EXPECT_EQ(padFamilyFromSdl2Type(2), PadFamily::Xbox);
    EXPECT_EQ(padFamilyFromSdl2Type(1), PadFamily::Xbox360);
    EXPECT_EQ(padFamilyFromSdl2Type(0), PadFamily::Generic);
    // A type number outside the known ones gets the same family as 0.
    EXPECT_EQ(padFamilyFromSdl2Type(14), PadFamily::Generic);
    // The face layout set here decides what glyphForKey returns: with East accepting, the key for
    // the lower button shows East and the one for the left button shows North.
    setPadDevice(PadFamily::OsselPro, FaceLayout::EastAccepts);
    EXPECT_EQ(glyphForKey(OvKey_GamepadFaceDown), Glyph::East);
    EXPECT_EQ(glyphForKey(OvKey_GamepadFaceLeft), Glyph::North);
}

}  // namespace
