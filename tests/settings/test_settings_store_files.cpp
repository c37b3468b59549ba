// The settings file and the device file as the player keeps them: behind a
// symbolic link, with permission bits of their own, in a folder that takes
// no new files, saved by an editor with a byte-order mark.
#include "settings/settings_fixture.h"

#include "port_file.h"
#include "test_text.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace {

int sSavedW, sSavedH;
int savedGeometry(int *x, int *y, int *w, int *h, int *display) {
    *x = 10, *y = 20, *w = sSavedW, *h = sSavedH, *display = 0;
    return 1;
}

unsigned modeOf(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (unsigned)(st.st_mode & 07777) : 0;
}

bool isLink(const std::string &path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

class SettingsStoreFiles : public SettingsTest {
protected:
    void TearDown() override {
        portFileTestFailStep(PORT_FILE_STEP_NONE, 0);
        SettingsTest::TearDown();
    }
    // qvmp.ini as a link into another folder, holding text, with mode 0600.
    std::string linkIni(const std::string &text) {
        std::filesystem::create_directories(dir_ + "/real");
        std::string real = dir_ + "/real/qvmp.ini";
        writeFile(real, text);
        chmod(real.c_str(), 0600);
        EXPECT_EQ(symlink("real/qvmp.ini", iniPath().c_str()), 0);
        return real;
    }
};

TEST_F(SettingsStoreFiles, LinkedSettingsFileStaysALinkWithItsMode) {
    std::string real = linkIni("[display]\nvsync=1\n");
    load();
    EXPECT_EQ(portVideoIniSetKey("vsync", "0"), 1);
    EXPECT_TRUE(isLink(iniPath()));
    EXPECT_EQ(readFile(real), "[display]\nvsync=0\n");
    EXPECT_EQ(modeOf(real), 0600u);
}

TEST_F(SettingsStoreFiles, LinkedDeviceFileStaysALink) {
    std::filesystem::create_directories(dir_ + "/real");
    std::string real = dir_ + "/real/kbm.qvdevice";
    writeFile(real, "[pad]\nstyle=1\n");
    ASSERT_EQ(symlink("real/kbm.qvdevice", kbmPath().c_str()), 0);
    load();
    EXPECT_EQ(videoKbmBindsSave(), 1);
    EXPECT_TRUE(isLink(kbmPath()));
    std::string text = readFile(real);
    EXPECT_EQ(text.rfind("[pad]\nstyle=1\n[binds]\n", 0), 0u) << text;

    // A write that fails keeps the file and reports it.
    portFileTestFailStep(PORT_FILE_STEP_WRITE, ENOSPC);
    capture([] { EXPECT_EQ(videoKbmBindsSave(), 0); });
    EXPECT_EQ(readFile(real), text);
}

// The folder takes no new file but qvmp.ini itself is writable: settings are
// saved in place, and the player is not told that they will be lost.
TEST_F(SettingsStoreFiles, FolderThatRefusesNewFilesStillSavesInPlace) {
    writeIni("[display]\nvsync=1\nmaxfps=120\n");
    load();
    portFileTestFailStep(PORT_FILE_STEP_CREATE, EACCES);
    EXPECT_EQ(videoIniCheckWritable(), 1);
    std::string err = capture([] { EXPECT_EQ(portVideoIniSetKey("vsync", "0"), 1); }).second;
    EXPECT_EQ(readIni(), "[display]\nvsync=0\nmaxfps=120\n");
    EXPECT_NE(err.find("refuses new files (" + std::string(strerror(EACCES)) + ") - rewriting the file in place\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("not writable"), std::string::npos) << err;
    EXPECT_EQ(sBoxes, 0);
    EXPECT_EQ(videoIniWriteGateOpen(), 1);

    // A write step that fails keeps the old file whole and says so.
    portFileTestFailStep(PORT_FILE_STEP_NONE, 0);
    std::string before = readIni();
    portFileTestFailStep(PORT_FILE_STEP_CLOSE, EIO);
    err = capture([] { portVideoIniSetKey("vsync", "1"); }).second;
    EXPECT_EQ(readIni(), before);
    EXPECT_NE(err.find("qv: qvmp.ini: WRITE FAILED - the file may be incomplete\n"), std::string::npos) << err;
}

// An editor's byte-order mark hides nothing: the first section is found by
// every reader and writer, and no rewritten file carries the mark.
TEST_F(SettingsStoreFiles, ByteOrderMarkIsSkippedAndNotWrittenBack) {
    const std::string kBom = "\xEF\xBB\xBF";
    writeIni(kBom + "[display]\nwindow_width=800\nwindow_height=600\nmy_note=kept\n\n[input]\nmouse=1\n");
    std::string err = load();
    EXPECT_EQ(err.find("has no '='"), std::string::npos) << err;
    EXPECT_EQ(s_CfgWindowW, 800);

    char buf[32];
    ASSERT_EQ(portVideoIniGetKey("my_note", buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "kept");

    EXPECT_EQ(portVideoIniSetKey("vsync", "0"), 1);
    std::string ini = readIni();
    EXPECT_EQ(ini.rfind("[display]\n", 0), 0u) << ini;
    EXPECT_EQ(countOf(ini, "[display]"), 1) << ini;
    EXPECT_NE(ini.find("my_note=kept\n\nvsync=0\n[input]"), std::string::npos) << ini;

    // The exit-time window save rewrites only an existing section: it finds it.
    writeIni(kBom + "[display]\nwindow_width=800\nwindow_height=600\n");
    settingsResetForTest();
    videoIniTestSetPath(iniPath().c_str());
    load();
    videoIniTestSetGeometry(savedGeometry);
    sSavedW = 1024, sSavedH = 768;
    std::string out = capture([] { videoSaveWindowIni(); }).first;
    EXPECT_NE(out.find("qv: qvmp.ini: saved window 1024x768 at (10,20) display 0\n"), std::string::npos) << out;
    EXPECT_EQ(readIni(), "[display]\nwindow_width=1024\nwindow_height=768\nwindow_x=10\nwindow_y=20\nwindow_display=0\n");
}

}  // namespace
