// The log's text ring and the in-game console: ring rules, editing and
// history, command outputs, the start-up command switch, the message strip
// and drawing, and logging from two threads at once.
#include <gtest/gtest.h>

#include "settings/settings_internal.h"

#include "game/prop/objfade.h"
#include "game/menu/text.h"
#include "menu/text_fixture.h"
#include "game/core/viewport.h"
#include "port_console.h"
#include "core/port_console_internal.h"
#include "port_crash.h"
#include "port_settings.h"
#include "test_env.h"
#include "test_root.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Console clock counts in one second, the unit in which the tests move the fake clock. The strip's
// delay of 140625000 counts is three of these.
const u64 kSecond = 46875000ull;

// Time handed to the console once SetUp installs fakeClock. It stands still until a test changes
// it, so timer checks can be exact to one count.
u64 sFakeNow;
u64 fakeClock(void) { return sFakeNow; }

// Room that fakeFreeGfx reports, whatever display list it is asked about. Lowering it lets a test
// reach the out-of-room path without filling a list.
s32 sFakeFree = 4096;
s32 fakeFreeGfx(Gfx *) { return sFakeFree; }

// Gives a read-only reference to the live state, not a snapshot: a value read through it changes
// with the next console call, so copy what has to be compared later.
const PortConState &con() { return *portConTestState(); }

// Completed rows, oldest first.
std::vector<std::string> ringRows() {
    // conPrintRow is the row still being written, so k starts at the oldest completed row and
    // stops at 1, leaving the unfinished one out. The mask wraps negative indexes and needs
    // CON_ROWS to be a power of two: with conPrintRow 0 and k 1, -1 becomes the last row of the
    // buffer.
    std::vector<std::string> rows;
    const PortConState &s = con();
    for (int k = s.conRowsDone; k >= 1; k--) rows.push_back(s.conBuf[(s.conPrintRow - k) & (CON_ROWS - 1)]);
    return rows;
}

// Row j of the open console's view, counted from the bottom: 0 is the newest row shown, and higher
// numbers are older.
std::string visRow(int j) { return con().conVisRows[j]; }

// Runs a command line on an empty ring and returns what it printed.
std::vector<std::string> run(const char *line) {
    // Clears the ring, the strip and the open state, but not the settings: a value set by one call
    // is still there for the next.
    portConInit();
    conExecute(line);
    std::vector<std::string> rows = ringRows();
    // ringRows leaves out a row without a line end, so such output is added here; otherwise a
    // command that forgot its newline would seem to print less than it did.
    if (con().conPrintCol > 0) rows.push_back(con().conBuf[con().conPrintRow]);
    return rows;
}

void typeText(const char *s) {
    // char may be signed. The cast passes bytes above 127 as 128 to 255 instead of as negative
    // numbers.
    for (; *s; s++) portConTextChar((unsigned char)*s);
}

// Types a line and submits it. The console must be open, because a closed one takes neither the
// characters nor the key.
void enter(const char *s) {
    typeText(s);
    portConKey(PORTCON_KEY_ENTER);
}

// Shared set-up for the console tests, which all work on one global console state. It gives each
// test a fresh ring, default settings in a private file, a frozen clock and no font, and puts the
// globals back afterwards.
class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Settings commands save: keep their file out of the working folder.
        iniPath = ::testing::TempDir() + "console_qvmp_" + std::to_string(getpid()) + ".ini";
        // The process id in the name keeps test processes running side by side from sharing one
        // settings file. The path is set before the settings are reset, so that nothing from here
        // on touches the usual file.
        videoIniTestSetPath(iniPath.c_str());
        settingsResetForTest();
        sFakeNow = 1000 * kSecond;
        portConTestSetClock(fakeClock);
        portConTestSetFreeGfx(nullptr);
        portConInit();
        // No font, whatever an earlier test loaded: a render then draws
        // nothing and the small lists the tests pass stay untouched.
        savedFontBase = ptrFontBankGothic;
        savedCharsBase = ptrFontBankGothicChars;
        ptrFontBankGothic = nullptr;
        ptrFontBankGothicChars = nullptr;
    }
    // Drops the fake clock before the last portConInit, so the console left for later tests no
    // longer depends on sFakeNow. The settings go back to their defaults before the private file
    // is removed.
    void TearDown() override {
        ptrFontBankGothic = savedFontBase;
        ptrFontBankGothicChars = savedCharsBase;
        portConTestSetClock(nullptr);
        portConTestSetFreeGfx(nullptr);
        portConInit();
        settingsResetForTest();
        testRootReset();
        remove(iniPath.c_str());
    }
    std::string iniPath;
    TextFont *savedFontBase = nullptr;
    TextGlyph *savedCharsBase = nullptr;
};

// --- Ring ---------------------------------------------------------------------

using ConsoleRing = ConsoleTest;

// Covers what each byte turns into: a tab becomes one space, a carriage return vanishes, and other
// bytes outside printable ASCII become '?'. A line end on an empty row adds no row, so "a\n\nb\n"
// gives two rows, not three.
TEST_F(ConsoleRing, StoresPrintableAsciiAndDropsEmptyLines) {
    struct Case {
        const char *text;
        std::vector<std::string> rows;
    } cases[] = {
        {"a\n\nb\n", {"a", "b"}},
        {"\n\n\n", {}},
        {"x\ty\n", {"x y"}},
        {"caf\xE9\n", {"caf?"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"\x01\x7F~ \n", {"??~ "}},
    };
    for (const Case &c : cases) {
        portConInit();
        portConPrint(0, c.text);
        EXPECT_EQ(ringRows(), c.rows) << c.text;
        // Each text ends with a line end, so no started row may be left behind, not even after a
        // text of line ends alone.
        EXPECT_EQ(con().conPrintCol, 0) << c.text;
    }
}

TEST_F(ConsoleRing, NullOrEmptyTextAddsNothing) {
    EXPECT_EQ(portConPrint(0, nullptr), 0);
    EXPECT_EQ(portConPrint(1, ""), 0);
    EXPECT_EQ(con().conRowsDone, 0);
    EXPECT_EQ(con().conMsgRows, 0);
}

// A full row is completed without a line end: 250 characters make two done rows of 120 and leave
// 10 in the row being written.
TEST_F(ConsoleRing, LongLineWrapsAt120) {
    std::string line(250, 'c');
    portConPrint(0, line.c_str());
    EXPECT_EQ(ringRows(), (std::vector<std::string>{std::string(120, 'c'), std::string(120, 'c')}));
    EXPECT_EQ(con().conPrintCol, 10);
    EXPECT_EQ(std::string(con().conBuf[con().conPrintRow]), std::string(10, 'c'));
}

TEST_F(ConsoleRing, PrintLimitsCutLogAndPrintfTexts) {
    // stderr receives the log copy; keep it out of the test output.
    fflush(stderr);
    // Keeps a second descriptor for the real stderr, so that descriptor 2 can be pointed elsewhere
    // and put back afterwards.
    int saved = dup(2);
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 2);
    std::string big(3000, 'L');
    int logged = portConLogf("%s", big.c_str());
    // Must come before descriptor 2 is restored: text still held in the stream would otherwise go
    // to the real stderr.
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    close(devnull);
    EXPECT_EQ(logged, 2047);
    EXPECT_EQ(con().conRowsDone, 17);  // 2047 = 17 x 120 + 7
    EXPECT_EQ(con().conPrintCol, 7);

    // Starts from an empty ring again, since the 17 rows and 7 characters of the log text would
    // add to the counts below.
    portConInit();
    big.assign(3000, 'P');
    EXPECT_EQ(portConPrintf(0, "%s", big.c_str()), 1023);
    EXPECT_EQ(con().conRowsDone, 8);  // 1023 = 8 x 120 + 63
    EXPECT_EQ(con().conPrintCol, 63);
}

