// The pad map store: tokens, binding lists, layout files and default tokens.
#include "pad_fixture.h"

#include "port_input.h"

#include <stdio.h>

#include <string>

namespace {

// Turns an entry back into token text, so that tests can compare bindings as strings. An entry
// with kind 0 reads "-".
std::string tokenOf(const PadMapEntry &e) {
    char buf[PAD_TOKEN_MAX];
    inputMapTokenText(&e, buf, sizeof buf);
    return buf;
}

// Primary first, then the alternates, joined by commas. Alternates with kind 0 are empty and
// skipped, while the primary is printed even when unbound, so an empty entry reads "-".
std::string entryText(int slot, int entry) {
    std::string s = tokenOf(s_PadMap[slot][entry]);
    for (const auto &alt : s_PadMapAlt[slot][entry])
        if (alt.kind) s += "," + tokenOf(alt);
    return s;
}

TEST(PadTokens, ParseAndTextTable) {
    struct {
        const char *in;
        int ok;
        char kind;
        int idx, dir;
        const char *text;
    } cases[] = {
        {"b3", 1, 'b', 3, 0, "b3"},       {"b", 1, 'b', 0, 0, "b0"},       {"a", 1, 'a', 0, 1, "a0+"},
        {"a12-", 1, 'a', 12, -1, "a12-"}, {"a2+", 1, 'a', 2, 1, "a2+"},    {"h0x", 1, 'h', 0, 2, "h0r"},
        {"h1u", 1, 'h', 1, 1, "h1u"},     {"h0d", 1, 'h', 0, 4, "h0d"},    {"h2l", 1, 'h', 2, 8, "h2l"},
        {"-", 0, 0, 0, 0, "-"},           {"x1", 0, 0, 0, 0, "-"},         {"", 0, 0, 0, 0, "-"},
        {"b99999", 1, 'b', 32767, 0, "b32767"},
    };
    // A missing number reads as 0 and an axis without a sign as positive. Hat directions are SDL's
    // bits, up 1, right 2, down 4, left 8, and the unknown letter in "h0x" gives right. 99999 is
    // held at 32767.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        // The entry starts uninitialised, so the zeros expected for refused tokens have to be
        // written by the parser itself.
        PadMapEntry e;
        EXPECT_EQ(inputParseMapToken(c.in, &e), c.ok);
        EXPECT_EQ(e.kind, c.kind);
        EXPECT_EQ(e.idx, c.idx);
        EXPECT_EQ(e.dir, c.dir);
        EXPECT_EQ(tokenOf(e), c.text);
    }
}

class PadLists : public PadTest {};

TEST_F(PadLists, PrimaryThenThreeAlternatesAndDashMarksCustom) {
    // An entry holds four controls, so b5, the fifth, is dropped. Blanks around items are ignored,
    // and the last argument, 0 here, leaves the slot's custom mark unset.
    inputSetMapList(1, 2, " b3, a2-,h0u,b4,b5", 0);
    EXPECT_EQ(entryText(1, 2), "b3,a2-,h0u,b4");
    EXPECT_EQ(s_PadMapCustom[1], 0);
    // Empty items are passed over, and the dash clears the earlier four bindings rather than
    // adding to them.
    inputSetMapList(1, 2, ",, -", 1);
    EXPECT_EQ(entryText(1, 2), "-");
    EXPECT_EQ(s_PadMapCustom[1], 1);
}

// A list longer than 63 characters keeps whole items: the item that crosses
// the limit is left out rather than cut into another control.
TEST_F(PadLists, OverlongListLeavesOutTheItemAcrossTheLimit) {
    // 61 blanks and "b12" make 64 characters, so the limit of 63 falls just before the 2. A plain
    // cut would bind b1; leaving the item out binds nothing.
    std::string list = std::string(61, ' ') + "b12,b1";
    testing::internal::CaptureStderr();
    inputSetMapList(0, 0, list.c_str(), 1);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(entryText(0, 0), "-");
    EXPECT_NE(log.find("qv: input: pad1_a: the list is longer than 63 characters - '"), std::string::npos) << log;
}

