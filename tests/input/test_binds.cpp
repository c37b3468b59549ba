// Key binds: the list parser and text form, the binds file and new defaults.
#include "port_input_settings.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// One bind value and what parsing it must give. refused is the expected return value, asText is
// the text form written back from the codes, and a null logPart means the log is not checked.
struct ParseCase {
    const char *text;
    const char *bind;
    int refused;
    // Codes a case leaves out are zero-initialised, so empty places are compared with 0 too.
    int codes[4];
    const char *asText;
    const char *logPart;
};

TEST(BindList, ParsesItemByItemAndWritesItsTextForm) {
    // The cases pin down rules that are easy to break. A fifth key is dropped without counting as
    // refused. An empty item between separators means the comma key itself, so "W,,,S" is W, comma
    // (54), S. A refused name does not stop the list or leave a gap: "`,X" returns 1 and puts X in
    // the first place. The same wheel name is refused for walk but accepted for next_weapon.
    const ParseCase cases[] = {
        {"Mouse Left, W", "z", 0, {512, SDL_SCANCODE_W}, "Mouse Left,W", nullptr},
        {"A,B,C,D,E", "a", 0, {SDL_SCANCODE_A, SDL_SCANCODE_B, SDL_SCANCODE_C, SDL_SCANCODE_D}, "A,B,C,D", nullptr},
        {"Escape", "a", 1, {}, "", "qv: qvmp.ini: \"Escape\" is a fixed PC key and cannot be bound (a), ignored\n"},
        {"`,X", "a", 1, {SDL_SCANCODE_X}, "X", "is a fixed PC key"},
        {"Mouse Wheel Up", "walk", 1, {}, "", "qv: qvmp.ini: the mouse wheel cannot hold walk (one-poll pulse), ignored\n"},
        {"Mouse Wheel Up", "next_weapon", 0, {517}, "Mouse Wheel Up", nullptr},
        {"(unbound)", "a", 0, {}, "", nullptr},
        {"", "a", 0, {}, "", nullptr},
        {"Comma", "a", 0, {54}, "Comma", nullptr},
        {",", "a", 0, {54}, "Comma", nullptr},
        {"W,,,S", "a", 0, {SDL_SCANCODE_W, 54, SDL_SCANCODE_S}, "W,Comma,S", nullptr},
        {"Nonsense Key, Q", "b", 1, {SDL_SCANCODE_Q}, "Q", "qv: qvmp.ini: unknown key name \"Nonsense Key\" for b\n"},
        {"mouse x2\t", "l", 0, {516}, "Mouse X2", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // The nines stand for old contents: the parser must overwrite all four places, writing 0
        // where no key was given.
        int codes[4] = {9, 9, 9, 9};
        testing::internal::CaptureStderr();
        int refused = videoParseBindValue(c.text, codes, c.bind);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(refused, c.refused);
        for (int k = 0; k < 4; k++) EXPECT_EQ(codes[k], c.codes[k]) << k;
        char text[64];
        videoBindToText(codes, text, sizeof text);
        EXPECT_STREQ(text, c.asText);
        if (c.logPart) EXPECT_NE(err.find(c.logPart), std::string::npos) << err;
    }
    // A short buffer stops adding names once full.
    int codes[4] = {512, 514, 0, 0};
    // "Mouse Left" and its comma take 11 characters and the NUL the twelfth, so the second name
    // finds no room. The separator already written stays at the end.
    char small[12];
    videoBindToText(codes, small, sizeof small);
    EXPECT_STREQ(small, "Mouse Left,");
}

// Keeps the binds file in a temporary folder and the bind table at its defaults around each test.
// The table is global, so it is reset on both sides, and the two environment switches are cleared
// so that a developer's shell cannot change the outcome.
class BindsFile : public ::testing::Test {
protected:
    std::string dir, path;
    void SetUp() override {
        char tmpl[] = "/tmp/qv_binds_XXXXXX";
        dir = mkdtemp(tmpl);
        path = dir + "/kbm.qvdevice";
        videoKbmTestSetPath(path.c_str());
        unsetenv("QV_NOINISAVE");
        unsetenv("QV_WINDOW");
        videoKbmBindsReset();
    }
    void TearDown() override {
        videoKbmTestSetPath(nullptr);
        videoKbmBindsReset();
        remove(path.c_str());
        rmdir(dir.c_str());
    }
    void write(const std::string &text) { std::ofstream(path) << text; }
    std::string read() {
        std::ifstream f(path);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    // Looks an action up by its file key and returns its current keys as text. isPort is filled in
    // by the lookup and must go along with the slot, because it tells videoBindCodes how to read
    // that slot number.
    static std::string textOf(const char *key) {
        int isPort = 0;
        int slot = videoFindBindSlot(key, &isPort);
        char buf[64];
        videoBindToText(videoBindCodes(slot, isPort), buf, sizeof buf);
        return buf;
    }
};

TEST_F(BindsFile, NewFileHasTheHeaderAndTheDefaultTable) {
    ASSERT_EQ(videoKbmBindsSave(), 1);
    std::string f = read();
    // rfind with position 0 can match only at the start, so this checks the exact opening of the
    // file, including the order of the first binds.
    EXPECT_EQ(f.rfind("[device]\nid=kbm\nversion=4\n[binds]\na=\nb=\nz=Mouse Left\nl=\nr=Mouse Right\nstart=Return\n", 0), 0u)
        << f;
    for (const char *line : {"analog_up=W\n", "reload=R\n", "use=E\n", "walk=Left Shift\n", "next_weapon=Mouse Wheel Down\n",
                             "watch_prev=Comma\n", "watch_next=.\n", "prev_inventory=[\n", "watch_down=Down\n"})
        EXPECT_NE(f.find(line), std::string::npos) << line;
    // The line is 22 characters long with its newline, so this proves that it is the last one in
    // the file.
    EXPECT_EQ(f.substr(f.size() - 22), "move_stick_upgraded=1\n");

    // Loading it back gives the same table, every action seen.
    videoKbmBindsReset();
    int flags = 0;
    EXPECT_EQ(videoKbmBindsLoad(&flags), 1);
    EXPECT_EQ(flags, VIDEO_BINDFLAG_MOVE_STICK_UPGRADED);
    // Zero, because the saved file had a line for each action and none is left to receive a
    // default.
    EXPECT_EQ(videoPortBindNewDefaults(), 0);
    EXPECT_EQ(textOf("watch_prev"), "Comma");
}

TEST_F(BindsFile, AnActionWithoutALineLosesADefaultKeyAnotherBindHolds) {
    // Q is the default of next_inventory, but here c_left holds it and next_inventory has no line.
    // The explicit bind must win, and the newcomer stays empty instead of sharing the key.
    write("[device]\nid=kbm\nversion=4\n[binds]\nc_left=Q\nmove_stick_upgraded=1\n");
    int flags = 0;
    ASSERT_EQ(videoKbmBindsLoad(&flags), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(videoPortBindNewDefaults(), 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("qv: input: new bind next_inventory left without its default Q, already on c_left\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(textOf("next_inventory"), "");
    EXPECT_EQ(textOf("c_left"), "Q");
    EXPECT_EQ(textOf("reload"), "R");  // its default is free
    ASSERT_EQ(videoKbmBindsSave(), 1);
    // The empty bind is written out as a line of its own, so a later load finds the action listed
    // and does not take it for a new one.
    EXPECT_NE(read().find("next_inventory=\n"), std::string::npos);
}

TEST_F(BindsFile, OtherSectionsAreKeptAndAnOverlongFileIsLeftAlone) {
    // The file is saved over without being loaded first, so a=X gives way to the empty bind in
    // memory. The [mouse] section is kept and moves ahead of [binds], and its last line, which had
    // no newline, gains one.
    write("[device]\nid=kbm\nversion=4\n[binds]\na=X\n[mouse]\nsens=2");
    ASSERT_EQ(videoKbmBindsSave(), 1);
    std::string f = read();
    EXPECT_EQ(f.rfind("[device]\nid=kbm\nversion=4\n[mouse]\nsens=2\n[binds]\na=\n", 0), 0u) << f;

    std::string big = "[device]\nid=kbm\n";
    for (int i = 0; i < 300; i++) big += "k" + std::to_string(i) + "=1\n";
    write(big);
    testing::internal::CaptureStderr();
    EXPECT_EQ(videoKbmBindsSave(), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("qv: devices: " + path + " is too long, binds not saved\n"), std::string::npos) << err;
    // The refused save must leave every byte as it was, not a shortened copy.
    EXPECT_EQ(read(), big);
}

}  // namespace