TEST_F(ConsoleRing, LogGoesToStandardErrorAsWell) {
    char path[] = "/tmp/qv_console_stderr_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    fflush(stderr);
    int saved = dup(2);
    dup2(fd, 2);
    portConLogf("qv: test: %d\n", 42);
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    char buf[64] = {};
    // Descriptor 2 was a duplicate of fd and shared its file offset, which now lies behind the
    // logged text. Without going back to the start the read would return nothing.
    lseek(fd, 0, SEEK_SET);
    ssize_t n = read(fd, buf, sizeof buf - 1);
    close(fd);
    unlink(path);
    // A failed read gives -1; it is turned into length 0, so the comparison fails cleanly instead
    // of building a string of a huge size.
    EXPECT_EQ(std::string(buf, n > 0 ? n : 0), "qv: test: 42\n");
    EXPECT_EQ(ringRows(), (std::vector<std::string>{"qv: test: 42"}));
}

// 200 lines overfill the ring, which keeps 127 completed rows beside the one being written. With
// 20 rows on screen the largest scroll offset is 127 - 20 = 107; a page moves the view by 10, and
// both ends clamp.
TEST_F(ConsoleRing, RowsDoneCapsAt127AndScrollingClamps) {
    for (int i = 0; i < 200; i++) portConPrintf(0, "line %d\n", i);
    EXPECT_EQ(con().conRowsDone, 127);
    portConToggle();
    struct Step {
        int key;
        int ofs;
    } steps[] = {
        {PORTCON_KEY_HOME, 107}, {PORTCON_KEY_PAGEUP, 107}, {PORTCON_KEY_PAGEDOWN, 97},
        {PORTCON_KEY_END, 0},    {PORTCON_KEY_PAGEDOWN, 0}, {PORTCON_KEY_PAGEUP, 10},
    };
    for (const Step &s : steps) {
        portConKey(s.key);
        EXPECT_EQ(con().conScrollOfs, s.ofs) << "key " << s.key;
    }
    portConKey(PORTCON_KEY_HOME);
    EXPECT_EQ(visRow(0), "line 92");   // 200 - 1 - 107
    EXPECT_EQ(visRow(19), "line 73");  // the oldest row kept
    // At the oldest offset the view cannot hold still, only stay clamped.
    portConPrint(0, "line 200\n");
    EXPECT_EQ(con().conScrollOfs, 107);
    EXPECT_EQ(visRow(0), "line 93");
}

// The largest offset is the number of completed rows minus the 20 on screen: 25 rows allow 5,
// while exactly 20 allow none, so paging up then does nothing.
TEST_F(ConsoleRing, ScrollNeedsRowsBeyondOneScreen) {
    for (int i = 0; i < 25; i++) portConPrintf(0, "r%d\n", i);
    portConToggle();
    portConKey(PORTCON_KEY_HOME);
    EXPECT_EQ(con().conScrollOfs, 5);
    portConInit();
    for (int i = 0; i < 20; i++) portConPrintf(0, "r%d\n", i);
    portConToggle();
    portConKey(PORTCON_KEY_PAGEUP);
    EXPECT_EQ(con().conScrollOfs, 0);
    EXPECT_EQ(visRow(0), "r19");
}

// While the view is scrolled back, each new row also raises the offset by one, so the reader's
// text stays in place. One page up from "row 39" shows "row 29" at the bottom; three more rows
// turn offset 10 into 13 with the same text on screen.
TEST_F(ConsoleRing, ScrolledBackViewKeepsItsText) {
    for (int i = 0; i < 40; i++) portConPrintf(0, "row %d\n", i);
    portConToggle();
    portConKey(PORTCON_KEY_PAGEUP);
    std::vector<std::string> before;
    for (int j = 0; j < CON_VIS_ROWS; j++) before.push_back(visRow(j));
    EXPECT_EQ(before[0], "row 29");
    portConPrint(0, "a\nb\nc\n");
    EXPECT_EQ(con().conScrollOfs, 13);
    for (int j = 0; j < CON_VIS_ROWS; j++) EXPECT_EQ(visRow(j), before[j]) << j;

    portConKey(PORTCON_KEY_HOME);
    // 43 completed rows minus 20 on screen. One more row raises both the limit and the offset to
    // 24, so the view can still hold still here, unlike on a full ring.
    EXPECT_EQ(con().conScrollOfs, 23);
    portConPrint(0, "d\n");
    EXPECT_EQ(con().conScrollOfs, 24);
}