class PadLayouts : public PadTest {
protected:
    // Loads the layout files at once and returns the log. It captures stderr itself, so it must
    // not be called while another capture is running.
    std::string load() {
        testing::internal::CaptureStderr();
        inputLoadLayouts();
        return testing::internal::GetCapturedStderr();
    }
};

TEST_F(PadLayouts, LinesTermsAndKeys) {
    writeFile("gamecontrollerdefault.txt",
              "# comment\n"
              "\n"
              "only one | bar\n"
              "My pad | type=ps | a=a; z=righttrigger, b7; stick_y=lefty-\n"
              "Odd | type=xbox, wobbly, noxy , name~Pad | jump=b1; b=b2; novalue\n");
    std::string log = load();
    // Only two of the lines count. "only one | bar" lacks its third field and is dropped without a
    // message, as the last check on the log confirms.
    ASSERT_EQ(s_LayoutCount, 2);
    EXPECT_STREQ(s_Layouts[0].name, "My pad");
    EXPECT_STREQ(s_Layouts[0].mtype, "ps");
    // Values are indexed by map entry: 0 is a, 1 is b, 2 is z, 5 is r. They are stored as written,
    // inner blank included, and turned into raw tokens only when a pad asks for its defaults.
    EXPECT_STREQ(s_Layouts[0].val[2], "righttrigger, b7");
    // The unknown key before it is logged and skipped without losing the rest of the line.
    EXPECT_STREQ(s_Layouts[1].val[1], "b2");
    EXPECT_EQ(s_Layouts[1].noxy, 1);
    EXPECT_STREQ(s_Layouts[1].msub, "Pad");
    EXPECT_NE(log.find("qv: input: gamecontrollerdefault.txt \"Odd\": unknown match term \"wobbly\""), std::string::npos);
    EXPECT_NE(log.find("qv: input: gamecontrollerdefault.txt \"Odd\": unknown key \"jump\""), std::string::npos);
    EXPECT_EQ(log.find("only one"), std::string::npos);
    EXPECT_NE(log.find("qv: input: 2 layout(s) available"), std::string::npos);
}

TEST_F(PadLayouts, LimitsOfBothFilesAndTheMissingDefaultFile) {
    EXPECT_NE(load().find("qv: input: no gamecontrollerdefault.txt next to the exe - built-in Xbox layout only"),
              std::string::npos);
    // A load that finds no files leaves 0, not -1: the list counts as loaded and empty.
    EXPECT_EQ(s_LayoutCount, 0);
    std::string user, def;
    for (int i = 0; i < 33; i++) user += "U" + std::to_string(i) + " | any | a=b0\n";
    for (int i = 0; i < 20; i++) def += "D" + std::to_string(i) + " | any | a=b0\n";
    writeFile("gamecontrolleruser.txt", user);
    writeFile("gamecontrollerdefault.txt", def);
    std::string log = load();
    // User layouts come first, 32 of the 33, then default ones up to a total of 48. That leaves
    // room for 16, so D15 sits at index 47 and D16 to D19 are left out.
    EXPECT_EQ(s_LayoutCount, 48);
    EXPECT_STREQ(s_Layouts[31].name, "U31");
    EXPECT_EQ(s_LayoutIsUser[31], 1);
    EXPECT_STREQ(s_Layouts[47].name, "D15");
    EXPECT_EQ(s_LayoutIsUser[47], 0);
    EXPECT_NE(log.find("qv: input: gamecontrolleruser.txt: only the first 32 saved layouts are loaded"),
              std::string::npos);
}

