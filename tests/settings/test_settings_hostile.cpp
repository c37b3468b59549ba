// Hostile input for the text parsers: a settings file the player broke by
// hand (over-long lines, no '=', huge or odd numbers, control and 0xFF bytes,
// no final line end), values that would smuggle lines into the file, console
// command text, option tokens and the settings file's rename at start-up.
#include "settings_fixture.h"

#include "game/menu/text.h"
#include "port_console.h"
#include "core/port_console_internal.h"
#include "port_paths.h"
#include "token.h"
#include "test_text.h"

#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

using SettingsHostile = SettingsTest;

// --- Reading at start-up ---------------------------------------------------------------

TEST_F(SettingsHostile, OddNumbersAndBytesLoadWithoutHarm) {
    // Keys may repeat and the later line wins: sfx_volume ends at 55, not at 4294967296, which
    // would wrap to 0 in 32 bits.
    writeIni(std::string("[display]\n"
                         "window_width=99999999999999999999\n"
                         "window_height=-2147483648\n"
                         "window_x=-99999999999999999999\n"
                         "music_volume=-2147483649\n"
                         "sfx_volume=4294967296\n"
                         "shadow_alpha=nan\n"
                         "fov=nan\n"
                         "hfov=-inf\n"
                         "room_cache=-1\n"
                         "low_res=99999999999\n"
                         "classic_saved=99999999999,1,2,3\n"
                         "classic_saved=1,2,3,4,5,6,7,8\n"
                         "player0_crosshair_color=FF0000\n"
                         "player4_crosshair_color=#ff00FF\n"
                         "crosshair_color=\x01\x02\x7f\x1b\n"
                         "filtering=trilinear\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\n"
                         "\xff\xfe=\xff\n"
                         "=orphan value\n"
                         "   \t  \n"
                         "sfx_volume=55"));  // no final line end
    std::string err = load();
    // Numbers beyond int stop at its limits instead of wrapping. The window sizes are kept as
    // read, with no further range check at load.
    EXPECT_EQ(s_CfgWindowW, INT_MAX);
    EXPECT_EQ(s_CfgWindowH, INT_MIN);
    EXPECT_EQ(s_CfgWindowX, INT_MIN);
    // -2147483649 saturates first and is then held to the volume's lowest value, 0. Had it
    // wrapped, it would have become a large positive number.
    EXPECT_EQ(getOpt("music_volume"), 0);
    EXPECT_EQ(getOpt("sfx_volume"), 55) << "the last line counts without a line end";
    EXPECT_EQ(getOpt("shadow_alpha"), 0);
    // Comparisons with nan are false, so a simple range check could let it through. The result
    // must be finite and between 40 and 120.
    EXPECT_TRUE(isfinite(portFovLocal()));
    EXPECT_GE(portFovLocal(), 40.0f);
    EXPECT_LE(portFovLocal(), 120.0f);
    EXPECT_EQ(getOpt("room_cache"), 0);
    EXPECT_EQ(s_CfgLowRes, 1080);
    // The first list holds a number that is too large and the second has eight entries where seven
    // fit. Passing nullptr asks for the count alone.
    EXPECT_EQ(portVideoClassicSavedGet(nullptr), 0) << "an out-of-range or over-long list changes nothing";
    // A leading # and mixed case are accepted in a colour. Player 4 has index 3.
    EXPECT_EQ(portPlayerCrosshairOwn(3), 0xFF00FF);
    EXPECT_EQ(portCrosshairColor(), -1);
    // Of the 19 bytes given, 15 are kept: the nine letters of trilinear and six of the 0xFF bytes.
    EXPECT_EQ(strlen(s_CfgFiltering), 15u) << "filtering text is held to its buffer";
    EXPECT_TRUE(has(err, "qv: qvmp.ini: unknown control \"player0_crosshair_color\"\n")) << err;
    EXPECT_TRUE(has(err, "qv: qvmp.ini: unknown control \"\xff\xfe\"\n")) << err;
    EXPECT_TRUE(has(err, "qv: qvmp.ini: unknown control \"\"\n")) << err;
}