// The first argument of portConPrint decides whether completed rows are also copied to the message
// strip. The strip holds four rows with the newest at index 0, so six rows at once leave "f" to
// "c". Its timer is a deadline, three seconds after the current time.
TEST_F(ConsoleRing, MessageRowsFillTheStripNewestFirst) {
    portConPrint(0, "quiet\n");
    EXPECT_EQ(con().conMsgRows, 0);
    portConPrint(1, "m1\n");
    EXPECT_EQ(con().conMsgRows, 1);
    EXPECT_EQ(con().conMsgTimer, sFakeNow + 140625000ull);
    portConPrint(1, "m2\nm3\n");
    EXPECT_STREQ(con().conMsgBuf[0], "m3");
    EXPECT_STREQ(con().conMsgBuf[1], "m2");
    EXPECT_STREQ(con().conMsgBuf[2], "m1");
    portConPrint(1, "a\nb\nc\nd\ne\nf\n");
    EXPECT_EQ(con().conMsgRows, 4);
    EXPECT_STREQ(con().conMsgBuf[0], "f");
    EXPECT_STREQ(con().conMsgBuf[3], "c");
    // A row reaches the strip only when it is completed, so this text leaves the newest message as
    // it was.
    portConPrint(1, "no line end yet");
    EXPECT_STREQ(con().conMsgBuf[0], "f");
}

// --- Editing and history -----------------------------------------------------------

using ConsoleEdit = ConsoleTest;

// portConKey returns 0 for a key the console used and the key itself when closed, so a caller can
// tell whether the key is still free for the game.
TEST_F(ConsoleEdit, TypedCharactersFollowTheRules) {
    typeText("ab");
    EXPECT_STREQ(con().conInput, "") << "closed console takes nothing";
    EXPECT_EQ(portConKey(PORTCON_KEY_BACKSPACE), PORTCON_KEY_BACKSPACE);

    EXPECT_EQ(portConToggle(), 1);
    // The backquote, the tilde, control codes and anything from 127 up are dropped without moving
    // the input column; of these nine only 'a', the space, 'Z' and '}' get in.
    const int typed[] = {'a', '`', '~', 31, 127, 200, ' ', 'Z', '}'};
    for (int c : typed) portConTextChar(c);
    EXPECT_STREQ(con().conInput, "a Z}");
    EXPECT_EQ(con().conInputCol, 4);
    EXPECT_EQ(portConKey(PORTCON_KEY_BACKSPACE), 0);
    EXPECT_STREQ(con().conInput, "a Z");

    std::string many(130, 'q');
    // Three characters are already there, so the line fills after 117 more and drops the rest. The
    // loop below then sends five backspaces too many, which must stop at column 0.
    typeText(many.c_str());
    EXPECT_EQ(con().conInputCol, 120);
    for (int i = 0; i < 125; i++) portConKey(PORTCON_KEY_BACKSPACE);
    EXPECT_EQ(con().conInputCol, 0);
}

// The echo is "> " followed by the line exactly as typed, hence the three spaces before frob. Only
// the command lookup skips the blanks; the history keeps them too.
TEST_F(ConsoleEdit, EnterEchoesRecordsAndRuns) {
    portConToggle();
    enter("  frob  ");
    EXPECT_EQ(ringRows(), (std::vector<std::string>{">   frob  ", "unknown command \"frob\" - try: help"}));
    EXPECT_STREQ(con().conInput, "");
    EXPECT_EQ(con().conHistoryCount, 1);
    EXPECT_STREQ(con().conHistory[0], "  frob  ");

    portConKey(PORTCON_KEY_ENTER);  // empty input: nothing printed or recorded
    EXPECT_EQ(con().conRowsDone, 2);
    EXPECT_EQ(con().conHistoryCount, 1);
}

// Entering the same line twice in a row makes one entry. "help" and c0 to c15 are 17 lines, one
// more than the history holds, so the oldest is lost.
TEST_F(ConsoleEdit, HistoryKeepsSixteenDistinctLines) {
    portConToggle();
    enter("help");
    enter("help");
    EXPECT_EQ(con().conHistoryCount, 1);
    for (int i = 0; i < 16; i++) enter(("c" + std::to_string(i)).c_str());
    EXPECT_EQ(con().conHistoryCount, 16);
    EXPECT_STREQ(con().conHistory[0], "c15");
    EXPECT_STREQ(con().conHistory[15], "c0");  // "help" fell off the end
}

// Position -1 means no history line is being recalled, 0 is the newest entry and 2 the oldest of
// the three. Up stops at the oldest; Down past the newest returns to -1 and empties the input.
TEST_F(ConsoleEdit, UpAndDownRecallWithinBounds) {
    portConToggle();
    portConKey(PORTCON_KEY_UP);  // no history: nothing happens
    EXPECT_EQ(con().conHistoryPos, -1);
    enter("one");
    enter("two");
    enter("three");
    struct Step {
        int key;
        int pos;
        const char *input;
    } steps[] = {
        {PORTCON_KEY_UP, 0, "three"},  {PORTCON_KEY_UP, 1, "two"}, {PORTCON_KEY_UP, 2, "one"},
        {PORTCON_KEY_UP, 2, "one"},    {PORTCON_KEY_DOWN, 1, "two"}, {PORTCON_KEY_DOWN, 0, "three"},
        {PORTCON_KEY_DOWN, -1, ""},    {PORTCON_KEY_DOWN, -1, ""},
    };
    for (const Step &s : steps) {
        portConKey(s.key);
        EXPECT_EQ(con().conHistoryPos, s.pos);
        EXPECT_STREQ(con().conInput, s.input);
        EXPECT_EQ(con().conInputCol, (int)strlen(s.input));
    }
    portConKey(PORTCON_KEY_UP);
    // Typing into a recalled line keeps its text but ends the recall, so the next Up starts from
    // the newest entry again.
    portConTextChar('x');
    EXPECT_EQ(con().conHistoryPos, -1);
    EXPECT_STREQ(con().conInput, "threex");
}

// portConClose tells whether there was an open console to close. Escape closes it as well, is used
// up doing so, and drops the scroll offset, so the console does not reopen in the middle of old
// text.
TEST_F(ConsoleEdit, OpeningClosingAndEscape) {
    EXPECT_EQ(portConClose(), 0);
    EXPECT_EQ(portConToggle(), 1);
    typeText("half");
    for (int i = 0; i < 30; i++) portConPrintf(0, "r%d\n", i);
    portConKey(PORTCON_KEY_PAGEUP);
    EXPECT_EQ(portConKey(PORTCON_KEY_ESCAPE), 0);
    EXPECT_EQ(portConIsOpen(), 0);
    EXPECT_EQ(con().conScrollOfs, 0);
    EXPECT_EQ(portConKey(PORTCON_KEY_ENTER), PORTCON_KEY_ENTER);
    EXPECT_EQ(portConToggle(), 1);
    EXPECT_STREQ(con().conInput, "") << "opening empties the line";
    EXPECT_EQ(portConClose(), 1);
}