TEST_F(PadLayouts, OverlongLineDropsItsRestAndItsLastValue) {
    std::string line = "Long | any | a=b1; b=b2; z=b3";
    // The padding puts "; r=b4" at column 1100, past the 1023 characters that are read. The cut
    // falls in the blanks after z=b3, so z is the last value seen and is dropped along with r.
    line += std::string(1100 - line.size(), ' ') + "; r=b4\nNext | any | a=b5\n";
    writeFile("gamecontrollerdefault.txt", line);
    std::string log = load();
    ASSERT_EQ(s_LayoutCount, 2);
    // Values closed by a semicolon before the cut are kept, and reading resumes cleanly at the
    // next line.
    EXPECT_STREQ(s_Layouts[0].val[0], "b1");
    EXPECT_STREQ(s_Layouts[0].val[1], "b2");
    EXPECT_STREQ(s_Layouts[0].val[2], "");
    EXPECT_STREQ(s_Layouts[0].val[5], "");
    EXPECT_STREQ(s_Layouts[1].name, "Next");
    EXPECT_NE(log.find("a line is longer than 1023 characters - its rest is skipped"), std::string::npos);
}

TEST_F(PadLayouts, FamilyMatchAndResolvedTokens) {
    writeFile("gamecontrollerdefault.txt", "My pad | type=ps | a=a; z=righttrigger, b7; stick_y=lefty-\n");
    int ps = attach(kPsPad), xbox = attach(kXboxPad);
    SDL_GameController *psGc = SDL_GameControllerOpen(ps), *xGc = SDL_GameControllerOpen(xbox);
    load();
    PadTokens t;
    // Names are resolved through the pad's SDL mapping: a becomes b0 and righttrigger a5+, while
    // the raw b7 passes through unchanged. Entries the layout does not name, such as b, come out
    // as "-".
    EXPECT_STREQ(inputDefaultTokensForSlot(-1, psGc, t), "My pad");
    EXPECT_STREQ(t[0], "b0");
    EXPECT_STREQ(t[2], "a5+,b7");
    EXPECT_STREQ(t[15], "a1-");
    EXPECT_STREQ(t[1], "-");
    // Which raw controls SDL maps on the Xbox-family pad depends on the mapping it picked.
    auto axisTok = [&](SDL_GameControllerAxis a, char sign) {
        // The binding's value is a union, so the axis member is meaningful only where SDL maps
        // this control to an axis.
        return "a" + std::to_string(SDL_GameControllerGetBindForAxis(xGc, a).value.axis) + sign;
    };
    auto buttonTok = [&](SDL_GameControllerButton b) {
        return "b" + std::to_string(SDL_GameControllerGetBindForButton(xGc, b).value.button);
    };
    // The only loaded layout asks for type=ps, so it does not match this pad and the built-in one
    // is used.
    EXPECT_STREQ(inputDefaultTokensForSlot(-1, xGc, t), "built-in Xbox layout");
    EXPECT_EQ(t[2], axisTok(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, '+'));  // Z
    EXPECT_EQ(t[5], axisTok(SDL_CONTROLLER_AXIS_TRIGGERLEFT, '+'));   // R
    EXPECT_EQ(t[15], axisTok(SDL_CONTROLLER_AXIS_LEFTY, '-'));
    EXPECT_EQ(t[35], buttonTok(SDL_CONTROLLER_BUTTON_LEFTSTICK) + "," + buttonTok(SDL_CONTROLLER_BUTTON_RIGHTSTICK));
    EXPECT_STREQ(t[0], "-");
    SDL_GameControllerClose(psGc);
    SDL_GameControllerClose(xGc);
}

