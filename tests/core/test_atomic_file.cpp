// The one whole-file write every store uses: what replaces the player's
// file, what survives a failed step, links, modes, folders that refuse new
// files, and the byte-order mark the readers skip.
#include <gtest/gtest.h>

#include "port_file.h"
#include "test_watchdog.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class AtomicFile : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qvatomic.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        portFileTestFailStep(PORT_FILE_STEP_NONE, 0);
        fs::remove_all(dir_);
    }
    static std::string read(const std::string &path) {
        std::ifstream f(path, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    static void write(const std::string &path, const std::string &text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    static unsigned modeOf(const std::string &path) {
        struct stat st;
        return stat(path.c_str(), &st) == 0 ? (unsigned)(st.st_mode & 07777) : 0;
    }
    static bool isLink(const std::string &path) {
        struct stat st;
        return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    }
    static bool exists(const std::string &path) {
        struct stat st;
        return lstat(path.c_str(), &st) == 0;
    }
    PortFileResult put(const std::string &path, const std::string &text, std::string *log = nullptr) {
        ::testing::internal::CaptureStderr();
        PortFileResult r = portFileWriteWhole(path.c_str(), text.data(), text.size());
        std::string err = ::testing::internal::GetCapturedStderr();
        if (log) *log = err;
        return r;
    }

    std::string dir_;
};

TEST_F(AtomicFile, ReplacesTheFileWholeKeepingItsMode) {
    std::string path = dir_ + "/settings.ini";
    EXPECT_EQ(put(path, "first\n"), PORT_FILE_WRITTEN);
    EXPECT_EQ(read(path), "first\n");
    EXPECT_EQ(modeOf(path), 0666u & ~[] {
        mode_t m = umask(0);
        umask(m);
        return (unsigned)m;
    }());

    for (unsigned mode : {0600u, 0640u, 0604u}) {
        chmod(path.c_str(), mode);
        EXPECT_EQ(put(path, "mode " + std::to_string(mode)), PORT_FILE_WRITTEN);
        EXPECT_EQ(read(path), "mode " + std::to_string(mode));
        EXPECT_EQ(modeOf(path), mode);
    }
    EXPECT_FALSE(exists(path + ".tmp"));
}

// A file reached through links is replaced beside its real name; the links
// stay as the player made them, dangling ones included.
TEST_F(AtomicFile, SymbolicLinksStayLinks) {
    fs::create_directories(dir_ + "/real/deeper");
    fs::create_directories(dir_ + "/game");
    struct Case {
        const char *link;    // under game/
        const char *target;  // what the link says
        const char *real;    // the file written, under dir_
    } cases[] = {
        {"relative.ini", "../real/relative.ini", "real/relative.ini"},
        {"chain.ini", "relative.ini", "real/relative.ini"},  // a link to a link
        {"dangling.ini", "../real/deeper/new.ini", "real/deeper/new.ini"},
    };
    write(dir_ + "/real/relative.ini", "old\n");
    chmod((dir_ + "/real/relative.ini").c_str(), 0600);
    for (const Case &c : cases) {
        std::string link = dir_ + "/game/" + c.link;
        ASSERT_EQ(symlink(c.target, link.c_str()), 0) << c.link;
        std::string text = std::string("through ") + c.link + "\n";
        EXPECT_EQ(put(link, text), PORT_FILE_WRITTEN) << c.link;
        EXPECT_TRUE(isLink(link)) << c.link;
        EXPECT_EQ(read(dir_ + "/" + c.real), text) << c.link;
        EXPECT_FALSE(exists(link + ".tmp")) << c.link;
        EXPECT_FALSE(exists(dir_ + "/" + c.real + ".tmp")) << c.link;
    }
    EXPECT_EQ(modeOf(dir_ + "/real/relative.ini"), 0600u);

    // An absolute link, and a loop that names no file at all.
    std::string abs = dir_ + "/game/absolute.ini";
    ASSERT_EQ(symlink((dir_ + "/real/relative.ini").c_str(), abs.c_str()), 0);
    EXPECT_EQ(put(abs, "absolute\n"), PORT_FILE_WRITTEN);
    EXPECT_EQ(read(dir_ + "/real/relative.ini"), "absolute\n");
    ASSERT_EQ(symlink("loop-b", (dir_ + "/game/loop-a").c_str()), 0);
    ASSERT_EQ(symlink("loop-a", (dir_ + "/game/loop-b").c_str()), 0);
    EXPECT_EQ(put(dir_ + "/game/loop-a", "x"), PORT_FILE_NOT_WRITABLE);
    EXPECT_TRUE(isLink(dir_ + "/game/loop-a"));
}

// Every step after the temporary file is open is checked: a failed one
// leaves the old file as it was and no temporary file behind.
TEST_F(AtomicFile, FailedStepKeepsTheOldFile) {
    struct Case {
        PortFileStep step;
        const char *name;
        int err;
    } cases[] = {
        {PORT_FILE_STEP_WRITE, "write", ENOSPC}, {PORT_FILE_STEP_FLUSH, "flush", ENOSPC},
        {PORT_FILE_STEP_SYNC, "sync", EIO},      {PORT_FILE_STEP_CLOSE, "close", EDQUOT},
        {PORT_FILE_STEP_RENAME, "rename", EXDEV},
    };
    std::string path = dir_ + "/eeprom.bin";
    write(path, "the player's progress");
    for (const Case &c : cases) {
        portFileTestFailStep(c.step, c.err);
        std::string log;
        EXPECT_EQ(put(path, "blank", &log), PORT_FILE_WRITE_FAILED) << c.name;
        EXPECT_EQ(read(path), "the player's progress") << c.name;
        EXPECT_FALSE(exists(path + ".tmp")) << c.name;
        std::string line = "qv: files: " + path + ": " + c.name + " failed (" + strerror(c.err) + ") - the old file is kept\n";
        EXPECT_NE(log.find(line), std::string::npos) << log;
    }
    portFileTestFailStep(PORT_FILE_STEP_NONE, 0);
    EXPECT_EQ(put(path, "saved"), PORT_FILE_WRITTEN);
    EXPECT_EQ(read(path), "saved");
}

// A folder that takes no new file but holds a writable file: the file is
// rewritten where it is, cut to its new length, and the log says so.
TEST_F(AtomicFile, FolderThatRefusesNewFilesGetsAnInPlaceRewrite) {
    std::string path = dir_ + "/qvmp.ini";
    write(path, "a much longer old text than the new one\n");
    portFileTestFailStep(PORT_FILE_STEP_CREATE, EACCES);
    EXPECT_TRUE(portFileCanWrite(path.c_str()));
    std::string log;
    EXPECT_EQ(put(path, "short\n", &log), PORT_FILE_WRITTEN_IN_PLACE);
    EXPECT_EQ(read(path), "short\n");
    EXPECT_NE(log.find("qv: files: the folder of " + path + " refuses new files (" + strerror(EACCES) +
                       ") - rewriting the file in place\n"),
              std::string::npos)
        << log;

    // No file to rewrite: nothing is made.
    std::string missing = dir_ + "/missing.ini";
    EXPECT_FALSE(portFileCanWrite(missing.c_str()));
    EXPECT_EQ(put(missing, "x"), PORT_FILE_NOT_WRITABLE);
    EXPECT_FALSE(exists(missing));

    // Other refusals (a full disk) are no reason to give up the protection.
    portFileTestFailStep(PORT_FILE_STEP_CREATE, ENOSPC);
    EXPECT_EQ(put(path, "other\n"), PORT_FILE_NOT_WRITABLE);
    EXPECT_EQ(read(path), "short\n");
}

TEST_F(AtomicFile, LeftOverTemporaryFileIsNeverWrittenThrough) {
    std::string path = dir_ + "/eeprom.bin", outside = dir_ + "/outside";
    write(outside, "not ours");
    ASSERT_EQ(symlink(outside.c_str(), (path + ".tmp").c_str()), 0);
    EXPECT_EQ(put(path, "saved"), PORT_FILE_WRITTEN);
    EXPECT_EQ(read(path), "saved");
    EXPECT_FALSE(isLink(path));
    EXPECT_EQ(read(outside), "not ours");
    EXPECT_FALSE(exists(path + ".tmp"));

    EXPECT_TRUE(portFileCanWrite(path.c_str()));
    EXPECT_FALSE(exists(path + ".tmp"));
}

// Another process writing the same file (a second copy of the game in the
// folder, test processes side by side) holds the folder while its temporary
// file is out: a writer waits for its turn instead of removing that file
// mid-write, and writes once the other has renamed it into place.
TEST_F(AtomicFile, AWriterWaitsWhileAnotherWritesInTheFolder) {
    std::string path = dir_ + "/qvmp.ini";
    write(path, "old\n");
    int other = open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX), 0);
    write(path + ".tmp", "the other writer's\n");

    std::atomic<int> result{-1};
    TestThread writer([&] { result = (int)portFileWriteWhole(path.c_str(), "ours\n", 5); });
    usleep(300 * 1000);
    EXPECT_EQ(result.load(), -1) << "the write did not wait for its turn";
    EXPECT_EQ(read(path + ".tmp"), "the other writer's\n") << "the other writer's temporary file was taken";

    ASSERT_EQ(rename((path + ".tmp").c_str(), path.c_str()), 0);
    close(other);
    writer.join("the waiting write");
    EXPECT_EQ(result.load(), (int)PORT_FILE_WRITTEN);
    EXPECT_EQ(read(path), "ours\n");
    EXPECT_FALSE(exists(path + ".tmp"));
}

