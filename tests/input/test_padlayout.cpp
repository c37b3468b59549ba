// Layouts of the user layout file: saving, naming, replacing, deleting and
// applying, and device names that try to write layout lines of their own.
#include "pad_fixture.h"

#include "port_input.h"
#include "port_input_settings.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Ids of their own: SDL keeps a controller's name with the mapping of its ids.
const VirtualPadDesc kNamedPad = {"Pad", SDL_JOYSTICK_TYPE_GAMECONTROLLER, 0x1234, 0x7001, 6, 15, 0};
// Written out raw, this name would end its own field early, offer "any" as the match and start=b0
// as a binding, then begin a second line that is a complete layout by itself.
const VirtualPadDesc kEvilPad = {"Evil | any | start=b0\nsecond | any | a=b1", SDL_JOYSTICK_TYPE_GAMECONTROLLER,
                                 0x1234, 0x7002, 6, 15, 0};

class LayoutFile : public PadTest {
protected:
    // The pad is attached before portInputInit so that init can open it into slot 0. On failure
    // the ASSERT leaves only this helper, and the calling test goes on.
    void start(const VirtualPadDesc &d) {
        attach(d);
        quiet([] { portInputInit(); });
        ASSERT_NE(s_Pads[0], nullptr);
    }
    // Returns what f wrote to stderr. googletest allows one stderr capture at a time, so f must
    // not call quiet again, directly or through names().
    template <class F> std::string quiet(F f) {
        testing::internal::CaptureStderr();
        f();
        return testing::internal::GetCapturedStderr();
    }
    void layoutFile(const std::string &text) {
        writeFile("gamecontrolleruser.txt", text);
        // -1 marks the loaded list as stale: the next call that needs the layouts reads the new
        // text instead of answering from the old list.
        s_LayoutCount = -1;
    }
    std::string userFile() {
        std::ifstream in(dir_ + "gamecontrolleruser.txt");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // The comparison is exact, case included, and gives the first index or -1. Saving over or
    // deleting a layout shifts the indices, so they are looked up afresh.
    int indexOf(const std::string &name) {
        for (int i = 0; i < portInputLayoutCount(); i++)
            if (name == portInputLayoutName(i)) return i;
        return -1;
    }
    std::string names() {
        std::string s;
        quiet([&] {
            for (int i = 0; i < portInputLayoutCount(); i++) s += std::string(i ? "|" : "") + portInputLayoutName(i);
        });
        return s;
    }
};

TEST_F(LayoutFile, SavingWithoutANameCountsUp) {
    start(kNamedPad);
    // Without a name the save takes the device's: "Pad" the first time and, as that is then in
    // use, "Pad 2" the second. Null and the empty string count alike.
    std::string log = quiet([] {
        EXPECT_EQ(portInputLayoutSaveCurrent(1, nullptr), 1);
        EXPECT_EQ(portInputLayoutSaveCurrent(1, ""), 1);
    });
    EXPECT_NE(log.find("qv: input: saved layout 'Pad 2' from player 1\n"), std::string::npos) << log;
    EXPECT_EQ(names(), "Pad|Pad 2");
    EXPECT_STREQ(portInputLayoutActive(1), "Pad 2");
    // rfind with position 0 can match only at the very start, which makes this a prefix test.
    EXPECT_EQ(userFile().rfind("Pad | name=Pad | z=righttrigger+; start=start; ", 0), 0u) << userFile();
}

TEST_F(LayoutFile, NamesAreCleanedAndNoneReachesAnotherFile) {
    start(kNamedPad);
    const struct {
        const char *given, *saved;  // null: refused
    } cases[] = {
        {"A|B", "A/B"},
        {"# Mine", "Mine"},
        {" \t##x y ", "x y"},
        {"two\nlines", "twolines"},
        {"../../escape", "../../escape"},
        {"/tmp/abs", "/tmp/abs"},
        {"#\n", nullptr},
    };
    // A bar becomes a slash, line breaks are dropped, and leading blanks and '#' as well as
    // trailing blanks are trimmed. Nothing is left of "#\n", so that save returns 0.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.given);
        int saved = 0;
        quiet([&] { saved = portInputLayoutSaveCurrent(1, c.given); });
        EXPECT_EQ(saved, c.saved ? 1 : 0);
        if (c.saved) {
            EXPECT_GE(indexOf(c.saved), 0) << names();
        }
    }
    EXPECT_EQ(names(), "A/B|Mine|x y|twolines|../../escape|/tmp/abs");
    size_t lines = 0;
    for (char ch : userFile()) lines += ch == '\n';
    EXPECT_EQ(lines, 6u) << userFile();
    for (auto &e : std::filesystem::recursive_directory_iterator(dir_)) {
        if (!e.is_regular_file()) continue;
        std::string name = e.path().filename().string();
        EXPECT_TRUE(name == "gamecontrolleruser.txt" || name == "qvmp.ini") << e.path();
    }
}