// --- Commands ----------------------------------------------------------------------

using ConsoleCommands = ConsoleTest;

// Builds the expected count from the live environment, so the test holds whatever switches the
// caller has set. A variable set to an empty string counts as set, since getenv returns non-null
// for it.
std::string envCountLine() {
    int set = 0;
    for (const char *name : sPortConEnvNames)
        if (getenv(name)) set++;
    return std::to_string(set) + " of " + std::to_string(CON_ENV_NAME_COUNT) + " QV_* knob(s) set; `harness <text>` lists matches";
}

TEST_F(ConsoleCommands, OutputsWordForWord) {
    // The hitch threshold is put at a known value first, because the cases below print it and
    // change it.
    portHitchSetMs(0);
    // The test program sets these for every test (no test reaches the
    // release service or opens an error box); the harness row expects no
    // knob set.
    ScopedEnv noUpdate("QV_NOUPDATE", nullptr);
    ScopedEnv noBox("QV_NOMSGBOX", nullptr);
    // Besides the texts, the cases pin down the names: command words and keys ignore case, cl_
    // takes short forms such as cl_fps for maxfps and cl_fov for hfov_wide, and list looks at more
    // than the key, as "counter" finds cl_show_fps.
    struct Case {
        const char *line;
        std::vector<std::string> out;
    } cases[] = {
        {"   ", {}},
        {"frob x y", {"unknown command \"frob\" - try: help"}},
        {"set", {"usage: set <key> <value>"}},
        {"set tickhz", {"usage: set <key> <value>"}},
        {"get", {"usage: get <key>"}},
        {"GET nosuch", {"unknown key \"nosuch\" - try: list"}},
        {"set nosuch 1", {"unknown key \"nosuch\" - try: list"}},
        {"get mouse_sens_x", {"[input] mouse_sens_x = 2.5   0.5..10.0"}},
        {"get maxfps",
         {"[display] maxfps = 120   one of: -1 0 30 40 50 60 75 90 100 120 144 165 180 200 240 280 300 320 360"}},
        {"Get HFOV_WIDE", {"[display] hfov_wide = 90 (True 91.5)   70..140 step 5"}},
        {"set vsync maybe", {"bad value \"maybe\" for vsync - on | off"}},
        {"set vsync off", {"vsync = 0"}},
        {"set vsync on", {"vsync = 1"}},
        {"cl_", {"usage: cl_<setting> [value] - try: list"}},
        {"cl_fps", {"[display] maxfps = 120   one of: -1 0 30 40 50 60 75 90 100 120 144 165 180 200 240 280 300 "
                    "320 360"}},
        {"cl_showfps 1", {"show_fps = 1"}},
        {"set show_fps 0", {"show_fps = 0"}},
        {"cl_hitchms 0", {"cl_hitchms = 0 (off)"}},
        {"CL_HITCHMS 25", {"cl_hitchms = 25 ms"}},
        {"cl_hitchms", {"cl_hitchms = 25 ms"}},
        {"cl_hitchms 0", {"cl_hitchms = 0 (off)"}},
        {"cl_fadedbg 1", {"cl_fadedbg = 1 (log: 'qv: fade:' lines)"}},
        {"cl_fadedbg off", {"cl_fadedbg = 0 (log: 'qv: fade:' lines)"}},
        {"cl_tickhz", {"cl_tickhz = 60"}},
        {"cl_tickhz abc", {"bad value \"abc\" for cl_tickhz"}},
        {"cl_tickhz 30", {"cl_tickhz = 30"}},
        {"cl_tickhz 60", {"cl_tickhz = 60"}},
        {"cl_maxfps 144 please", {"bad value \"144 please\" for maxfps - one of: -1 0 30 40 50 60 75 90 100 120 144 "
                                  "165 180 200 240 280 300 320 360"}},
        {"cl_maxfps Hardware", {"maxfps = -1"}},
        {"cl_maxfps 120", {"maxfps = 120"}},
        {"cl_fov 200", {"bad value \"200\" for hfov_wide - 70..140 step 5"}},
        {"cl_fov 100", {"hfov_wide = 100"}},
        {"cl_fov 90", {"hfov_wide = 90 (True 91.5)"}},
        {"cl_nosuch", {"unknown key \"nosuch\" - try: list"}},
        {"list FPS", {"[Display]", "  cl_maxfps              120", "  cl_classic_pacing      1", "[Gameplay]",
                      "  cl_show_fps            0", "3 setting(s)"}},
        {"list counter", {"[Gameplay]", "  cl_show_fps            0", "1 setting(s)"}},
        {"list zzz", {"0 setting(s)"}},
        // The net command's subcommands are case-sensitive; the command word is not.
        {"NET STATUS", {"qv: net: unknown \"STATUS\" - try: net status"}},
        {"harness", {envCountLine()}},
    };
    // The order of the cases matters, since settings carry over from one run to the next.
    // "cl_hitchms" shows the 25 set just before it, and the "list FPS" rows rely on maxfps and
    // show_fps having been put back to 120 and 0.
    for (const Case &c : cases) EXPECT_EQ(run(c.line), c.out) << c.line;
}

// Checks the total against the rows really printed, so adding a setting needs no change here.
// "[Display]" can only come first while the whole list fits in the ring; past 127 rows the oldest
// would be gone.
TEST_F(ConsoleCommands, ListCountsEveryListedSetting) {
    std::vector<std::string> out = run("list");
    ASSERT_GE(out.size(), 3u);
    EXPECT_EQ(out.front(), "[Display]");
    size_t listed = 0, headings = 0;
    for (size_t i = 0; i + 1 < out.size(); i++) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. Calling front() in the next branch needs a row with text, which holds because the
        // ring drops empty lines.
        if (out[i].rfind("  cl_", 0) == 0) listed++;
        else if (out[i].front() == '[' && out[i].back() == ']') headings++;
        else ADD_FAILURE() << "unexpected row: " << out[i];
    }
    EXPECT_GT(headings, 1u);
    EXPECT_EQ(out.back(), std::to_string(listed) + " setting(s)");
}