TEST_F(SettingsHostile, OverLongAndBrokenLinesAreLoggedAndNotApplied) {
    // Exactly 255 characters come before maxfps=30. A reader that took the file in pieces of 255
    // would see that tail as an entry of its own.
    const std::string commentWithTail = "#" + std::string(254, 'c') + "maxfps=30";
    // The 10 characters of the key and equals sign plus 245 make 255 again, this time in an entry,
    // so msaa=8 sits just past the limit.
    const std::string entryWithTail = "filtering=" + std::string(245, 'p') + "msaa=8";
    // The 15 characters of filtering=point plus 240 spaces reach the limit without passing it. The
    // trailing spaces are not part of the value.
    const std::string exactly255 = "filtering=point" + std::string(240, ' ');
    ASSERT_EQ(exactly255.size(), 255u);
    writeIni("[display]\n" + commentWithTail + "\n" + entryWithTail + "\r\n" + exactly255 + "\n" +
             "sfx_volume=44\n" + "no equals sign here\n");
    std::string err = load();
    EXPECT_EQ(getOpt("maxfps"), 120) << "the tail of a long comment is not a line";
    EXPECT_EQ(getOpt("msaa"), 1) << "the tail of a long entry is not a line";
    EXPECT_STREQ(s_CfgFiltering, "point") << "a line of exactly 255 characters still fits";
    EXPECT_EQ(getOpt("sfx_volume"), 44);
    EXPECT_TRUE(has(err, "qv: qvmp.ini: line 3 is longer than 255 characters, ignored\n")) << err;
    EXPECT_FALSE(has(err, "line 2 is longer")) << "comments are ignored quietly";
    EXPECT_FALSE(has(err, "line 4 is longer")) << err;
    EXPECT_TRUE(has(err, "qv: qvmp.ini: line 6 has no '=', ignored\n")) << err;
    EXPECT_FALSE(has(err, "unknown control")) << err;
}

TEST_F(SettingsHostile, OnlyASectionHeaderOrNothing) {
    // There is no line end after the header, so the header is also the last line. Such a file must
    // load without a message and leave the defaults in place.
    writeIni("[display]");
    std::string err = load();
    for (const char *bad : {"longer than", "has no '='", "unknown control", "could not read"})
        EXPECT_FALSE(has(err, bad)) << err;
    EXPECT_EQ(s_CfgWindowW, 640);

    // The missing line end after the header has to be added first, or the new entry would be glued
    // to it.
    EXPECT_EQ(writeKeys("[display]", {"window_width"}, {"800"}), 1);
    EXPECT_EQ(readIni(), "[display]\nwindow_width=800\n");

    writeIni("");
    // An empty file gets a blank line, the header and then the entry.
    EXPECT_EQ(writeKeys("[display]", {"window_width"}, {"900"}), 1);
    EXPECT_EQ(readIni(), "\n[display]\nwindow_width=900\n");

    writeIni("[input]");
    // With the last argument 0 a missing section is not added. The call returns 0 and leaves the
    // file byte for byte, even without its final line end.
    EXPECT_EQ(writeKeys("[display]", {"window_width"}, {"700"}, 0), 0) << "no [display], create off";
    EXPECT_EQ(readIni(), "[input]");
}

// --- The section rewriter ------------------------------------------------------------------

TEST_F(SettingsHostile, RewriteKeepsEveryLineItDoesNotOwn) {
    // A semicolon comment is dropped from the section being rewritten, so a tail mistaken for one
    // could lose text. The whole line must be judged by its start.
    const std::string tailLikeComment = std::string(255, 'x') + ";not a comment";
    // The same trap with a header: if the tail after 255 characters counted as [input], the
    // [display] section would seem to end here.
    const std::string tailLikeHeader = std::string(255, 'y') + "[input]";
    // At 313 characters this line is too long to be an entry. It is kept as it stands although its
    // key is one being written, and window_width is added as a new line.
    const std::string longOwnedKey = "window_width=" + std::string(300, '1');
    const std::string before = "[input]\nmouse=1\n\xff\xfe=\x01\x02\n" + tailLikeComment +
                               "\n[display]\nno equals here\n" + tailLikeHeader + "\n" + longOwnedKey + "\n";
    writeIni(before + "; dropped comment\n#kept\n=\nwindow_height=480");
    EXPECT_EQ(writeKeys("[display]", {"window_width", "window_height"}, {"800", "600"}), 1);
    // window_height is replaced where it stood, while window_width has no usable line and goes to
    // the end of the section. That is why the two come out in the reverse of the order they were
    // passed.
    EXPECT_EQ(readIni(), before + "#kept\n=\nwindow_height=600\nwindow_width=800\n");
    EXPECT_FALSE(exists(iniPath() + ".tmp"));
}