// Resolved tokens are joined into 15 characters: a token that does not fit
// is left out whole (never b12 -> b, a3- -> a3), logged once per layout and entry.
TEST_F(PadLayouts, JoinedTokensKeepWholeTokens) {
    // z: "a12-,a13+,b10" takes 13 characters, and ",b11" would make it 17. a: the first four
    // tokens fill exactly 15, so even the short b1 has no room.
    writeFile("gamecontrollerdefault.txt", "Cut | any | z=a12-,a13+,b10,b11; a=b12,b13,b14,b15,b1\n");
    int pad = attach(kXboxPad);
    SDL_GameController *gc = SDL_GameControllerOpen(pad);
    load();
    PadTokens t;
    testing::internal::CaptureStderr();
    inputDefaultTokensForSlot(-1, gc, t);
    // The second call resolves the same layout again and must add no second message.
    inputDefaultTokensForSlot(-1, gc, t);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_STREQ(t[2], "a12-,a13+,b10");
    EXPECT_STREQ(t[0], "b12,b13,b14,b15");
    size_t first = log.find("qv: input: layout 'Cut' z: 'b11' does not fit in 15 characters - left out");
    EXPECT_NE(first, std::string::npos) << log;
    // The message starts with 11 characters of prefix, so searching from first + 20 steps past
    // this occurrence and finds only a repeat.
    EXPECT_EQ(log.find("layout 'Cut' z:", first + 20), std::string::npos) << log;
    EXPECT_NE(log.find("qv: input: layout 'Cut' a: 'b1' does not fit"), std::string::npos) << log;
    SDL_GameControllerClose(gc);
}

TEST_F(PadLayouts, RequestedLayoutWinsOverMatchingAndCarriesTheTag) {
    writeFile("gamecontrollerdefault.txt", "First | any | a=b3\nConsole | type=switch, p64 | a=b4\n");
    int pad = attach(kXboxPad);
    SDL_GameController *gc = SDL_GameControllerOpen(pad);
    load();
    PadTokens t;
    // The request names the layout in another case, and its type=switch does not match this pad:
    // asking for a layout by name overrides both the match terms and the file order.
    snprintf(s_PadLayoutWant[2], sizeof s_PadLayoutWant[2], "console");
    EXPECT_STREQ(inputDefaultTokensForSlot(2, gc, t), "Console");
    EXPECT_STREQ(t[0], "b4");
    EXPECT_EQ(s_PadIsP64[2], 1);
    snprintf(s_PadLayoutWant[2], sizeof s_PadLayoutWant[2], "gone");
    testing::internal::CaptureStderr();
    EXPECT_STREQ(inputDefaultTokensForSlot(2, gc, t), "First");
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "qv: input: player 3 asked for layout 'gone' and there is no such layout - using the first match"),
              std::string::npos);
    // Falling back to "First", which has no p64 term, must also clear the tag left by the earlier
    // request.
    EXPECT_EQ(s_PadIsP64[2], 0);
    SDL_GameControllerClose(gc);
}

TEST_F(PadLayouts, ConsoleClassDefaultsAndRawFallback) {
    int p64 = attach(kP64Pad);
    SDL_GameController *gc = SDL_GameControllerOpen(p64);
    EXPECT_EQ(inputIsP64Pad(gc), 1);
    PadTokens t;
    inputDefaultTokensBuiltin(gc, t);
    EXPECT_STREQ(t[2], "a4+,a5+");  // Z: left trigger, the right one as an alternate
    EXPECT_STREQ(t[6], "a3-");      // C-up: right stick Y, negative half
    EXPECT_STREQ(t[9], "a2+");
    EXPECT_STREQ(t[14], "a0+");
    EXPECT_STREQ(t[16], "-");  // no look stick in the console styles
    SDL_GameControllerClose(gc);

    const VirtualPadDesc small = {"Small Stick", SDL_JOYSTICK_TYPE_UNKNOWN, 0x1234, 0x0002, 2, 4, 1};
    int stick = attach(small);
    // The raw fallback works from the joystick in s_Joys for the given slot, so the stick has to
    // be opened there first.
    s_Joys[1] = SDL_JoystickOpen(stick);
    inputRawFallbackTokens(1, t);
    // The stick has two axes, four buttons and one hat. b3 is its last button, so entry 4 stays
    // unbound, and without a second stick so do C-up and the look entries 16 and 17.
    EXPECT_STREQ(t[3], "b3");
    EXPECT_STREQ(t[4], "-");
    EXPECT_STREQ(t[6], "-");
    EXPECT_STREQ(t[10], "h0u");
    EXPECT_STREQ(t[15], "a1-");
    EXPECT_STREQ(t[16], "-");
    EXPECT_STREQ(t[17], "-");
    SDL_JoystickClose(s_Joys[1]);
    // s_Joys is shared with the code under test, so the closed handle must not stay in it.
    s_Joys[1] = nullptr;
}

