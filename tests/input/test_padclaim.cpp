// The player-1 claim during the intro, through the front end's window calls.
#include "pad_fixture.h"

#include "port_input.h"
#include "port_input_settings.h"
#include "input/input_internal.h"

#include <string>

namespace {

class PadClaim : public PadTest {
protected:
    std::string names() {
        std::string s;
        for (int i = 0; i < PAD_SLOTS; i++) {
            SDL_Joystick *j = inputSlotJoystick(i);
            s += std::string(i ? "|" : "") + (j ? SDL_JoystickName(j) : "-");
        }
        return s;
    }
    // The intro: window open, one merge of every slot, window closed.
    std::string intro(int pressIndex) {
        testing::internal::CaptureStderr();
        portInputP1ClaimWindow(1);
        if (pressIndex >= 0) {
            setButton(pressIndex, 0, true);
            SDL_JoystickUpdate();
        }
        for (int s = 0; s < PAD_SLOTS; s++) merge(s);
        portInputP1ClaimWindow(0);
        return testing::internal::GetCapturedStderr();
    }
};

TEST_F(PadClaim, TheFirstPadToPressBecomesPlayerOne) {
    attach(kXboxPad);
    attach(kPsPad);
    attach(kP64Pad);
    portInputInit();
    ASSERT_EQ(names(), "Test Xbox Pad|Test PS Pad|P64|-");
    std::string log = intro(2);
    EXPECT_EQ(names(), "P64|Test PS Pad|Test Xbox Pad|-");
    EXPECT_NE(log.find("qv: input: moved it to player 1;"), std::string::npos) << log;
    EXPECT_EQ(portInputP1Device(), 1);
    EXPECT_EQ(portInputP1ViewPad(), 1);
    // Settled: a later window and press change nothing.
    log = intro(1);
    EXPECT_EQ(names(), "P64|Test PS Pad|Test Xbox Pad|-");
    EXPECT_EQ(log.find("moved"), std::string::npos);
}

TEST_F(PadClaim, APinnedPlayerOneKeepsItsSlot) {
    attach(kXboxPad);
    attach(kPsPad);
    attach(kP64Pad);
    portInputSetOption("pad1", guid(0).c_str());
    portInputInit();
    std::string log = intro(2);
    EXPECT_EQ(names(), "Test Xbox Pad|Test PS Pad|P64|-");
    EXPECT_NE(log.find("qv: input: qvmp.ini pins pad1=" + guid(0) + ", so the claiming pad stays in slot 3\n"),
              std::string::npos)
        << log;
}

TEST_F(PadClaim, NoPressGivesPlayerOneToTheKeyboard) {
    attach(kXboxPad);
    portInputInit();
    std::string log = intro(-1);
    EXPECT_NE(log.find("qv: input: player 1 = keyboard and mouse (no pad pressed anything during the intro)\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(portInputP1Device(), 0);
    EXPECT_EQ(portInputP1KbmMuted(), 0);
}

// The claim is noted from the raw controls before the merge's blank steps: a
// pad still held through an input blank claims player 1 all the same.
TEST_F(PadClaim, APressDuringAnInputBlankStillClaims) {
    attach(kXboxPad);
    attach(kPsPad);
    attach(kP64Pad);
    portInputInit();
    portBindCooldownStart(); // every slot reads blank for this merge
    std::string log = intro(2);
    portKbmTestReset();
    EXPECT_NE(log.find("qv: input: player 1 = the pad in slot 3 (it pressed something during the intro)\n"),
              std::string::npos)
        << log;
    EXPECT_LT(log.find("(it pressed something during the intro)"), log.find("qv: input: moved it to player 1;"))
        << log;
    EXPECT_EQ(names(), "P64|Test PS Pad|Test Xbox Pad|-");
}

}  // namespace