TEST_F(ConsoleCommands, HelpPrintsThirteenLines) {
    std::vector<std::string> out = run("help");
    ASSERT_EQ(out.size(), 13u);
    EXPECT_EQ(out[0], "client commands (cl_ = changes the game; saved to qvmp.ini):");
    EXPECT_EQ(out[5], "  cl_hitchms <ms>       log frames this slow as 'qv: hitch:' (0 = off, not saved)");
    EXPECT_EQ(out[12], "keys: PgUp/PgDn/Home/End scroll, Up/Down recall");
    EXPECT_EQ(run("?"), out);
}

// Commands that change something put their answer on the message strip too, so it can be seen with
// the console closed; queries and lists go to the ring alone. Each run starts with an empty strip,
// so the count belongs to that one command.
TEST_F(ConsoleCommands, MessageFlagFollowsTheCommand) {
    struct Case {
        const char *line;
        int stripRows;
    } cases[] = {
        {"set vsync 1", 1}, {"cl_vsync", 0}, {"cl_vsync 1", 1}, {"cl_hitchms", 0},
        {"cl_hitchms 0", 1}, {"get vsync", 0}, {"list", 0},   {"cl_fadedbg 0", 1},
    };
    for (const Case &c : cases) {
        run(c.line);
        EXPECT_EQ(con().conMsgRows, c.stripRows) << c.line;
    }
}


TEST_F(ConsoleCommands, HarnessListsSwitchesInTableOrder) {
    EXPECT_STREQ(sPortConEnvNames[0], "QV_ULVO");
    EXPECT_STREQ(sPortConEnvNames[CON_ENV_NAME_COUNT - 1], "QV_RANDOMBLOOD");
    ScopedEnv zbias("QV_XLU_ZBIAS", "3");
    ScopedEnv nopin("QV_XLU_NOPIN", nullptr);

    // Without a filter only the switches that are set are printed, followed by the count line.
    // Reading the number at the start of that line must therefore give one less than the number of
    // rows.
    std::vector<std::string> out = run("harness");
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), envCountLine());
    EXPECT_NE(std::find(out.begin(), out.end(), "QV_XLU_ZBIAS               = 3"), out.end());
    EXPECT_EQ(out.size(), (size_t)std::stoi(out.back()) + 1);

    // With a filter each matching name is printed, set or not, and no count line follows. The
    // match ignores case and works anywhere in the name, which is why QV_DXLU_GROUPLOG is among
    // the eleven.
    out = run("harness xlu");
    ASSERT_EQ(out.size(), 11u);
    EXPECT_EQ(out[0].substr(0, 16), "QV_DXLU_GROUPLOG");
    EXPECT_EQ(out[5], "QV_XLU_NOPIN                 (unset)");
    EXPECT_EQ(out[10], "QV_XLU_ZBIAS               = 3");
}

// Every diagnostic switch the program reads, by first letter and without the
// QV_ prefix: the harness list must name each once and nothing else.
const char *const kEverySwitch[] = {
    "AGRATE AIDBG AIMDBG AIMISO AIMLAG AIMLOCK ALLOWANYPAD ALLROOMS ALWAYSCROSSHAIR ANIM_ZERO "
    "ASSUMEFOCUS AUTOBTN AUTOBTN2 AUTOFIRE AUTOLOOK AUTOSTART AUTOSTART_AFTER "
    "AUTOSTART_PERIOD AUTOSTART_UNTIL AUTOSTICK AUTOWHEEL",
    "BINDKEY BLOCKDBG BLOCKTRACE BORDERLESS_EXACT",
    "CALIBRATE CAPTUREPAD CHAT_OPEN CHAT_TEST CHEATS CHRDUMP CLIPDBG COLAUDIT COMPOSITE_FREQ COMPSWIZ CONCMD "
    "CONSOLE CREDITSHZ CURSOR CUTDBG",
    "DEBUGPOS DEC_CLIP DEC_PULL DEC_TOL DEC_TRACE DEC_ZBIAS DEMO DEMODIAG DEMOPOS DEMOSTRICT "
    "DETAILF DETAILHACK DIFF DINPUT DMGDBG DOORDBG DRIVE DRIVEBACK DUMP_JARN DUMP_MTX "
    "DXLU_GROUPLOG DXLU_TRACE",
    "EDGEINSET ENEMYFF_LOG",
    "FAKEMOUSE FAKEUPLOADFAIL FARCLIP FARDBG FARX FIREDBG FIXEDTICK FOG_AUDIT FOG_STATS "
    "FORCEROOM FRAMES FULLHEIGHT",
    "GFX_STATS GLASSDBG GLFARX GLPOLL GLYPHDUMP GOTO GUNSNDRATE GUNSND_OVERLAP GUN_AUDIT",
    "HANDPOSEDBG HIDAPI HIGHSCAN HITCHMS HUDEDGES HUDGAUGE HUDSCALE HWCAL HWDBG HWLOAD "
    "HWLOAD_SCALE HWMIPMAPS HWSCALE",
    "INPUTPLAY INPUTREC INTROBLOOD INTRODBG INTROSTEPPACE INVIS",
    "JOYPORT_AUTO JOYPORT_DBG",
    "KILLJARN",
    "LANG LEANDBG LIGHTDBG LINEMODE_GAIN LISTPADS LOGOMODEL LOSDBG LOWRES",
    "MENU MISSIONTIMER MODELTIME MODEL_AUDIT MOUSEGATE MP MPCHARS MPDRIVE MPLENGTH MPPIN "
    "MPPLAYERS MPSCENARIO MPSET MPTEAMS MPWSET",
    "NDCPROBE NDCPROBE_FROM NDCPROBE_LOOSE NDCPROBE_WMAX NETDELAY NETENDAFTER NETLAG NETLOADDELAY NETNAME "
    "NETWAIT NOAIGOV NOBLOODMIRROR NOCOMPOSITE NOCVGSEL NODELTASMOOTH NODIRECTLOG NOFOG "
    "NOFRAMENUDGE NOGLYPHPAD NOHEADROLL NOINISAVE NOINPUT NOMASKCROP NOMASKWRAP NOMSGBOX "
    "NOPIXFOG NORECTCLAMP NORECTUV NOROOMSCISSOR NOSLEEP NOSMOOTH NOSTALLDUMP NOTEXCACHE "
    "NOTICKCARRY NOUPDATE NOVISCRIPT NOXLUSORT",
    "OCULMERE OCULMERE_URL OSK OSKFONT OSKTEXT OVERLAY OVERLAY_NAV OVERLAY_PAD",
    "P1ENDSMATCH P64AA P64AA_SOFT P64AA_STRENGTH PADBIND PADDBG PADLAYOUT PADLOOK PALKEYOLD "
    "PARTDBG PAUSEDBG PAUSEPILLARS PIXFOG_PASSTHRU PORTALDBG PORTALFAR PORTALPAD PORTALPTS "
    "PPO PRIMZERO PROPDUMP PROPFOG_LERP PROPFOG_VORL",
    "RAMPDBG RANDOMBLOOD RAPHDBG RAPHNET_SYNC RAWINPUT RBCHAOS RBLOG RBTEST RBTRACE RDP_LOGF "
    "RECTCLAMPDBG RECTDBG RENDERTHREAD RESDBG RNGTRACE ROCGL_CULL ROCGL_VAO ROCGUN ROCLOGALL "
    "ROCMODEL ROCPARTDBG ROCSTATS ROLLBACK ROM ROMBG ROMBRIEF ROMDATA ROMDBG ROMFONT_KERNING "
    "ROMMODEL ROMPROBE ROMSETUP ROMSTAN ROMTEXT ROOMCACHE ROOMCULLDBG ROOMLIST ROOM_AUDIT "
    "RUMBLETEST",
    "SEED SHADERPREWARM SHADE_WHITE SHADOWALPHA SHEETPAGE SHOT SHOT_OVERLAY SHOWFPS SKIPINTRO "
    "SKYDBGCOL SKY_CONCSCALE SKY_DOME SKY_NOMIP SKY_NOPERSP SKY_NOSCROLL SKY_PERSW SKY_PIXDIV "
    "SKY_PROBE SKY_QUANT SKY_RGB5 SKY_RINGDBG SKY_SUBDIV SKY_UVMUL SLOWUPLOADMS SMOKEDBG "
    "SNDDBG SNDEVTQ SNDSCALE SPAWNLOOK SPAWNWEAPON SPAWNXYZ STAGE STAGE_AFTER STALLTEST "
    "STEREOPAN SWIRLDBG",
    "TANKDBG TEXCHURN TEXDBG TEXDUMP TEXDUMP_ADDR TEXDUMP_ALL TEXIDAGE TEXLOGF TEXPAIR "
    "TICKDBG TICKHZ TICKMAXSTEP TITLESTATS TOUCH TRACE_DL TRACE_DL_FRAME TRACE_TEX "
    "TRACE_TEXADDR TRACE_TEXNUM TRIHOIST TWINSTICK_AUTO TWINSTICK_AUTO_PADS",
    "ULVO UNLOCKALL UNWEDGE_OFF UNWEDGE_OLDB UNWEDGE_PROBE UPDATE_API UPDATE_AUTO "
    "UPLOADERRCHECK",
    "VISDBG VORLCULL VSYNCLOCK VSYNCLOCKDBG VTXWHITE",
    "WALLFIX_OFF WATCH WATCHBINDKEY WATCHDBG WATCHDEV WATCHMOUSEDBG WATCHNAVDBG WATCHPAGE "
    "WATCHREST WATCHWHEEL WATCH_ADDR WGI WHEELALT WINDOW",
    "XHAIRAT XHAIRDBG XHAIRQUANT XINPUT XLU_CENSUS XLU_DEPTHKEY XLU_NOPIN XLU_NOPLANE "
    "XLU_NOSCOPE XLU_ROOMMEAN XLU_ROOMUNITS XLU_ZBIAS",
};