TEST_F(AtomicFile, GatheredTextIsWrittenWholeOrNotAtAll) {
    std::string path = dir_ + "/kbm.qvdevice";
    PortFileText t = {};
    for (int i = 0; i < 1000; i++) portFileTextAddf(&t, "key%d=%d\n", i, i * 3);
    portFileTextAdd(&t, "end\n");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(portFileTextCommit(&t, path.c_str()), PORT_FILE_WRITTEN);
    ::testing::internal::GetCapturedStderr();
    std::string text = read(path);
    EXPECT_EQ(text.rfind("key999=2997\nend\n"), text.size() - 16);
    EXPECT_EQ(t.text, nullptr);

    // A line too long for one formatted piece fails the write instead of cutting it.
    std::string long_(600, 'x');
    portFileTextAddf(&t, "%s\n", long_.c_str());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(portFileTextCommit(&t, path.c_str()), PORT_FILE_WRITE_FAILED);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(read(path), text);
}

TEST_F(AtomicFile, ByteOrderMarkIsSkipped) {
    struct Case {
        std::string text;
        int next;  // the first character read after the skip
    } cases[] = {
        {"\xEF\xBB\xBF[display]\n", '['},
        {"[display]\n", '['},
        {"\xEF\xBB", 0xEF},  // too short to be a mark
        {"\xEF\xBB\xBE[x]", 0xEF},
        {"", EOF},
    };
    std::string path = dir_ + "/bom.ini";
    for (const Case &c : cases) {
        write(path, c.text);
        FILE *f = fopen(path.c_str(), "r");
        ASSERT_NE(f, nullptr);
        portFileSkipBom(f);
        EXPECT_EQ(getc(f), c.next) << c.text.size();
        fclose(f);
    }
    portFileSkipBom(nullptr);
}

}  // namespace
