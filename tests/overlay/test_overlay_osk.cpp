// The on-screen keyboard on real Dear ImGui frames: one field and the
// keyboard after it, as the dossier window draws them, driven by pad keys,
// typed characters, the on-screen keys and the clipboard.
#include "overlay/overlay_fixture.h"
#include "overlay/ov_imgui.h"
#include "overlay/ov_osk_internal.h"

#include <imgui_internal.h>

#include <functional>
#include <memory>

namespace overlay_osk_test {

namespace {

using namespace ov;
namespace K = ov::osk;

// Drives the keyboard headlessly, one ImGui frame at a time. A test opens the keyboard with open()
// or by acting on the field, then feeds events through field(), tap() and typed(), or presses
// on-screen keys directly through pressKey() and pressChar(). The edit lives in K::state() while
// the keyboard is up and reaches the field's buffer only when it closes. K::state() and the ImGui
// context outlive a single test, so SetUp and TearDown both reset the keyboard and the input.
class OverlayOsk : public OverlayTest {
  public:  // the editing table's steps call the helpers
    void SetUp() override {
        OverlayTest::SetUp();
        K::reset();
        portOverlaySetBanner("x");
        frame();  // the context, the theme and the built-in font
        portOverlaySetBanner(nullptr);
        ovAdClearInput(false);
        setPadDevice(PadFamily::Xbox, FaceLayout::SouthAccepts);
        ImGui::SetClipboardText("");
        memset(buf, 0, sizeof buf);
    }
    void TearDown() override {
        K::reset();
        // Drops any popup a test left open, since the context's popup stack would otherwise carry
        // it into the next test.
        ImGui::GetCurrentContext()->OpenPopupStack.resize(0);
        ovAdClearInput(false);
        OverlayTest::TearDown();
    }

    // One frame of a dossier page: the field, its keyboard call, then the
    // keyboard itself. Returns what oskField returned.
    bool field(std::vector<OvEv> evs = {}) {
        // Events go in before NewFrame, which is where ImGui turns queued input into this frame's
        // key and mouse state.
        ovAdFeed(evs.data(), (int)evs.size());
        ImGuiIO &io = ImGui::GetIO();
        io.DeltaTime = 1.0f / 60;
        io.DisplaySize = display;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(100, 100));
        ImGui::SetNextWindowSize(ImVec2(600, 400));
        ImGui::Begin("dossier", nullptr, ImGuiWindowFlags_NoSavedSettings);
        ImGui::InputText("##field", dst, (size_t)(cap > 0 ? cap : 1));
        fieldRect = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
        // Called straight after InputText, while the field is still the last submitted item. It
        // also runs before oskDraw, so a result produced while the keyboard is drawn can be
        // collected on the next frame at the earliest.
        bool got = oskField(label, dst, cap, filter);
        if (got) delivered++;
        oskDraw();
        ImGui::End();
        ImGui::Render();
        return got;
    }
    void frames(int n) {
        for (int i = 0; i < n; i++) field();
    }
    // Press and release take a frame each, so the key is seen down for one whole frame. Whatever
    // the press closes is therefore already collected by the owner in the release frame.
    void tap(ImGuiKey k) {
        field({OvEv{EV_PAD_BUTTON, k, 1, 0, 0, 0}});
        field({OvEv{EV_PAD_BUTTON, k, 0, 0, 0, 0}});
    }
    // All the characters arrive in one frame, in order, so a refused one must not stop those after
    // it.
    void typed(std::initializer_list<unsigned> chars) {
        std::vector<OvEv> evs;
        for (unsigned c : chars) evs.push_back(OvEv{EV_CHAR, 0, 0, 0, 0, c});
        field(evs);
    }
    // The on-screen key with this label, or the character key of this code.
    static const K::Key *find(const char *labelOrNull, int code) {
        // Static because the returned pointer points into it. The next find() overwrites the
        // layout, so use a key before looking up another. Only the page now showing is searched: a
        // key of another mode gives nullptr.
        static K::Layout L;
        L = K::layout(K::state().mode, K::state().filter);
        for (auto &row : L)
            for (auto &k : row)
                if (labelOrNull ? (k.label && strcmp(k.label, labelOrNull) == 0) : (!k.label && k.code == code))
                    return &k;
        return nullptr;
    }
    // Bypasses ImGui's navigation and clicks and presses the key itself, then runs a frame. A
    // failed ASSERT leaves only this helper, which keeps the null key from being dereferenced.
    void pressKey(const char *l) {
        const K::Key *k = find(l, 0);
        ASSERT_NE(k, nullptr) << l;
        K::press(*k);
        field();
    }
    void pressChar(int c) {
        const K::Key *k = find(nullptr, c);
        ASSERT_NE(k, nullptr) << (char)c;
        K::press(*k);
        field();
    }
    // Must start with the keyboard closed. The request is picked up by the next oskField call, and
    // later steps rely on the third frame having put the focus on the first key.
    void open(OskFilter f, int c, const char *init) {
        filter = f;
        cap = c;
        snprintf(buf, sizeof buf, "%s", init);
        oskOpenNext();
        frames(3);  // opened, drawn, first key focused
        ASSERT_TRUE(K::state().open);
    }
    // Aims at the rectangle saved by the latest field(), so at least one frame must have been
    // drawn before.
    void click() {
        ImVec2 c = fieldRect.GetCenter();
        field({OvEv{EV_MOUSE_POS, 0, 0, c.x, c.y, 0}, OvEv{EV_MOUSE_BUTTON, 0, 1, 0, 0, 0}});
        field({OvEv{EV_MOUSE_BUTTON, 0, 0, 0, 0, 0}});
    }