// Compares two hand-kept lists, so a new switch has to be entered both in kEverySwitch and in the
// console's table. Inserting into a set reports duplicates within either list.
TEST_F(ConsoleCommands, HarnessListNamesEverySwitchOnce) {
    std::set<std::string> want;
    for (const char *group : kEverySwitch) {
        // Adjacent string literals in a group join into one string, which is split at blanks here.
        // A literal continued on the next line must end in a space, or two names would merge into
        // one unknown word.
        std::istringstream words(group);
        for (std::string w; words >> w;) EXPECT_TRUE(want.insert("QV_" + w).second) << w;
    }
    std::set<std::string> listed;
    for (int i = 0; i < CON_ENV_NAME_COUNT; i++) {
        // A null entry has to stop the test, since building a std::string from it is undefined.
        ASSERT_NE(sPortConEnvNames[i], nullptr) << i;
        EXPECT_TRUE(listed.insert(sPortConEnvNames[i]).second) << "listed twice: " << sPortConEnvNames[i];
    }
    // Checking both directions one name at a time makes a failure name the missing or surplus
    // switch, which comparing the two sets as a whole would bury in a long dump.
    for (const std::string &name : want) EXPECT_EQ(listed.count(name), 1u) << "not listed: " << name;
    for (const std::string &name : listed) EXPECT_EQ(want.count(name), 1u) << "not in the table: " << name;
}

// The command's own echo is wiped too, because Enter echoes and records the line before running
// it; hence no rows but two history entries. The message strip is emptied along with the ring,
// while the history and the open console stay.
TEST_F(ConsoleCommands, ClearEmptiesTheScrollbackOnly) {
    portConToggle();
    enter("help");
    portConPrint(1, "note\n");
    enter("clear");
    EXPECT_EQ(con().conRowsDone, 0);
    EXPECT_EQ(con().conPrintRow, 0);
    EXPECT_EQ(con().conScrollOfs, 0);
    EXPECT_EQ(con().conMsgRows, 0);
    EXPECT_EQ(con().conHistoryCount, 2);
    EXPECT_EQ(visRow(0), "");
    EXPECT_EQ(portConIsOpen(), 1);
}