TEST_F(SettingsHostile, AZeroByteStopsTheRewriteInsteadOfLosingText) {
    static const char kText[] = "[display]\nab\0cd\nwindow_width=1\n[input]\nmouse=1";
    // The length is given explicitly because the text holds a zero byte, at which a plain C string
    // would end. The array's own final zero is left out.
    const std::string before(kText, sizeof kText - 1);
    writeIni(before);
    capture([] { videoLoadConfig(); });
    // Text handled as C strings stops at the zero, so writing the line back would lose cd. The
    // rewriter refuses with 0 and leaves every byte in place.
    std::string err = capture([] { EXPECT_EQ(writeKeys("[display]", {"window_width"}, {"800"}), 0); }).second;
    EXPECT_EQ(readIni(), before);
    EXPECT_TRUE(has(err, "qv: qvmp.ini: it holds a zero byte, not rewriting it\n")) << err;
}

TEST_F(SettingsHostile, LongestWrittenLineReadsBack) {
    // With the 10 characters of the key and equals sign this makes a line of 254, which the reader
    // still takes whole.
    const std::string value(244, 'v');
    ASSERT_EQ(writeKeys("[display]", {"filtering"}, {value.c_str()}), 1);
    EXPECT_EQ(readIni(), "\n[display]\nfiltering=" + value + "\n");
    std::string err = load();
    EXPECT_FALSE(has(err, "longer than")) << err;
    // The file keeps all 244 characters, while the loaded setting holds the first 15.
    EXPECT_EQ(std::string(s_CfgFiltering), value.substr(0, 15));
    char buf[300];
    ASSERT_EQ(portVideoIniGetKey("filtering", buf, sizeof buf), 1);
}