    char buf[64];
    char *dst = buf;  // the field's buffer, cap bytes
    // Counts the terminator: a cap of 24 leaves 23 bytes of text. Change it together with dst.
    int cap = 64;
    OskFilter filter = OSK_ANY;
    const char *label = "AGENT NAME";
    ImRect fieldRect;
    // How many times oskField returned true; a BACK does not raise it.
    int delivered = 0;
    ImVec2 display = ImVec2(1920, 1080);
};

// Each row: a field, what the player does, and where the edit ends up.
TEST_F(OverlayOsk, EditingTable) {
    // The expected text and cursor are those of K::state(), not of buf. The cursor counts bytes,
    // so it stands at 4 after "a" and a three-byte euro sign.
    struct Case {
        const char *name;
        OskFilter filter;
        int cap;
        const char *init;
        std::function<void(OverlayOsk &)> act;
        const char *text;
        int cur;
        K::Mode mode;
    };
    const Case cases[] = {
        {"name: the space key is faint and a space types nothing; #+= reaches the symbols", OSK_NAME, 64, "ab",
         [](OverlayOsk &t) {
             // The same refusal is tried from three sides: the on-screen key, the pad's upper face
             // button and a typed character. The text must stay "ab" with the cursor at 2.
             EXPECT_FALSE(K::keyOk(*find("SPACE", 0), OSK_NAME));
             t.pressKey("SPACE");
             t.tap(OvKey_GamepadFaceUp);
             t.typed({' '});
             t.pressKey("#+=");
         },
         "ab", 2, K::M_SYMBOLS},
        {"host and port: the pad with : 0 . ; ABC to letters, whose corner key is 123; / refused", OSK_HOSTPORT, 64,
         "",
         [](OverlayOsk &t) {
             EXPECT_EQ(K::state().mode, K::M_PAD);
             auto L = K::layout(K::M_PAD, OSK_HOSTPORT);
             EXPECT_EQ(L[3][0].code, ':');
             EXPECT_EQ(L[3][1].code, '0');
             EXPECT_EQ(L[3][2].code, '.');
             t.pressKey("ABC");
             EXPECT_EQ(K::state().mode, K::M_LETTERS);
             EXPECT_STREQ(K::layout(K::M_LETTERS, OSK_HOSTPORT)[4][0].label, "123");
             // The slash key is present on the letters page, or pressChar would fail, yet pressing
             // it adds nothing. Of the four typed characters only the slash is refused, which
             // leaves "h:1".
             t.pressChar('/');
             t.typed({'/', 'h', ':', '1'});
             t.tap(OvKey_GamepadR2);  // letters go to the pad
         },
         "h:1", 3, K::M_PAD},
        {"number: the pad without ABC; R2 stays", OSK_NUMBER, 64, "",
         [](OverlayOsk &t) {
             EXPECT_EQ(find("ABC", 0), nullptr);
             t.tap(OvKey_GamepadR2);
             // Only x is refused. The filter judges single characters, not whether the whole is a
             // well-formed number, so "1-." stands.
             t.typed({'1', 'x', '-', '.'});
         },
         "1-.", 3, K::M_PAD},
        {"capacity: 22 of 23 bytes take one byte, not two", OSK_ANY, 24, "abcdefghijklmnopqrstuv",
         [](OverlayOsk &t) {
             // 22 + 2 bytes would pass the limit of 23, so the character is refused whole. Then w
             // fills the last byte, and x and the second two-byte character find no room.
             t.typed({0xE9});  // two bytes
             EXPECT_EQ(K::state().text.size(), 22u);
             t.typed({'w', 'x', 0xE9});
         },
         "abcdefghijklmnopqrstuvw", 23, K::M_LETTERS},
        {"paste: CR dropped, LF and tab become spaces", OSK_ANY, 64, "",
         [](OverlayOsk &t) {
             ImGui::SetClipboardText("a\r\nb\tc");
             t.pressKey("PASTE");
         },
         "a b c", 5, K::M_LETTERS},
        {"paste is cut at the capacity, and Ctrl+V pastes too", OSK_ANY, 6, "",
         [](OverlayOsk &t) {
             ImGui::SetClipboardText("xy");
             // Character 0x16 and the Ctrl+V chord each paste "xy", making four of the five bytes.
             // In the last paste the dropped code point does not end the paste: the z behind it
             // takes the fifth byte.
             t.typed({0x16});
             t.field({OvEv{EV_KEY, OvMod_Ctrl, 1, 0, 0, 0}, OvEv{EV_KEY, OvKey_V, 1, 0, 0, 0}});
             t.field({OvEv{EV_KEY, OvKey_V, 0, 0, 0, 0}, OvEv{EV_KEY, OvMod_Ctrl, 0, 0, 0, 0}});
             ImGui::SetClipboardText("\xF0\x9F\x98\x80z");  // a code point above 0xFFFF is dropped
             t.pressKey("PASTE");
         },
         "xyxyz", 5, K::M_LETTERS},
        {"three bytes: backspace removes all; L1 steps over all", OSK_ANY, 64, "a\xE2\x82\xAC",
         [](OverlayOsk &t) {
             t.tap(OvKey_GamepadL1);
             EXPECT_EQ(K::state().cur, 1);
             t.tap(OvKey_GamepadR1);
             EXPECT_EQ(K::state().cur, 4);
             t.tap(OvKey_GamepadFaceLeft);
             EXPECT_EQ(K::state().text, "a");
             // The text is now "a", euro, "b" with the cursor at 5. L1 twice moves it to 4 and
             // then 1, so Backspace removes the "a" before the cursor and leaves it at 0.
             t.typed({0x20AC, 'b'});
             t.tap(OvKey_GamepadL1);
             t.tap(OvKey_GamepadL1);
             t.field({OvEv{EV_KEY, OvKey_Backspace, 1, 0, 0, 0}});
             t.field({OvEv{EV_KEY, OvKey_Backspace, 0, 0, 0, 0}});
         },
         "\xE2\x82\xAC" "b", 0, K::M_LETTERS},
        {"Delete, Home and End", OSK_ANY, 64, "abc",
         [](OverlayOsk &t) {
             t.field({OvEv{EV_KEY, OvKey_Home, 1, 0, 0, 0}});
             // With the cursor at 0, Delete takes the "a" after it. X then goes in front of "bc",
             // and End moves the cursor from 1 to 3.
             t.field({OvEv{EV_KEY, OvKey_Home, 0, 0, 0, 0}, OvEv{EV_KEY, OvKey_Delete, 1, 0, 0, 0}});
             t.field({OvEv{EV_KEY, OvKey_Delete, 0, 0, 0, 0}});
             t.typed({'X'});
             t.field({OvEv{EV_KEY, OvKey_End, 1, 0, 0, 0}});
             t.field({OvEv{EV_KEY, OvKey_End, 0, 0, 0, 0}});
         },
         "Xbc", 3, K::M_LETTERS},
        {"shift is one-shot: q then w give Qw (pad navigation on the keys)", OSK_ANY, 64, "",
         [](OverlayOsk &t) {
             t.tap(OvKey_GamepadL2);
             EXPECT_TRUE(K::state().shift);
             t.tap(OvKey_GamepadFaceDown);  // the focused first key of row 1: q
             EXPECT_FALSE(K::state().shift);
             t.tap(OvKey_GamepadDpadRight);
             t.tap(OvKey_GamepadFaceDown);
         },
         "Qw", 2, K::M_LETTERS},
        {"symbols: R2 from letters, again back; ABC", OSK_ANY, 64, "",
         [](OverlayOsk &t) {
             t.tap(OvKey_GamepadR2);
             EXPECT_EQ(K::state().mode, K::M_SYMBOLS);
             t.pressChar('!');
             // L2 on the symbols page must not change where the next R2 leads: back to the
             // letters.
             t.tap(OvKey_GamepadL2);
             t.tap(OvKey_GamepadR2);
             EXPECT_EQ(K::state().mode, K::M_LETTERS);
             t.tap(OvKey_GamepadR2);
             t.pressKey("ABC");
         },
         "!", 1, K::M_LETTERS},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open(c.filter, c.cap, c.init);
        c.act(*this);
        EXPECT_EQ(K::state().text, c.text);
        EXPECT_EQ(K::state().cur, c.cur);
        EXPECT_EQ(K::state().mode, c.mode);
        // The rows share one fixture, so each must leave the keyboard closed. Without the reset,
        // emptying the popup stack under an open keyboard would count as BACK and write the edit
        // out.
        K::reset();
        ImGui::GetCurrentContext()->OpenPopupStack.resize(0);
        ovAdClearInput(false);
        frames(1);
    }
}

TEST_F(OverlayOsk, DoneDeliversOnceAndOtherFieldsStandBack) {
    filter = OSK_ANY;
    snprintf(buf, sizeof buf, "old");
    // Draws the field once so the pad navigation below has a window and an item to land on.
    field();
    EXPECT_FALSE(oskOpen());
    // Navigation onto the field, then the pad's south button.
    tap(OvKey_GamepadDpadDown);
    tap(OvKey_GamepadFaceDown);
    EXPECT_TRUE(oskOpen());
    EXPECT_EQ(K::state().label, "AGENT NAME");
    frames(2);
    typed({'!'});
    EXPECT_STREQ(buf, "old") << "nothing is written while editing";
    // DONE; before the owner's next call another field is drawn: the result
    // is not its to take.
    field({OvEv{EV_PAD_BUTTON, OvKey_GamepadStart, 1, 0, 0, 0}});
    EXPECT_FALSE(oskOpen());
    // Built by hand because field() would call oskField for the owner and collect the waiting
    // result at once.
    ImGui::NewFrame();
    ImGui::Begin("other");
    char other[8] = "x";
    ImGui::InputText("##other", other, sizeof other);
    EXPECT_FALSE(oskField("OTHER", other, sizeof other, OSK_ANY));
    ImGui::End();
    ImGui::Render();
    EXPECT_STREQ(other, "x");
    EXPECT_EQ(delivered, 0);
    // The owner's first call since DONE: it writes "old!" into the buffer and returns true.
    field({OvEv{EV_PAD_BUTTON, OvKey_GamepadStart, 0, 0, 0, 0}});
    EXPECT_EQ(delivered, 1);
    EXPECT_STREQ(buf, "old!");
    frames(3);
    EXPECT_EQ(delivered, 1) << "the result is delivered once";
}

TEST_F(OverlayOsk, BackWritesTheEditButReturnsFalse) {
    // Read before the keyboard opens, because the style colour itself is replaced while it is up.
    const ImVec4 theme = ImGui::GetStyle().Colors[ImGuiCol_ModalWindowDimBg];
    open(OSK_ANY, 64, "name");
    // The game behind is dimmed in the keyboard's own colour while it is up.
    ImVec4 dim = ImGui::GetStyle().Colors[ImGuiCol_ModalWindowDimBg];
    EXPECT_FLOAT_EQ(dim.w, 0.72f);
    EXPECT_FLOAT_EQ(dim.y, 0.03f);
    typed({'2'});
    tap(OvKey_GamepadFaceRight);
    EXPECT_FALSE(oskOpen());
    EXPECT_EQ(delivered, 0);
    // The buffer has changed although oskField returned false, so a caller cannot read false as
    // "text unchanged".
    EXPECT_STREQ(buf, "name2");
    EXPECT_FLOAT_EQ(ImGui::GetStyle().Colors[ImGuiCol_ModalWindowDimBg].w, theme.w) << "the theme's dimming back";
}

TEST_F(OverlayOsk, KeyboardUsersTypeDirectly) {
    setPadDevice(PadFamily::Keyboard, FaceLayout::SouthAccepts);
    field();
    click();
    frames(1);
    EXPECT_FALSE(oskOpen()) << "a keyboard user's click types into the field";
    EXPECT_TRUE(ImGui::GetCurrentContext()->ActiveId != 0);
    // Takes the focus off the field, so the second click starts from an inactive one and only the
    // pad family differs.
    ImGui::ClearActiveID();
    setPadDevice(PadFamily::PS5, FaceLayout::SouthAccepts);
    frames(1);
    click();
    EXPECT_TRUE(oskOpen());
}

// In a 320 x 240 window (scale 0.5) the keyboard's panels, keys and prompts
// all lie inside it.
TEST_F(OverlayOsk, FitsASmallWindow) {
    display = ImVec2(320, 240);
    // Saves the scale before ovThemeApply below changes it. The destructor puts it back on every
    // way out, a failed ASSERT included.
    struct Theme {
        float was = ovThemeScale();
        ~Theme() { ovThemeApply(was); }  // the render hook's scale for the tests after
    } theme;
    ovThemeApply(ovThemeScaleFor(320, 240));
    open(OSK_ANY, 64, "");
    frames(10);  // risen into place
    ImGuiWindow *kb = nullptr;
    for (ImGuiWindow *w : ImGui::GetCurrentContext()->Windows)
        if (w->Active && (w->Flags & ImGuiWindowFlags_Modal)) kb = w;
    ASSERT_NE(kb, nullptr);
    // Starts inside out, so the first vertex sets both corners. The loop then widens the box over
    // every vertex in the window's own draw list.
    ImVec2 lo(FLT_MAX, FLT_MAX), hi(-FLT_MAX, -FLT_MAX);
    for (const ImDrawVert &v : kb->DrawList->VtxBuffer) {
        lo = ImVec2(fminf(lo.x, v.pos.x), fminf(lo.y, v.pos.y));
        hi = ImVec2(fmaxf(hi.x, v.pos.x), fmaxf(hi.y, v.pos.y));
    }
    EXPECT_GE(lo.x, 0);
    EXPECT_GE(lo.y, 0);
    EXPECT_LE(hi.x, 320);
    EXPECT_LE(hi.y, 240);
}

TEST_F(OverlayOsk, OneByteFieldGetsOnlyItsTerminator) {
    // Exactly one byte on the heap, so a memory checker would catch a write-back of even one
    // character plus terminator.
    std::unique_ptr<char[]> one(new char[1]);  // no room for any text
    one[0] = 0;
    dst = one.get();
    filter = OSK_ANY;
    cap = 1;
    oskOpenNext();
    frames(3);
    typed({'a', 'b'});
    EXPECT_EQ(K::state().text, "a") << "the keyboard keeps at least one byte";
    // The press closes the keyboard and the release frame delivers. The "a" held by the keyboard
    // is cut to nothing, as cap - 1 is 0.
    tap(OvKey_GamepadStart);
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(one[0], 0) << "the write-back stays inside the field";
    // The allocation is freed when the test returns, so the fixture must not keep pointing at it.
    dst = buf;
}

TEST_F(OverlayOsk, LongTextIsCutOnACharacterBoundaryAndPopupLossIsBack) {
    // Five bytes into a four-byte field (three bytes of text): the euro sign
    // does not fit whole, so it goes.
    open(OSK_ANY, 4, "a\xE2\x82\xAC");
    // A plain cut at three bytes would leave "a" and two thirds of the euro sign, which is broken
    // UTF-8.
    EXPECT_EQ(K::state().text, "a");
    EXPECT_EQ(K::state().cur, 1);
    // ImGui drops the popup from outside: the keyboard ends as BACK.
    ImGui::GetCurrentContext()->OpenPopupStack.resize(0);
    frames(2);
    EXPECT_FALSE(oskOpen());
    EXPECT_EQ(delivered, 0);
    // As with BACK, the edit is written, so the shortened text replaces the original five bytes.
    EXPECT_STREQ(buf, "a");
}

}  // namespace

} // namespace overlay_osk_test