TEST_F(ConsoleCommands, StartupSwitchesRunOnFirstRenderOnly) {
    // The text is split at semicolons and each part runs as if typed, echo included. An empty part
    // is skipped; a part of two blanks is echoed as ">   " but runs nothing.
    ScopedEnv concmd("QV_CONCMD", "list zzz;;  ;cl_hitchms 0");
    ScopedEnv console("QV_CONSOLE", "1");
    // The switches are read once per process, and an earlier test may already have rendered.
    // Without this call the result would depend on the order of the tests.
    portConTestRearmFirstRender();
    Gfx dl[4];
    EXPECT_EQ(portConRender(dl), dl);  // no font: nothing drawn
    EXPECT_EQ(ringRows(), (std::vector<std::string>{"> list zzz", "0 setting(s)", ">   ", "> cl_hitchms 0",
                                                   "cl_hitchms = 0 (off)"}));
    EXPECT_EQ(portConIsOpen(), 1);

    // Resetting the console does not arm the switches again, so the next render must leave the
    // ring empty and the console closed although both variables are still set.
    portConInit();
    portConRender(dl);
    EXPECT_EQ(con().conRowsDone, 0) << "later renders run nothing";
    EXPECT_EQ(portConIsOpen(), 0);

    // A value of "0" counts as off and an empty command text as no command, so being present in
    // the environment is not enough.
    setenv("QV_CONSOLE", "0", 1);
    setenv("QV_CONCMD", "", 1);
    portConTestRearmFirstRender();
    portConRender(dl);
    EXPECT_EQ(portConIsOpen(), 0);
    EXPECT_EQ(con().conRowsDone, 0);
}

// --- Drawing -------------------------------------------------------------------------

class ConsoleDraw : public ConsoleTest {
protected:
    void SetUp() override {
        // Has to run first, because the base set-up clears the font pointers. The values saved
        // below are therefore those nulls, and the real fonts stay in the base class's fields.
        ConsoleTest::SetUp();
        portConTestSetFreeGfx(fakeFreeGfx);
        sFakeFree = 4096;
        savedFont = ptrFontBankGothic;
        savedChars = ptrFontBankGothicChars;
        ptrFontBankGothic = fonts.font.font();
        ptrFontBankGothicChars = fonts.font.glyphs();
        viSetXY(320, 240);
    }
    void TearDown() override {
        // Undoes the set-up in reverse: first the nulls come back, then the base class restores
        // the real fonts. Otherwise the globals would point into the fonts member after the
        // fixture is gone.
        ptrFontBankGothic = savedFont;
        ptrFontBankGothicChars = savedChars;
        ConsoleTest::TearDown();
    }
    // Each call writes from the start of dl, so dl[0] belongs to the latest render. The returned
    // end equals dl when nothing was drawn.
    Gfx *render() { return portConRender(dl); }
    Gfx dl[4096] = {};
    FixedWidthFonts fonts;
    TextFont *savedFont = nullptr;
    TextGlyph *savedChars = nullptr;
};

// Takes away one condition at a time while the others hold: first the font, then the list room (47
// free commands are too few), then the content. A render with an empty strip also leaves its timer
// at 0.
TEST_F(ConsoleDraw, NothingDrawnWithoutFontRoomOrContent) {
    portConPrint(1, "shown\n");
    ptrFontBankGothic = nullptr;
    EXPECT_EQ(render(), dl);
    ptrFontBankGothic = fonts.font.font();
    sFakeFree = 47;
    EXPECT_EQ(render(), dl);
    sFakeFree = 4096;
    portConInit();  // closed, strip empty
    EXPECT_EQ(render(), dl);
    EXPECT_EQ(con().conMsgTimer, 0u);
}

TEST_F(ConsoleDraw, EntersAndLeavesConsoleSpace) {
    portConPrint(1, "shown\n");
    // Fixed positions from the front and offsets from the end are used because the number of text
    // commands in between depends on the font. Without any text the list would be 1 + 11 + 1 + 4 +
    // 1 = 18 commands long.
    Gfx *end = render();
    // Console space, the 2D text state (11 commands), the scissor, the strip's
    // text, the 3D state (4 commands), console space left.
    ASSERT_GE(end - dl, 18);
    EXPECT_EQ(dl[0].w0, 0x4C000000u);
    EXPECT_EQ(dl[0].w1, (640u << 16) | 480u);
    EXPECT_EQ(dl[12].w0, 0xED000000u);
    EXPECT_EQ(dl[12].w1, 0x00A00780u);  // (640*4) << 12 | 480*4
    EXPECT_EQ(dl[13].w1, 0x47000001u);  // the strip's text opens
    EXPECT_EQ(end[-5].w0, 0xE7000000u);
    EXPECT_EQ(end[-1].w0, 0x4C000000u);
    EXPECT_EQ(end[-1].w1, 0u);
    EXPECT_EQ(con().conSpaceW, 640);
    EXPECT_EQ(con().conSpaceH, 480);
    // The console draws in its own 640 by 480 space, but the game's screen size must be the same
    // after the render as before.
    EXPECT_EQ(viGetX(), 320);
    EXPECT_EQ(viGetY(), 240);

    portConToggle();
    end = render();
    EXPECT_EQ(dl[0].w0, 0x4C000000u);
    EXPECT_EQ(end[-1].w0, 0x4C000000u);
    EXPECT_EQ(viGetX(), 320);
}

// The strip ages only when a render looks at the clock. Each expired deadline takes one row and
// starts another three seconds. While the console is open the deadline keeps moving along, so
// after closing the remaining rows get their full time, even after 30 seconds open.
TEST_F(ConsoleDraw, StripLosesARowEveryThreeSecondsWhileClosed) {
    portConPrint(1, "a\nb\nc\nd\ne\nf\n");
    struct Step {
        u64 advance;  // console counts since the previous step
        int open;     // -1 leave, else set
        int rows;
    } steps[] = {
        {0, -1, 4},
        {3 * kSecond - 1, -1, 4},
        {1, -1, 3},  // 3 s reached: one row goes, the next 3 s start
        {2 * kSecond, -1, 3},
        {kSecond, -1, 2},
        {0, 1, 2},  // open: the timer is held off
        {30 * kSecond, -1, 2},
        {0, 0, 2},
        {3 * kSecond - 1, -1, 2},
        {1, -1, 1},
        {3 * kSecond, -1, 0},
        {0, -1, 0},
    };
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; i++) {
        const Step &s = steps[i];
        sFakeNow += s.advance;
        // portConToggle only flips the state, so it is called just when the state differs from the
        // wanted one. The clock has already moved by then, and the render comes last.
        if (s.open >= 0 && portConIsOpen() != s.open) portConToggle();
        render();
        EXPECT_EQ(con().conMsgRows, s.rows) << "step " << i;
    }
    EXPECT_EQ(con().conMsgTimer, 0u);
}