TEST_F(LayoutFile, ADeviceNameCannotAddTermsValuesOrLines) {
    attach(kXboxPad);
    start(kEvilPad);
    // The slot order of the two pads is not assumed but read from the name in slot 0. Devices
    // count from 1 and slots from 0: evilDev 2 gives evilSlot 1 and otherSlot 0.
    int evilDev = s_Pads[0] && std::string(SDL_GameControllerName(s_Pads[0])).rfind("Evil", 0) == 0 ? 1 : 2;
    int evilSlot = evilDev - 1, otherSlot = 1 - evilSlot;
    quiet([&] { ASSERT_EQ(portInputLayoutSaveCurrent(evilDev, nullptr), 1); });
    std::string text = userFile();
    size_t lines = 0;
    for (char ch : text) lines += ch == '\n';
    EXPECT_EQ(lines, 1u) << text;
    EXPECT_EQ(text.find("start=b0;"), std::string::npos) << text;
    ASSERT_EQ(portInputLayoutCount(), 1);
    EXPECT_EQ(portInputLayoutIsUser(0), 1);
    // The saved line must still match the pad it came from. An "any" leaking out of the name into
    // the match field would make it fit the other pad too.
    EXPECT_EQ(portInputLayoutFitsSlot(evilSlot, 0), 1);
    EXPECT_EQ(portInputLayoutFitsSlot(otherSlot, 0), 0) << text;
}

TEST_F(LayoutFile, SavingUnderAUserNameReplacesItsLineAndKeepsItsPlayers) {
    attach(kNamedPad);
    start(kNamedPad);
    // With the last newline absent, the save has to end the "Other" line itself, or the appended
    // layout would run into it.
    layoutFile("Mine | any | a=b5\nOther | any | a=b6");  // no newline at the end
    quiet([] {
        // Player 2 uses "Mine" when player 1 saves "MINE". Names match without regard to case, so
        // the old line goes, the new one is appended, and player 2 follows to the new spelling.
        ASSERT_EQ(portInputLayoutApply(2, 0), 1);
        ASSERT_EQ(portInputLayoutSaveCurrent(1, "MINE"), 1);
    });
    std::string text = userFile();
    EXPECT_EQ(text.rfind("Other | any | a=b6\nMINE | name=Pad | z=righttrigger+; ", 0), 0u) << text;
    EXPECT_STREQ(portInputLayoutActive(1), "MINE");
    EXPECT_STREQ(portInputLayoutActive(2), "MINE");
    EXPECT_EQ(names(), "Other|MINE");
}

TEST_F(LayoutFile, DeletingRemovesEveryLineOfTheNameAndClearsItsPlayers) {
    start(kNamedPad);
    layoutFile(
              "Foo | any | a=b0\n# Foo | any | a=b9\nkeep | any | a=b1\n  FOO  | type=xbox | a=b2\nno bar at all\n");
    quiet([] { ASSERT_EQ(portInputLayoutApply(1, 0), 1); });
    EXPECT_STREQ(portInputLayoutShown(1), "Foo");
    std::string log = quiet([&] { EXPECT_EQ(portInputLayoutDelete(indexOf("Foo")), 1); });
    EXPECT_NE(log.find("qv: input: deleted saved layout 'Foo'\n"), std::string::npos) << log;
    // Both Foo lines go, though one is indented, in capitals and has another match term. The
    // commented line and the one without bars are not layouts and stay as they were.
    EXPECT_EQ(userFile(), "# Foo | any | a=b9\nkeep | any | a=b1\nno bar at all\n");
    EXPECT_EQ(names(), "keep");
    EXPECT_STREQ(portInputLayoutActive(1), "");
    EXPECT_EQ(portInputLayoutDelete(5), 0);
}

