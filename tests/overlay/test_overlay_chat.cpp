// The HUD chat, headless with the overlay closed: which snapshot lines are
// taken in, the sender's slot and colour, the show and fade times, the SAY
// box's send and cancel rules, and the QV_CHAT_TEST line for host and guest.
#include "overlay/ov_dossier.h"
#include "overlay/overlay_fixture.h"
#include "overlay/overlay_text.h"
#include "port_net.h"

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

// The name colour expected for slot 2, where SetUp puts BRAVO. It has to differ from kUnknown,
// because the checks below tell a known sender from an unknown one by colour alone.
constexpr ImU32 kYellow = IM_COL32(245, 205, 50, 255);
constexpr ImU32 kUnknown = IM_COL32(230, 225, 205, 255);
constexpr ImU32 kMessage = IM_COL32(236, 232, 214, 255);

// Keeps its own snapshot and the full line history. A test adds lines with say(), publish() copies
// the newest of them to the bridge, and the next frame() lets the chat read them; what the chat
// sends comes back through drain().
class HudChat : public OverlayTest {
  protected:
    void SetUp() override {
        OverlayTest::SetUp();
        overlayCaptureTexts();
        // Values left in the environment would make the chat post a line or open its box by itself
        // in the middle of a test.
        unsetenv("QV_CHAT_TEST");
        unsetenv("QV_CHAT_OPEN");
        ov::chatTestReset();
        // A host in a lobby with slots 0 and 2 taken. The gap at slot 1 matters: BRAVO is the
        // second member but has slot 2, so a count of members cannot pass for a slot number.
        snap = OvSnapshot{};
        snap.netState = PORTNET_LOBBY;
        snap.inLobby = 1;
        snap.isHost = 1;
        member(0, "AGENTX");
        member(2, "BRAVO");
        history.clear();
        publish();
        // Empties the command queue, so the tests count only what they cause themselves.
        drain();
    }
    void TearDown() override {
        unsetenv("QV_CHAT_TEST");
        unsetenv("QV_CHAT_OPEN");
        ov::chatTestReset();
        // The bridge keeps the last snapshot beyond this test, so a zeroed one replaces the lobby
        // before the base fixture is taken down.
        OvSnapshot s{};
        ovBridgePublish(&s);
        drain();
        OverlayTest::TearDown();
    }
    void member(int slot, const char *name) {
        snap.members[slot].used = 1;
        snprintf(snap.members[slot].name, sizeof snap.members[slot].name, "%s", name);
    }
    // The snapshot as netplay would show the history: newest first, 12 at most.
    void say(const std::string &line) { history.push_back(line); }
    // chatTotal counts the whole history while chatCount stops at OV_SNAP_CHAT, and chat[0] is the
    // newest line. With 23 lines the total is 23, the count is 12, chat[0] is history[22] and
    // chat[11] is history[11].
    void publish() {
        snap.chatTotal = (int)history.size();
        snap.chatCount = 0;
        for (int i = 0; i < OV_SNAP_CHAT && i < (int)history.size(); i++) {
            snprintf(snap.chat[i], sizeof snap.chat[i], "%s", history[history.size() - 1 - i].c_str());
            snap.chatCount++;
        }
        ovBridgePublish(&snap);
    }
    // The array has room for a full queue, and a second call returns only the commands pushed
    // since the first.
    static std::vector<OvCmd> drain() {
        OvCmd c[OV_CMD_QUEUE];
        int n = ovBridgeTake(c);
        return std::vector<OvCmd>(c, c + n);
    }
    // Joins each kept line as who|text|slot, oldest first, so a whole list compares at once. A
    // line without a sender gives an empty first part and slot -1.
    static std::vector<std::string> kept() {
        std::vector<std::string> v;
        for (int i = 0; i < ov::chatKeptCount(); i++)
            v.push_back(std::string(ov::chatKeptWho(i)) + "|" + ov::chatKeptText(i) + "|" +
                        std::to_string(ov::chatKeptSlot(i)));
        return v;
    }
    void typeText(const char *text) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        snprintf(e.text.text, sizeof e.text.text, "%s", text);
        send(e);
        frame();
    }
    // A frame runs after the press and another after the release, so the box sees the key down
    // before it sees it up.
    void press(SDL_Keycode k) {
        send(key(k, true));
        frame();
        send(key(k, false));
        frame();
    }
    void padPress(int button) {
        send(pad(button, true));
        frame();
        send(pad(button, false));
        frame();
    }
    OvSnapshot snap;
    std::vector<std::string> history;
};