TEST_F(PadLayouts, DisplayNamesOfRawControls) {
    struct {
        int style, button;
        const char *name;
    } buttons[] = {{0, SDL_CONTROLLER_BUTTON_A, "A"},         {1, SDL_CONTROLLER_BUTTON_A, "Cross"},
                   {2, SDL_CONTROLLER_BUTTON_X, "X"},         {1, SDL_CONTROLLER_BUTTON_BACK, "Share"},
                   {2, SDL_CONTROLLER_BUTTON_GUIDE, "Home"},  {0, SDL_CONTROLLER_BUTTON_PADDLE2, "P3"},
                   {1, SDL_CONTROLLER_BUTTON_MISC1, "Mic"},   {0, SDL_CONTROLLER_BUTTON_MAX, nullptr}};
    // Styles are 0 Xbox, 1 PlayStation and 2 Switch. SDL_CONTROLLER_BUTTON_MAX is one past the
    // last button and has no name, hence the null.
    for (const auto &b : buttons) {
        const char *name = inputPadButtonName(b.style, b.button);
        EXPECT_STREQ(name ? name : "(none)", b.name ? b.name : "(none)") << b.style << " " << b.button;
    }
    // SDL's Y axes grow downwards, so the negative half of the left stick's Y is up.
    EXPECT_STREQ(inputPadAxisName(0, SDL_CONTROLLER_AXIS_LEFTY, -1), "L stick Up");
    EXPECT_STREQ(inputPadAxisName(1, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1), "L2");
    EXPECT_STREQ(inputPadAxisName(2, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1), "ZR");

    int ps = attach(kPsPad);
    s_Pads[1] = SDL_GameControllerOpen(ps);
    EXPECT_EQ(inputPadStyle(s_Pads[1]), 1);
    inputSetMapList(1, 0, "b0", 0);
    inputSetMapList(1, 15, "a1-", 0);
    // No control of this pad's mapping is button 99. The entry is bound all the same, but has no
    // display name, so the lookup below returns 0.
    inputSetMapList(1, 10, "b99", 0);
    char buf[32];
    ASSERT_EQ(inputMapEntryFriendly(1, 0, buf), 1);
    EXPECT_STREQ(buf, "Cross");
    ASSERT_EQ(inputMapEntryFriendly(1, 15, buf), 1);
    EXPECT_STREQ(buf, "L stick Up");
    // Gives the name in the form that layout files use, unlike the display name checked just
    // before.
    ASSERT_EQ(inputMapEntrySdlName(1, 15, buf), 1);
    EXPECT_STREQ(buf, "lefty-");
    EXPECT_EQ(inputMapEntryFriendly(1, 10, buf), 0);
    SDL_GameControllerClose(s_Pads[1]);
    s_Pads[1] = nullptr;
}

TEST_F(PadLayouts, MappingDatabaseFileAddsItsMappings) {
    EXPECT_EQ(inputLoadMappingDb(), -2);
    // SDL keeps a mapping for the process's life and counts only new ones:
    // each run of this test (a repeated or shuffled run) adds its own device.
    static int runs;
    char line[160];
    // The run number becomes the last byte of the device id, so ids repeat only after 256 runs.
    // SDL takes a mapping only on the platform it names, so the count of 1 expected below holds on
    // Linux.
    snprintf(line, sizeof line,
             "03000000aa5500000b000000000000%02x,QV Test Stick,a:b0,b:b1,x:b2,y:b3,start:b4,leftx:a0,lefty:a1,"
             "platform:Linux,\n",
             runs++ & 0xFF);
    writeFile("gamecontrollerdb.txt", std::string("# test mappings\n") + line);
    EXPECT_EQ(inputLoadMappingDb(), 1);
}

}  // namespace