TEST_F(LayoutFile, OnlyUserLayoutsDeleteAndAFullFileRefusesANewName) {
    start(kNamedPad);
    writeFile("gamecontrollerdefault.txt", "Stock | any | a=b0\n");
    s_LayoutCount = -1;
    std::string full;
    for (int i = 0; i < 32; i++) full += "L" + std::to_string(i) + " | any | a=b0\n";
    layoutFile(full);
    // 32 user layouts, the most that may be saved, plus "Stock" from the default file, which does
    // not count towards that limit.
    ASSERT_EQ(portInputLayoutCount(), 33);
    EXPECT_EQ(portInputLayoutDelete(indexOf("Stock")), 0);
    std::string log = quiet([] { EXPECT_EQ(portInputLayoutSaveCurrent(1, "New"), 0); });
    EXPECT_NE(log.find("qv: input: 32 saved layouts already - delete one before saving 'New'\n"), std::string::npos)
        << log;
    // "l7" matches L7 without regard to case, so one line goes and one comes and the count stays
    // at 32.
    quiet([] { EXPECT_EQ(portInputLayoutSaveCurrent(1, "l7"), 1); });  // replacing is allowed
    std::string text = userFile();
    EXPECT_EQ(text.find("L7 |"), std::string::npos) << text;
    EXPECT_NE(text.find("L8 | any | a=b0\nL9 |"), std::string::npos) << text;
    EXPECT_NE(text.find("\nl7 | name=Pad | "), std::string::npos) << text;
}

TEST_F(LayoutFile, ApplyingStoresTheMapTheNameAndReturnsATaggedPadToAuto) {
    writeFile("qvmp.ini", "[input]\n");
    start(kNamedPad);
    layoutFile("Swap | any, p64 | a=b; b=a; z=righttrigger+,x\nPs only | type=ps | a=a\n");
    // An explicit mode is set first so that the check for PAD_MODE_AUTO below can only pass if
    // applying the p64-tagged layout changed it.
    portInputSetOption("pad1_inputmode", "port");
    EXPECT_EQ(portInputLayoutFitsSlot(0, indexOf("Swap")), 1);
    EXPECT_EQ(portInputLayoutFitsSlot(0, indexOf("Ps only")), 0);
    // A layout can be in use by matching alone: it is shown, but the active name stays empty until
    // one is applied or saved.
    EXPECT_EQ(portInputLayoutInUse(1), indexOf("Swap"));  // first that fits
    EXPECT_STREQ(portInputLayoutShown(1), "Swap");
    EXPECT_STREQ(portInputLayoutActive(1), "");
    std::string log = quiet([&] { ASSERT_EQ(portInputLayoutApply(1, indexOf("Swap")), 1); });
    EXPECT_NE(log.find("qv: input: layout 'Swap' applied to player 1\n"), std::string::npos) << log;
    char text[64];
    ASSERT_EQ(portInputDeviceBindText(1, "a", text, sizeof text), 1);
    std::string a = text;
    ASSERT_EQ(portInputDeviceBindText(1, "z", text, sizeof text), 1);
    EXPECT_NE(std::string(text), "unbound");
    EXPECT_EQ(s_PadMapCustom[0], 1);
    EXPECT_EQ(s_PadMap[0][0].kind, 'b');
    EXPECT_EQ(s_PadMap[0][0].idx, 1);  // a takes the pad's B
    EXPECT_EQ(g_PadOpt.inputMode[0], PAD_MODE_AUTO);
    std::ifstream in(dir_ + "qvmp.ini");
    std::stringstream ini;
    ini << in.rdbuf();
    EXPECT_NE(ini.str().find("pad1_layout=Swap\n"), std::string::npos) << ini.str();
    EXPECT_NE(ini.str().find("pad1_layout_user=1\n"), std::string::npos);
    EXPECT_NE(ini.str().find("pad1_inputmode=auto\n"), std::string::npos);
    EXPECT_EQ(portInputLayoutApply(2, 0), 0);  // no such device
    EXPECT_EQ(portInputLayoutApply(1, 9), 0);  // no such layout
    EXPECT_STREQ(portInputLayoutName(9), "");
}

}  // namespace