TEST_F(ConsoleDraw, RowsWrapAtSpacesBeyondHalfTheWidth) {
    // The fixed-width font measures 8 pixels a character: 77 fit in 620.
    struct Case {
        // For the blank case, 77 characters cover 60 letters, three blanks and 14 letters. The
        // last blank is at index 62, past the middle, so the first piece has 62 characters and two
        // of the blanks; the third is skipped. In the last case the blank at index 10 is too
        // early, so the cut stays at 77.
        std::string text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"short", {"short"}},
        {std::string(120, 'x'), {std::string(77, 'x'), std::string(43, 'x')}},
        // cut at the last space; the blanks opening the next piece are skipped
        {std::string(60, 'a') + "   " + std::string(50, 'b'), {std::string(60, 'a') + "  ", std::string(50, 'b')}},
        // the only space lies before half of the fitting prefix: no cut back
        {std::string(10, 'a') + " " + std::string(100, 'b'),
         {std::string(10, 'a') + " " + std::string(66, 'b'), std::string(34, 'b')}},
    };
    for (const Case &c : cases) {
        ConPiece pieces[CON_MAX_PIECES];
        // The pieces hold a start and a length within the given text, not copies, so the expected
        // strings are cut from the same text.
        int n = conWrapText(c.text.c_str(), 620, pieces, CON_MAX_PIECES);
        std::vector<std::string> got;
        for (int i = 0; i < n; i++) got.push_back(c.text.substr(pieces[i].start, pieces[i].len));
        EXPECT_EQ(got, c.pieces) << c.text;
    }
    ConPiece pieces[CON_MAX_PIECES];
    // One pixel is narrower than any character, yet each piece takes one, or the wrapping would
    // never advance. When the array is full the rest of the text is left out, as the limit of 4
    // shows.
    EXPECT_EQ(conWrapText("abcdef", 1, pieces, CON_MAX_PIECES), 6) << "one character a piece at least";
    EXPECT_EQ(conWrapText("abcdef", 1, pieces, 4), 4);
}

// Row 0 is the newest and goes to the bottom at y 232; each line above it is 12 lower in y, so the
// twentieth lies at 232 - 19 x 12 = 4. The wrapped row takes two lines, so the 20 rows would need
// 21 and the oldest no longer fits.
TEST_F(ConsoleDraw, RowsStackUpwardFromTheBottom) {
    char rows[CON_VIS_ROWS][CON_ROW_BYTES] = {};
    strcpy(rows[0], "newest");
    std::string longRow(120, 'x');
    strcpy(rows[1], longRow.c_str());
    strcpy(rows[3], "fourth");
    ConLine lines[CON_VIS_ROWS];
    int n = conLayoutRows(rows, CON_VIS_ROWS, 620, lines);
    ASSERT_EQ(n, CON_VIS_ROWS);
    EXPECT_EQ(lines[0].y, 232);
    EXPECT_STREQ(lines[0].text, "newest");
    EXPECT_EQ(lines[1].y, 220);
    EXPECT_EQ(std::string(lines[1].text), std::string(43, 'x'));  // a row's last piece lies lowest
    EXPECT_EQ(std::string(lines[2].text), std::string(77, 'x'));
    EXPECT_STREQ(lines[3].text, "");  // an empty row takes one line
    EXPECT_STREQ(lines[4].text, "fourth");
    EXPECT_EQ(lines[19].y, 4);
}

// The line is made of the scroll offset, if there is one, then the prompt, the input and a closing
// underscore. If it is too wide it loses characters from the front, so the place being typed at
// stays visible: 48 pixels hold six characters, "vsync_". The underscore remains even at a width
// of 1.
TEST_F(ConsoleDraw, InputLineShowsOffsetAndKeepsItsEnd) {
    portConToggle();
    typeText("get vsync");
    char line[200];
    conFormatInputLine(line, sizeof line, 620);
    EXPECT_STREQ(line, "> get vsync_");
    for (int i = 0; i < 40; i++) portConPrintf(0, "r%d\n", i);
    portConKey(PORTCON_KEY_PAGEUP);
    conFormatInputLine(line, sizeof line, 620);
    EXPECT_STREQ(line, "[-10] > get vsync_");
    conFormatInputLine(line, sizeof line, 8 * 6);
    EXPECT_STREQ(line, "vsync_");
    conFormatInputLine(line, sizeof line, 1);
    EXPECT_STREQ(line, "_");
}

// --- Threads ---------------------------------------------------------------------------

// Each round both threads start together and write 63 rows, so every row
// written stays in the ring and can be checked.
TEST(ConsoleThreads, TwoWritersNeverTearARow) {
    const int kRounds = 100;
    // Two writers make 126 rows, just within the 127 the ring keeps. A larger number would push
    // rows out and break the size check below.
    const int kRowsEach = 63;
    for (int round = 0; round < kRounds; round++) {
        portConInit();
        std::atomic<int> ready{0};
        auto writer = [&ready](char id) {
            std::string body(112, id);
            ready.fetch_add(1);
            // Each writer waits until both have arrived. Otherwise the first could be finished
            // before the second was even started, and the writes would not overlap.
            while (ready.load() < 2) {
            }
            // One letter, five digits, a colon and 112 letters make 119 characters, one short of
            // the wrap at 120, so each call gives exactly one row.
            for (int i = 0; i < kRowsEach; i++) portConPrintf(0, "%c%05d:%s\n", id, i, body.c_str());
        };
        std::thread a(writer, 'A');
        std::thread b(writer, 'B');
        // The ring is read only after both writers have ended, as ringRows reads the state
        // directly while nothing else may be changing it.
        a.join();
        b.join();
        std::vector<std::string> rows = ringRows();
        ASSERT_EQ(rows.size(), 2u * kRowsEach) << "round " << round;
        // The number expected next from each writer. Rows of A and B may mix in any order, but
        // each writer's own rows must be complete and in sequence.
        int next[2] = {0, 0};
        for (const std::string &r : rows) {
            ASSERT_EQ(r.size(), 119u) << r;
            char id = r[0];
            ASSERT_TRUE(id == 'A' || id == 'B') << r;
            ASSERT_EQ(r.substr(7), std::string(112, id)) << r;
            ASSERT_EQ(std::stoi(r.substr(1, 5)), next[id - 'A']++) << r;
        }
        ASSERT_EQ(con().conPrintCol, 0);
    }
    // This test does not use the ConsoleTest fixture, so it has to empty the ring itself for the
    // tests that follow.
    portConInit();
}

}  // namespace