TEST_F(SettingsHostile, GetKeyFindsNoEntryInsideALongLine) {
    // The comment fills 255 characters exactly, so the tail would look like an entry and, coming
    // first, win over the real one below.
    writeIni("[data]\n#" + std::string(254, 'z') + "rom=evil.z64\nrom=good.z64\n");
    char buf[64];
    ASSERT_EQ(portVideoIniGetKey("rom", buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "good.z64");
}

TEST_F(SettingsHostile, LineBreaksInAValueNeverReachTheFile) {
    const std::string before = "[input]\nmouse=1\n\n[display]\nwindow_x=3\n";
    writeIni(before);
    // A line feed, a carriage return alone and the pair are each enough to start a new line in the
    // file, so all three must be refused.
    struct {
        const char *value;
    } const cases[] = {{"5\n[input]\nmouse=0"}, {"5\r[data]"}, {"5\r\n"}};
    for (const auto &c : cases) {
        // The call still returns 1, so its result does not tell whether the file was written. The
        // unchanged text and the message do.
        std::string err = capture([&] { EXPECT_EQ(portVideoIniSetKey("window_x", c.value), 1); }).second;
        EXPECT_EQ(readIni(), before) << c.value;
        EXPECT_TRUE(has(err, "qv: qvmp.ini: window_x holds a line break, not rewriting it\n")) << err;
    }
    // Keys are checked as well as values. The message names the key only up to its line break, so
    // it stays on one line itself.
    const char *key = "window_y\n[input]";
    std::string err = capture([&] { EXPECT_EQ(writeKeys("[display]", {key}, {"1"}), 0); }).second;
    EXPECT_EQ(readIni(), before);
    EXPECT_EQ(err, "qv: qvmp.ini: window_y holds a line break, not rewriting it\n");

    // The same through a console command (QV_CONCMD can carry any byte).
    capture([] { conExecute("set window_x 7\n[data]\nrom=evil.z64"); });
    EXPECT_EQ(readIni(), before);
    // A clean value is still saved.
    capture([] { conExecute("set window_x 9"); });
    EXPECT_EQ(readIni(), "[input]\nmouse=1\n\n[display]\nwindow_x=9\n");
}

// --- Console start-up commands ---------------------------------------------------------------

TEST_F(SettingsHostile, OverLongConCmdDoesNotRunACutCommand) {
    // The cut at 511 characters falls inside the last command's number.
    std::string cmds = "set window_x 11" + std::string(477, ';') + "set window_x 123456789";
    ASSERT_GT(cmds.size(), 511u);
    SettingsEnv concmd("QV_CONCMD", cmds.c_str());
    SettingsEnv console("QV_CONSOLE", nullptr);
    // QV_CONCMD runs on the first render only, so the console has to be told that the next render
    // is the first again.
    portConTestRearmFirstRender();
    // Without a font the render only runs the switches: the messages they
    // print would otherwise be drawn into this small list.
    struct NoFont {
        TextFont *font = ptrFontBankGothic;
        TextGlyph *chars = ptrFontBankGothicChars;
        NoFont() { ptrFontBankGothic = nullptr, ptrFontBankGothicChars = nullptr; }
        ~NoFont() { ptrFontBankGothic = font, ptrFontBankGothicChars = chars; }
    } noFont;
    Gfx dl[4];
    std::string err = capture([&] { portConRender(dl); }).second;
    EXPECT_EQ(s_CfgWindowX, 11);
    EXPECT_EQ(readIni(), "\n[display]\nwindow_x=11\n");
    EXPECT_TRUE(has(err, "qv: console: QV_CONCMD is longer than 511 characters - the rest is ignored\n")) << err;

    // Cut exactly at a separator: every command is whole and runs.
    cmds = "set window_x 12" + std::string(496, ';') + ";set window_x 13";
    ASSERT_EQ(cmds[511], ';');
    setenv("QV_CONCMD", cmds.c_str(), 1);
    portConTestRearmFirstRender();
    capture([&] { portConRender(dl); });
    EXPECT_EQ(s_CfgWindowX, 12);
    portConInit();
}

TEST_F(SettingsHostile, ConsoleLinesAtAndPastTheirBuffers) {
    const std::string longKey(600, 'k');
    const std::string longValue(600, '9');
    // The keys and values are longer than a settings line may be. Most rows have no result of
    // their own to check: they only have to run without harm, and the checks after the loop cover
    // what was stored.
    struct {
        std::string line;
    } const cases[] = {
        {"set " + longKey + " 1"},
        {"set window_width " + longValue},
        {"cl_window_width " + longValue},
        {"cl_hitchms 99999999999999999999"},
        {"cl_hitchms -2147483648"},
        {"cl_" + longKey},
        {"get " + longKey},
        {"list " + longKey},
        {"harness " + longKey},
        {std::string("set \xff\xfe \x01\x02")},
        {"set maxfps nan"},
    };
    writeIni("[display]\nwindow_width=640\n");
    for (const auto &c : cases) capture([&] { conExecute(c.line.c_str()); });
    // The number is read as the file reads it (saturated, never wrapped), and
    // whatever was saved still fits a line.
    EXPECT_EQ(s_CfgWindowW, INT_MAX);
    std::string text = readIni();
    // Walks the file line by line. Each line must end in a line feed and have at most 254
    // characters, so that the next load can read back whatever these commands saved.
    for (size_t at = 0, end; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        EXPECT_LE(end - at, 254u);
    }
    // A value of nan is not taken, and maxfps keeps its default.
    EXPECT_EQ(getOpt("maxfps"), 120);
    EXPECT_EQ(portOptFind(longKey.c_str()), -1);
    EXPECT_EQ(portOptHelp(longKey.c_str()), nullptr);
    EXPECT_EQ(portOptHelp(("pad9_" + longKey).c_str()), nullptr);
    // Two of the commands above set this to extreme values, so it is put back to 0 for the tests
    // that follow.
    capture([] { conExecute("cl_hitchms 0"); });
    portConInit();
}

// --- Option tokens ----------------------------------------------------------------------------

TEST_F(SettingsHostile, TokenStringsPastTheirLimits) {
    // Fifty tokens where 34 fit. Slot 0 is always counted, as the empty string at the end shows
    // with a count of 1, so the tokens -t0 to -t33 fill slots 1 to 34.
    std::string many;
    for (int i = 0; i < 50; i++) many += "-t" + std::to_string(i) + " ";
    std::string err = capture([&] { tokenSetString(many.c_str()); }).second;
    EXPECT_EQ(g_TokenCount, TOKEN_MAX);
    EXPECT_TRUE(has(err, "qv: token: more than 34 tokens - the rest are ignored\n")) << err;
    // tokenFind returns the text that follows the match. For a token matched in full this is an
    // empty string, which differs from nullptr for not found.
    EXPECT_EQ(tokenFind(1, "-t33"), std::string("")) << "the last kept token";
    EXPECT_EQ(tokenFind(1, "-t34"), nullptr);

    err = capture([] { tokenSetString(std::string(700, 'x').c_str()); }).second;
    EXPECT_TRUE(has(err, "qv: token: token string of 700 characters cut to 639\n")) << err;
    EXPECT_EQ(strlen(g_Tokens[1]), 639u);

    // The bytes 0x01 and 0x1f stand between tokens here without any space, so -a and -b must come
    // out as two.
    tokenSetString("-a\x01-b\x1f\xff-c\x7f -d");
    EXPECT_NE(tokenFind(1, "-a"), nullptr);
    EXPECT_NE(tokenFind(1, "-b"), nullptr) << "a control byte separates tokens";
    // The first argument picks which match to return. There is one -a, so asking for the second
    // gives nullptr, and so do the extreme values of int.
    EXPECT_EQ(tokenFind(2, "-a"), nullptr);
    EXPECT_EQ(tokenFind(INT_MIN, "-a"), nullptr);
    EXPECT_EQ(tokenFind(INT_MAX, "-"), nullptr);
    tokenSetString("");
    EXPECT_EQ(g_TokenCount, 1);
}

// --- Renaming an older settings file -------------------------------------------------------------

TEST_F(SettingsHostile, MigrationNeverReplacesAQvmpIniItCannotOpen) {
    // The scratch folder is both the program folder and the current one, so
    // the file names below are the ones the migration sees.
    portRootTestSet((dir_ + "/").c_str());
    char cwd[PORT_PATH_MAX];
    // The current folder belongs to the whole process, so it is remembered here and put back at
    // the end for later tests.
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    writeFile("vantix.ini", "[display]\nwindow_width=1\n");
    // A qvmp.ini that exists but cannot be opened (a link to itself here; in
    // the field, a file the player cannot read).
    ASSERT_EQ(symlink("qvmp.ini", "qvmp.ini"), 0);
    std::string err = capture([] { portMigrateIni(); }).second;
    struct stat st;
    // lstat looks at the link itself, where stat would try to follow it and fail.
    EXPECT_EQ(lstat("qvmp.ini", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the unreadable qvmp.ini is left alone";
    EXPECT_TRUE(exists("vantix.ini"));
    EXPECT_FALSE(has(err, "renamed")) << err;

    // No qvmp.ini at all: the older file moves in.
    ASSERT_EQ(unlink("qvmp.ini"), 0);
    err = capture([] { portMigrateIni(); }).second;
    EXPECT_TRUE(has(err, "qv: renamed vantix.ini to qvmp.ini\n")) << err;
    EXPECT_EQ(readFile("qvmp.ini"), "[display]\nwindow_width=1\n");
    ASSERT_EQ(chdir(cwd), 0);
}

// --- The device file's binds -------------------------------------------------------------------

TEST_F(SettingsHostile, DeviceFileSaveKeepsOtherSectionsWhole) {
    // After 255 characters the tail reads [binds]. Taken as a header, it would make the save drop
    // part of the [pads] section.
    const std::string longLine = std::string(255, 'x') + "[binds]";
    // The rows cover a last line without a line end, which gains one, the long line, and an older
    // [binds] section in the middle. That one is removed with its entry, and the new section goes
    // after [more].
    struct {
        std::string before;  // the device file's other sections
        std::string kept;    // what must come before the new [binds] section
    } const cases[] = {
        {"[pads]\nfoo=1", "[pads]\nfoo=1\n"},
        {"[pads]\n" + longLine + "\nkeep=1\n", "[pads]\n" + longLine + "\nkeep=1\n"},
        {"[pads]\na=1\n[binds]\nz=Q\n[more]\nb=2\n", "[pads]\na=1\n[more]\nb=2\n"},
    };
    for (const auto &c : cases) {
        writeFile(kbmPath(), c.before);
        ASSERT_EQ(videoKbmBindsSave(), 1);
        std::string after = readFile(kbmPath());
        EXPECT_EQ(after.substr(0, c.kept.size()), c.kept) << c.before;
        // 8 is the length of the header with its line end, so the new section must start directly
        // after the kept text.
        EXPECT_EQ(after.substr(c.kept.size(), 8), "[binds]\n") << after;
        int flags = 0;
        // Loading again shows that the reader finds the section the save has just written, even
        // behind a long line that ends in the same word.
        EXPECT_EQ(videoKbmBindsLoad(&flags), 1) << "the binds section is found again";
    }
}