TEST_F(HudChat, TakesOnlyNewLinesOldestFirstWithSenderSlots) {
    // No frame has run since the chat was reset in SetUp, so these five lines are in the first
    // snapshot it reads and only set the starting total.
    for (int i = 0; i < 5; i++) say("BRAVO: old " + std::to_string(i));
    publish();
    frame();
    EXPECT_TRUE(kept().empty()) << "a lobby's earlier lines are not shown";

    // Only the first colon parts the name from the text. ZED is no member and gets slot -1; the
    // last line has no colon, so it has no sender although it begins with a member's name.
    say("BRAVO: hello: there");
    say("ZED: who am i");
    say("AGENTX joined");
    publish();
    frame();
    EXPECT_EQ(kept(), (std::vector<std::string>{"BRAVO|hello: there|2", "ZED|who am i|-1", "|AGENTX joined|-1"}));
    // The name in the sender's slot colour, an unknown sender in its own.
    const DrawnText *bravo = DrawnTexts::holding("BRAVO:", kYellow);
    const DrawnText *zed = DrawnTexts::holding("ZED:", kUnknown);
    ASSERT_TRUE(bravo && zed) << DrawnTexts::drawn();
    EXPECT_EQ(bravo->col, kYellow);
    EXPECT_EQ(zed->col, kUnknown);
    EXPECT_FALSE(DrawnTexts::holding("BRAVO:", kUnknown));
    EXPECT_FALSE(DrawnTexts::holding("ZED:", kYellow));
    EXPECT_TRUE(DrawnTexts::shows("AGENTX joined")) << DrawnTexts::drawn();
    EXPECT_FALSE(DrawnTexts::shows("AGENTX joined:"));
    EXPECT_GT(DrawnTexts::holding("AGENTX joined")->pos.y, bravo->pos.y) << "the newest at the bottom, the older above";

    // Fifteen between two frames: the 12 still held, of which the 8 newest stay.
    for (int i = 0; i < 15; i++) say("BRAVO: m" + std::to_string(i));
    publish();
    frame();
    std::vector<std::string> want;
    // The history now has 23 lines, so the snapshot holds m3 to m14. The chat keeps the last eight
    // of them, m7 to m14, and the three lines kept before are pushed out.
    for (int i = 7; i < 15; i++) want.push_back("BRAVO|m" + std::to_string(i) + "|2");
    EXPECT_EQ(kept(), want);

    // A count that says more than the snapshot holds reads 12 at most; a
    // total that went down is a new lobby.
    snap.chatTotal += 50;
    snap.chatCount = 99;
    ovBridgePublish(&snap);
    frame();
    EXPECT_EQ(ov::chatKeptCount(), 8);
    snap.chatTotal = 1;
    snap.chatCount = 1;
    ovBridgePublish(&snap);
    frame();
    EXPECT_EQ(kept(), want) << "nothing taken from the new lobby's first snapshot";
}

TEST_F(HudChat, ShowsThreeSecondsFadesThreeAndTypingShowsAllAgain) {
    // This frame fixes the starting total at zero. Without it the line below would belong to the
    // first snapshot and be passed over.
    publish();
    frame();
    // The toast gives the overlay something else to draw, so frames go on after the chat line has
    // gone.
    ASSERT_GE(portOverlayToast("", "keep drawing", PORT_OVERLAY_TOP_RIGHT, 30), 0);
    say("BRAVO: fading");
    publish();
    frame();
    const double born = ImGui::GetTime();
    auto alphaAt = [&](double age) -> int {
        while (ImGui::GetTime() - born < age - 1e-6) frame(std::min(0.25, age - (ImGui::GetTime() - born)));
        const DrawnText *r = DrawnTexts::holding("fading", kMessage);
        return r ? (int)(r->col >> IM_COL32_A_SHIFT) : -1;
    };
    EXPECT_EQ(alphaAt(2.9), 255);
    // The fade runs from 3 s to 6 s, so at 4.5 s half of 255 is left, 127.5, and the 2 allows for
    // rounding.
    EXPECT_NEAR(alphaAt(4.5), 127, 2) << "half way through the fade";
    EXPECT_EQ(alphaAt(6.1), -1) << "gone after 6 s";
    EXPECT_FALSE(ov::chatVisible(snap)) << "no frame needed for the chat";
    ov::chatOpen();
    frame();
    EXPECT_EQ(alphaAt(6.2), 255) << "typing shows every kept line at full opacity";
    const DrawnText *sayLabel = DrawnTexts::holding("SAY:");
    ASSERT_TRUE(sayLabel) << DrawnTexts::drawn();
    EXPECT_EQ(sayLabel->col, ov::GOLD);
    EXPECT_TRUE(DrawnTexts::shows("SEND"));
    EXPECT_TRUE(DrawnTexts::shows("CANCEL"));
}

TEST_F(HudChat, EnterSendsNonEmptyLinesAndEverythingElseCancels) {
    publish();
    frame();
    struct Case {
        const char *typed;
        int how;  // 0 Enter, 1 Escape, 2 the overlay opens, 3 the lobby is left
        // The text of the single OV_CMD_SAY expected; null means that none may appear. The line
        // with %s%n must arrive unchanged, so typed text must not be used as a format.
        const char *sent;
    } cases[] = {
        {"", 0, nullptr},
        {"roger %s%n", 0, "roger %s%n"},
        {"scrap", 1, nullptr},
        {"secret", 2, nullptr},
        {"bye", 3, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        ov::chatOpen();
        EXPECT_TRUE(ov::chatTyping());
        // Dear ImGui grants a focus request on a later frame, so the box gets two frames before
        // characters arrive.
        frame();
        frame();
        if (c.typed[0]) typeText(c.typed);
        if (c.how == 0) press(SDLK_RETURN);
        if (c.how == 1) press(SDLK_ESCAPE);
        if (c.how == 2) {
            ::testing::internal::CaptureStderr();
            portOverlayOpen(PORT_OVERLAY_TAB_SETTINGS, -1);
            frame();
            portOverlayClose();
            ::testing::internal::GetCapturedStderr();
            frame();
        }
        // One frame outside the lobby closes the box, then the lobby is put back so that the next
        // case can open one.
        if (c.how == 3) {
            snap.inLobby = 0;
            publish();
            frame();
            snap.inLobby = 1;
            publish();
        }
        EXPECT_FALSE(ov::chatTyping());
        std::vector<OvCmd> got = drain();
        int says = 0;
        for (const OvCmd &cmd : got)
            if (cmd.type == OV_CMD_SAY) {
                says++;
                if (c.sent) { EXPECT_STREQ(cmd.text, c.sent); }
            }
        EXPECT_EQ(says, c.sent ? 1 : 0);
        // The text typed never comes back into a new box.
        ov::chatOpen();
        // Enter on the new box would send any text left over from the case, so no command shows
        // that the field began empty. It also closes the box for the next case.
        frame();
        frame();
        press(SDLK_RETURN);
        int again = 0;
        for (const OvCmd &cmd : drain()) again += cmd.type == OV_CMD_SAY;
        EXPECT_EQ(again, 0);
    }
}

// The SAY box with a pad: the south button opens the on-screen keyboard over
// the HUD; BACK returns to the box, DONE sends; the east button or Escape on
// the box cancels it; a keyboard whose box went away is dropped and holds
// nothing.
TEST_F(HudChat, PadKeyboardOverTheBox) {
    publish();
    frame();
    struct Case {
        const char *name;
        int how;  // 0 DONE, 1 BACK then east on the box, 2 BACK then Escape, 3 lobby left, 4 overlay opened
        const char *sent;
    } cases[] = {
        {"DONE sends", 0, "on my way"},
        {"BACK, then east cancels", 1, nullptr},
        {"BACK, then Escape cancels", 2, nullptr},
        {"the box leaves with the lobby", 3, nullptr},
        {"the box closes as the overlay opens", 4, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        press(SDLK_t);  // the chat key opens the box
        ASSERT_TRUE(ov::chatTyping());
        // Down neither accepts nor cancels, so it changes the device and leaves the box as it was.
        padPress(SDL_CONTROLLER_BUTTON_DPAD_DOWN);  // the pad becomes the active device
        EXPECT_FALSE(ov::oskOpen()) << "the box itself takes the keys";
        padPress(SDL_CONTROLLER_BUTTON_A);
        ASSERT_TRUE(ov::oskOpen());
        EXPECT_TRUE(ov::chatTyping());
        EXPECT_TRUE(DrawnTexts::shows("type here")) << DrawnTexts::drawn();
        typeText("on my way");
        // START is the keyboard's DONE: one press sends the line and closes both the keyboard and
        // the box.
        if (c.how == 0) padPress(SDL_CONTROLLER_BUTTON_START);
        if (c.how == 1 || c.how == 2) {
            // The first press closes only the keyboard. The box needs a cancel of its own, and the
            // text typed on the keyboard must not be sent by it.
            padPress(SDL_CONTROLLER_BUTTON_B);
            EXPECT_FALSE(ov::oskOpen());
            EXPECT_TRUE(ov::chatTyping()) << "back on the box";
            EXPECT_TRUE(DrawnTexts::shows("SAY:"));
            if (c.how == 1) padPress(SDL_CONTROLLER_BUTTON_B);
            if (c.how == 2) press(SDLK_ESCAPE);
        }
        if (c.how == 3) {
            snap.inLobby = 0;
            publish();
            frame();
            snap.inLobby = 1;
            publish();
        }
        if (c.how == 4) {
            ::testing::internal::CaptureStderr();
            portOverlayOpen(PORT_OVERLAY_TAB_SETTINGS, -1);
            frame();
            frame();
            EXPECT_FALSE(DrawnTexts::shows("type here")) << "no keyboard of a field that is gone";
            portOverlayClose();
            ::testing::internal::GetCapturedStderr();
            frame();
        }
        EXPECT_FALSE(ov::chatTyping());
        EXPECT_FALSE(ov::oskOpen()) << "no keyboard request outlives its box";
        EXPECT_FALSE(portOverlayCapturesInput()) << "the game has its input back";
        int says = 0;
        for (const OvCmd &cmd : drain())
            if (cmd.type == OV_CMD_SAY) {
                says++;
                if (c.sent) { EXPECT_STREQ(cmd.text, c.sent); }
            }
        EXPECT_EQ(says, c.sent ? 1 : 0);
        // The box opens again and still answers Escape.
        press(SDLK_t);
        EXPECT_TRUE(ov::chatTyping());
        press(SDLK_ESCAPE);
        EXPECT_FALSE(ov::chatTyping());
    }
    // A box that opens while the pad is the active device (QV_CHAT_OPEN)
    // waits for the south button too.
    ov::setPadDevice(ov::PadFamily::Xbox, ov::FaceLayout::SouthAccepts);
    ov::chatOpen();
    for (int i = 0; i < 3; i++) frame();
    EXPECT_TRUE(ov::chatTyping());
    EXPECT_FALSE(ov::oskOpen());
    padPress(SDL_CONTROLLER_BUTTON_A);
    EXPECT_TRUE(ov::oskOpen());
}

TEST_F(HudChat, TestVariablePostsOnceAfterTheHostOrGuestDelay) {
    struct Case {
        int host;
        double after;
        bool open;
    } cases[] = {{1, 4.5, true}, {0, 3.0, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.host);
        setenv("QV_CHAT_TEST", "hello dossier", 1);
        if (c.open)
            setenv("QV_CHAT_OPEN", "1", 1);
        else
            unsetenv("QV_CHAT_OPEN");
        // The variables are set before the reset, so the chat starts this case with them and with
        // its delay not yet begun.
        ov::chatTestReset();
        ov::kitTestClear();
        snap.isHost = c.host;
        publish();
        ASSERT_GE(portOverlayToast("", "keep drawing", PORT_OVERLAY_TOP_RIGHT, 30), 0);
        frame();
        // The delay is measured from the first frame that shows the lobby.
        const double seen = ImGui::GetTime();
        double sentAt = -1;
        int says = 0;
        // Runs well past both delays, so a second post would be counted too.
        while (ImGui::GetTime() - seen < 8) {
            frame(0.1);
            for (const OvCmd &cmd : drain())
                if (cmd.type == OV_CMD_SAY) {
                    says++;
                    EXPECT_STREQ(cmd.text, "hello dossier");
                    if (sentAt < 0) sentAt = ImGui::GetTime() - seen;
                }
        }
        EXPECT_EQ(says, 1);
        EXPECT_GT(sentAt, c.after);
        // Frames are 0.1 s apart, so the post is seen a little after it is due; 0.25 s leaves room
        // for two frames.
        EXPECT_LT(sentAt, c.after + 0.25);
        EXPECT_EQ(ov::chatTyping(), c.open) << "QV_CHAT_OPEN opens the box at that moment";
        ov::chatTestReset();
    }
}

}  // namespace
