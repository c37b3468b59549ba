// The update installer on a temporary game folder: the command line, the
// swap and its rollback, a kill at every file step and the run that resumes
// after it, the new game's first frame awaited before the old files go, the
// wait for the game, a staged tree on another file system, the real retry
// rule, and the real program.
#include "updater.h"

#include "e2e/e2e_util.h"
#include "test_child.h"
#include "test_watchdog.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

extern char **environ;

namespace {

// What the seams saw, and the failures and the kill a test asks for.
struct FailRule {
    UpdaterOp op;
    std::string a; // the op's first path
    int err;
};
struct CrashHere {};

std::vector<FailRule> gFail;
int gCrashAt;  // kill the run at this file step (1-based); 0: never
int gOpCalls;  // file steps so far
std::vector<std::pair<std::string, std::string>> gLaunches;
bool gHandshake; // a started game appends the handshake line to the marker
int gLaunchErr;  // what starting the game returns
std::vector<std::string> gBoxes; // "title|text", warnings prefixed with "!"

int testOp(UpdaterOp op, const char *a, const char *b) {
    if (++gOpCalls == gCrashAt) throw CrashHere{};
    for (const FailRule &f : gFail)
        if (f.op == op && f.a == a) return f.err;
    return updaterDoOp(op, a, b);
}
int testLaunch(const char *path, const char *dir, int *pid) {
    *pid = 0;
    gLaunches.push_back({path, dir});
    if (gLaunchErr) return gLaunchErr;
    if (gHandshake) {
        if (FILE *m = fopen((std::string(dir) + "/" UPDATER_MARKER).c_str(), "a")) {
            fputs(UPDATER_STARTED_LINE "\n", m);
            fclose(m);
        }
    }
    return 0;
}
void testBox(int warning, const char *title, const char *text) {
    gBoxes.push_back(std::string(warning ? "!" : "") + title + "|" + text);
}

const char kRolledBack[] = "!KeldarothMP update|The update could not be installed, so KeldarothMP was left as it "
                           "was.\nData/Logs/updater.log has the details.";
const char kInfo[] = "KeldarothMP|QVMP-Updater is started by KeldarothMP when it installs an update.";

// The game's files before and after: the old release, the staged one, and a
// file of the player's that no release carries. In byte order the staged
// files are Data/new.txt (new), Data/shaders_base.txt, QVMP, sub/deep/c.txt.
const std::map<std::string, std::string> kOld = {
    {"QVMP", "old game"}, {"Data/shaders_base.txt", "old shaders"}, {"sub/deep/c.txt", "old c"}};
const std::map<std::string, std::string> kNew = {{"QVMP", "new game"},
                                                 {"Data/shaders_base.txt", "new shaders"},
                                                 {"Data/new.txt", "new file"},
                                                 {"sub/deep/c.txt", "new c"}};

class Updater : public ::testing::Test {
  protected:
    std::string base, game, stage;

    void SetUp() override {
        std::string tmpl = e2eTempBase() + "/qvupd-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        base = tmpl;
        game = base + "/game";
        stage = game + "/Data/Updates/v1.2.0";
        gFail.clear();
        gCrashAt = 0;
        gOpCalls = 0;
        gLaunches.clear();
        gBoxes.clear();
        gHandshake = true;
        gLaunchErr = 0;
    }
    void TearDown() override { e2eRemoveDir(base); }

    static void makeDirs(const std::string &dir) {
        for (size_t i = 1; i <= dir.size(); i++)
            if (i == dir.size() || dir[i] == '/') mkdir(dir.substr(0, i).c_str(), 0755);
    }
    static void put(const std::string &path, const std::string &bytes, mode_t mode = 0644) {
        makeDirs(path.substr(0, path.rfind('/')));
        e2eWriteFile(path, bytes);
        chmod(path.c_str(), mode);
    }
    static std::string read(const std::string &path) {
        return e2eFileExists(path) ? e2eReadFile(path) : std::string("<missing>");
    }
    void makeRelease() {
        for (auto &[rel, bytes] : kOld) put(game + "/" + rel, bytes, rel == "QVMP" ? 0755 : 0644);
        put(game + "/qvmp.ini", "player settings");
        for (auto &[rel, bytes] : kNew) put(stage + "/" + rel, bytes, rel == "QVMP" ? 0755 : 0644);
    }
    std::string log() { return read(game + "/Data/Logs/updater.log"); }
    bool logHas(const std::string &line) { return log().find("  " + line + "\n") != std::string::npos; }
    int run(std::vector<std::string> args, int waitLimitMs = 0, int startLimitMs = 0) {
        std::vector<const char *> argv = {"QVMP-Updater-run"};
        for (auto &a : args) argv.push_back(a.c_str());
        UpdaterSeams s = {};
        s.programDir = game.c_str();
        s.waitLimitMs = waitLimitMs;
        s.startLimitMs = startLimitMs;
        s.retryPauseMs = -1;
        s.op = testOp;
        s.launch = testLaunch;
        s.box = testBox;
        return updaterRun((int)argv.size(), argv.data(), &s);
    }
    int runStandard(int waitLimitMs = 0) { return run({"--from", stage, "--to", game}, waitLimitMs); }
    // Every game file holds exactly the bytes of one release; extra files named.
    void expectFiles(const std::map<std::string, std::string> &want) {
        for (auto &[rel, bytes] : want) EXPECT_EQ(read(game + "/" + rel), bytes) << rel;
        EXPECT_EQ(read(game + "/qvmp.ini"), "player settings");
    }
    // No kept file, temporary or swap list is left anywhere in the game folder.
    void expectNoOldFiles() {
        for (auto &e : std::filesystem::recursive_directory_iterator(game)) {
            std::string p = e.path().string();
            EXPECT_TRUE(p.find(".qvmp-old") == std::string::npos && p.find(".qvmp-tmp") == std::string::npos) << p;
        }
        EXPECT_FALSE(e2eFileExists(game + "/" UPDATER_JOURNAL));
    }
};

TEST_F(Updater, InstallsNewAndReplacedFilesAndStartsTheGame) {
    makeRelease();
    put(game + "/QVMP.qvmp-old", "stale, from a run that was killed");
    ASSERT_EQ(runStandard(), 0);
    expectFiles(kNew);
    expectNoOldFiles();
    struct stat st;
    ASSERT_EQ(stat((game + "/QVMP").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    EXPECT_FALSE(e2eFileExists(stage));
    for (const char *line : {"  Data/new.txt", "  Data/shaders_base.txt", "  QVMP", "  sub/deep/c.txt",
                             "installed 4 file(s)", "the game has closed"})
        EXPECT_EQ(logHas(line), strcmp(line, "the game has closed") != 0) << line;
    EXPECT_TRUE(logHas("update from " + stage + " into " + game));
    EXPECT_TRUE(logHas("started " + game + "/QVMP"));
    // The list order is the byte order of each folder's names.
    std::string l = log();
    EXPECT_LT(l.find("  Data/new.txt"), l.find("  QVMP"));
    EXPECT_LT(l.find("  QVMP"), l.find("  sub/deep/c.txt"));
    EXPECT_TRUE(gBoxes.empty());
    ASSERT_EQ(gLaunches.size(), 1u);
    EXPECT_EQ(gLaunches[0].first, game + "/QVMP");
    EXPECT_EQ(gLaunches[0].second, game);
}

TEST_F(Updater, CommandLinesThatAreRefused) {
    makeRelease();
    const std::string other = base + "/other";
    mkdir(other.c_str(), 0755);
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--from"},
        {"--from", stage},
        {"--to", game, "--wait", "0"},
        {"--from", stage, "--to", game, "--run", "sub/QVMP"},
        {"--from", stage, "--to", game, "--run", "sub\\QVMP"},
        // Folders that are not this program's game folder and its staged release.
        {"--from", other + "/Data/Updates/v1.2.0", "--to", other},
        {"--from", base, "--to", game},
        {"--from", game + "/Data/Updates", "--to", game},
        {"--from", game + "/Data/Updates/..", "--to", game},
        {"--from", game + "/Data/Updates/v1.2.0/..", "--to", game},
        {"--from", game + "/Data/Updates/../../../other", "--to", game},
    };
    for (const auto &args : cases) {
        std::string shown;
        for (auto &a : args) shown += a + " ";
        gBoxes.clear();
        gLaunches.clear();
        EXPECT_EQ(run(args), 2) << shown;
        EXPECT_EQ(gBoxes, std::vector<std::string>{kInfo}) << shown;
        EXPECT_TRUE(gLaunches.empty()) << shown;
        EXPECT_FALSE(e2eFileExists(game + "/Data/Logs")) << shown;
        expectFiles(kOld);
    }
}

TEST_F(Updater, CommandLineDefaultsUnknownKeysAndAnOddTrailingKey) {
    makeRelease();
    // An unknown key is skipped with its value, even one that looks like a key;
    // a key without a value at the end is ignored, so --run keeps its default.
    ASSERT_EQ(run({"--colour", "--from", "--from", stage, "--to", game, "--run"}), 0);
    expectFiles(kNew);
    ASSERT_EQ(gLaunches.size(), 1u);
    EXPECT_EQ(gLaunches[0].first, game + "/QVMP");
    EXPECT_FALSE(logHas("the game has closed")); // --wait 0: no wait
    // The game folder may also be given as the folder holding the program.
    put(stage + "/QVMP", "newer game", 0755);
    std::vector<const char *> argv = {"x", "--from", stage.c_str(), "--to", game.c_str(), "--run", "Game2"};
    UpdaterSeams s = {};
    std::string updates = game + "/Data/Updates";
    s.programDir = updates.c_str();
    s.launch = testLaunch;
    s.box = testBox;
    ASSERT_EQ(updaterRun((int)argv.size(), argv.data(), &s), 0);
    EXPECT_EQ(read(game + "/QVMP"), "newer game");
    EXPECT_EQ(gLaunches.back().first, game + "/Game2");
}

// A failing step rolls every earlier move back: the game as it was, the
// staged folder whole again, the box, the game started, exit 1.
TEST_F(Updater, RollbackLeavesTheGameAsItWas) {
    struct Case {
        const char *what;
        UpdaterOp op;
        const char *rel; // the failing step's first path: a staged file (place) or a game file (keep)
        bool staged;
        const char *line;
    };
    const Case cases[] = {
        {"the third of four moves", UPDATER_OP_PLACE, "QVMP", true, "can't put %s/QVMP in place (error 13)"},
        {"the last file kept aside", UPDATER_OP_KEEP_OLD, "sub/deep/c.txt", false,
         "can't move %s/sub/deep/c.txt aside (error 13)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        e2eRemoveDir(game);
        gBoxes.clear();
        gLaunches.clear();
        makeRelease();
        gFail = {{c.op, (c.staged ? stage : game) + "/" + c.rel, EACCES}};
        ASSERT_EQ(runStandard(), 1);
        expectFiles(kOld);
        EXPECT_FALSE(e2eFileExists(game + "/Data/new.txt"));
        expectNoOldFiles();
        for (auto &[rel, bytes] : kNew) EXPECT_EQ(read(stage + "/" + rel), bytes) << "staged " << rel;
        char line[512];
        snprintf(line, sizeof line, c.line, game.c_str());
        EXPECT_TRUE(logHas(line)) << line;
        EXPECT_TRUE(logHas("rolled back: the game is as it was"));
        EXPECT_FALSE(logHas("installed 4 file(s)"));
        EXPECT_EQ(gBoxes, std::vector<std::string>{kRolledBack});
        EXPECT_EQ(gLaunches.size(), 1u);
    }
}

TEST_F(Updater, ARealNotAFolderRollsBack) {
    makeRelease();
    put(game + "/zz", "a file where the release has a folder");
    put(stage + "/zz/f.txt", "new f");
    ASSERT_EQ(runStandard(), 1);
    expectFiles(kOld);
    EXPECT_EQ(read(game + "/zz"), "a file where the release has a folder");
    EXPECT_TRUE(logHas("can't put " + game + "/zz/f.txt in place (error 20)"));
    EXPECT_TRUE(logHas("rolled back: the game is as it was"));
    EXPECT_EQ(read(stage + "/QVMP"), "new game");
}

TEST_F(Updater, ARestoreThatFailsIsLoggedAndTheOthersAreRestored) {
    makeRelease();
    gFail = {{UPDATER_OP_PLACE, stage + "/sub/deep/c.txt", EACCES},
             {UPDATER_OP_RESTORE, game + "/QVMP.qvmp-old", EIO}};
    ASSERT_EQ(runStandard(), 1);
    EXPECT_EQ(read(game + "/QVMP"), "new game");
    EXPECT_EQ(read(game + "/Data/shaders_base.txt"), "old shaders");
    EXPECT_EQ(read(game + "/sub/deep/c.txt"), "old c");
    EXPECT_FALSE(e2eFileExists(game + "/Data/new.txt"));
    EXPECT_TRUE(logHas("ROLLBACK: can't restore " + game + "/QVMP (error 5)"));
    EXPECT_TRUE(logHas("rolled back, but 1 file(s) could not be restored"));
    EXPECT_FALSE(logHas("rolled back: the game is as it was"));
    EXPECT_EQ(gBoxes, std::vector<std::string>{kRolledBack});
    EXPECT_EQ(gLaunches.size(), 1u);
}

// Trees that do not fit change nothing, start the game and exit 1.
TEST_F(Updater, StagedTreesThatDoNotFit) {
    struct Case {
        const char *what;
        int files;          // in two folders
        std::string longRel; // a file at this path too
        const char *line;
        int exitCode;
    };
    const std::string longRel = std::string(200, 'a') + "/" + std::string(70, 'b');
    const Case cases[] = {
        {"512 files", 512, "", "installed 512 file(s)", 0},
        {"513 files", 513, "", "the staged folder is empty or too big (512 files): nothing changed", 1},
        {"nothing staged", 0, "", "the staged folder is empty or too big (0 files): nothing changed", 1},
        {"a path too long", 1, longRel, nullptr, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        e2eRemoveDir(game);
        gLaunches.clear();
        gBoxes.clear();
        put(game + "/QVMP", "old game", 0755);
        makeDirs(stage);
        for (int i = 0; i < c.files; i++) put(stage + (i % 2 ? "/one/" : "/two/") + std::to_string(i), "x");
        if (!c.longRel.empty()) put(stage + "/" + c.longRel, "deep");
        EXPECT_EQ(runStandard(), c.exitCode);
        const std::string line = c.line ? c.line : "the staged path " + longRel + " is too long";
        EXPECT_TRUE(logHas(line)) << log();
        EXPECT_EQ(gLaunches.size(), 1u);
        EXPECT_TRUE(gBoxes.empty());
        if (c.exitCode == 1) {
            EXPECT_FALSE(e2eFileExists(game + "/one"));
            EXPECT_FALSE(e2eFileExists(game + "/" + longRel.substr(0, 200)));
            if (c.files) {
                EXPECT_TRUE(e2eFileExists(stage + "/two/0"));
            }
        } else {
            EXPECT_EQ(read(game + "/two/510"), "x");
            EXPECT_EQ(read(game + "/one/511"), "x");
        }
    }
}

TEST_F(Updater, LinksInTheStagedTreeAreSkippedAndTheirTargetsUntouched) {
    makeRelease();
    const std::string outside = base + "/outside";
    put(outside + "/keep.txt", "not the game's");
    ASSERT_EQ(symlink((outside + "/keep.txt").c_str(), (stage + "/evil.txt").c_str()), 0);
    ASSERT_EQ(symlink(outside.c_str(), (stage + "/evildir").c_str()), 0);
    put(stage + "/QVMP.qvmp-old", "would take the place of the kept file");
    ASSERT_EQ(runStandard(), 0);
    expectFiles(kNew);
    EXPECT_TRUE(logHas("skipped evil.txt"));
    EXPECT_TRUE(logHas("skipped evildir"));
    EXPECT_TRUE(logHas("skipped QVMP.qvmp-old"));
    EXPECT_FALSE(e2eFileExists(game + "/evil.txt"));
    EXPECT_FALSE(e2eFileExists(game + "/evildir"));
    // Removing the staged folder removed the links, not what they point at.
    EXPECT_FALSE(e2eFileExists(stage));
    EXPECT_EQ(read(outside + "/keep.txt"), "not the game's");
}

// The run killed before each file step in turn: every game file is always
// there, holding one release's bytes, and the same command line run again
// resumes from the swap list and finishes the update, leaving no kept file,
// temporary or list. Also with a failing step and with a new game that cannot
// start, so kills land in both rollbacks too.
TEST_F(Updater, KilledAtEveryStepTheGameStartsAndARunAgainFinishes) {
    const char *const variants[] = {"swap", "rollback", "failed start"};
    for (int v = 0; v < 3; v++) {
        for (int k = 1;; k++) {
            SCOPED_TRACE(std::string(variants[v]) + ", step " + std::to_string(k));
            ASSERT_LT(k, 200);
            e2eRemoveDir(game);
            makeRelease();
            gFail.clear();
            if (v == 1) gFail = {{UPDATER_OP_PLACE, stage + "/sub/deep/c.txt", EACCES}};
            gLaunchErr = v == 2 ? ENOEXEC : 0;
            gOpCalls = 0;
            gCrashAt = k;
            bool killed = false;
            try {
                runStandard();
            } catch (const CrashHere &) {
                killed = true;
            }
            gCrashAt = 0;
            if (!killed) break;
            for (auto &[rel, bytes] : kOld) {
                std::string now = read(game + "/" + rel);
                EXPECT_TRUE(now == bytes || now == kNew.at(rel)) << rel << ": " << now;
            }
            EXPECT_TRUE(access((game + "/QVMP").c_str(), X_OK) == 0);
            gFail.clear();
            gLaunchErr = 0;
            int rc = runStandard();
            EXPECT_TRUE(rc == 0 || (rc == 1 && logHas("the staged folder is empty or too big (0 files): "
                                                      "nothing changed")))
                << log();
            expectFiles(kNew);
            expectNoOldFiles();
        }
    }
}

// A new game that cannot be started, or never reports its first frame, is
// undone: the old files back, the staged folder whole, the old game started,
// exit 1, nothing left behind.
TEST_F(Updater, ANewGameThatDoesNotStartIsRolledBack) {
    struct Case {
        const char *what;
        int launchErr;
        std::string line;
    } cases[] = {
        {"cannot be started", ENOEXEC, "can't start %s/QVMP (error 8)"},
        {"silent past the limit", 0, "the new game did not reach its first frame within 1 s"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        e2eRemoveDir(game);
        gBoxes.clear();
        gLaunches.clear();
        makeRelease();
        gLaunchErr = c.launchErr;
        gHandshake = false;
        ASSERT_EQ(run({"--from", stage, "--to", game}, 0, 300), 1);
        expectFiles(kOld);
        EXPECT_FALSE(e2eFileExists(game + "/Data/new.txt"));
        expectNoOldFiles();
        for (auto &[rel, bytes] : kNew) EXPECT_EQ(read(stage + "/" + rel), bytes) << "staged " << rel;
        char line[512];
        snprintf(line, sizeof line, c.line.c_str(), game.c_str());
        EXPECT_TRUE(logHas(line)) << log();
        EXPECT_TRUE(logHas("the new release does not start: putting the old files back"));
        EXPECT_TRUE(logHas("rolled back: the game is as it was"));
        EXPECT_FALSE(logHas("installed 4 file(s)"));
        EXPECT_EQ(gBoxes, std::vector<std::string>{kRolledBack});
        EXPECT_EQ(gLaunches.size(), 2u); // the new game, then the old one
        // The marker stays for the old game, which reports the failed update.
        EXPECT_TRUE(e2eFileExists(game + "/" UPDATER_MARKER));
    }
}

// What a killed cross-volume copy leaves (the new file already renamed into
// place while still staged, the old one kept, a temporary beside it), taken
// up by the next run from the swap list: finished, or undone when a later
// file fails.
TEST_F(Updater, AResumedRunFinishesOrUndoesAHalfDoneCopy) {
    for (bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "undone" : "finished");
        e2eRemoveDir(game);
        makeRelease();
        put(game + "/QVMP.qvmp-old", "old game", 0755);
        put(game + "/QVMP", "new game", 0755);
        put(game + "/QVMP.qvmp-tmp", "half a copy");
        put(game + "/" UPDATER_JOURNAL, "qvmp-swap-list 1\nn Data/new.txt\no Data/shaders_base.txt\no QVMP\n"
                                         "o sub/deep/c.txt\n");
        gFail.clear();
        if (failing) gFail = {{UPDATER_OP_PLACE, stage + "/sub/deep/c.txt", EACCES}};
        EXPECT_EQ(runStandard(), failing ? 1 : 0) << log();
        EXPECT_TRUE(logHas("resuming an interrupted swap of 4 file(s)"));
        if (failing) {
            expectFiles(kOld);
            EXPECT_FALSE(e2eFileExists(game + "/Data/new.txt"));
            EXPECT_EQ(read(stage + "/QVMP"), "new game");
        } else {
            expectFiles(kNew);
            EXPECT_FALSE(e2eFileExists(stage));
        }
        expectNoOldFiles();
    }
}

// The retry rule of the real installer (main passes no seams) and of seams
// left zero: 50 attempts 100 ms apart, about 5 s; tests may still turn the
// pause off.
TEST(UpdaterDefaults, TheRealRetryRuleIsAboutFiveSeconds) {
    const UpdaterSeams zero = {};
    for (const UpdaterSeams *in : {(const UpdaterSeams *)nullptr, &zero}) {
        UpdaterSeams s = updaterSeamsOrDefaults(in);
        EXPECT_EQ(s.retryPauseMs, 100);
        EXPECT_EQ(s.retryPauseMs * UPDATER_RETRY_ATTEMPTS, 5000);
        EXPECT_EQ(s.waitLimitMs, 60000);
        EXPECT_EQ(s.startLimitMs, 60000);
        EXPECT_EQ(s.op, updaterDoOp);
        EXPECT_EQ(s.launch, updaterLaunch);
    }
    UpdaterSeams none = {};
    none.retryPauseMs = -1;
    EXPECT_EQ(updaterSeamsOrDefaults(&none).retryPauseMs, -1);
}

TEST_F(Updater, WaitsForTheGame) {
    makeRelease();
    // A game that does not close: nothing moves and the game is not started.
    pid_t pid;
    char *sleepArgv[] = {(char *)"sleep", (char *)"30", nullptr};
    ASSERT_EQ(posix_spawn(&pid, "/bin/sleep", nullptr, nullptr, sleepArgv, environ), 0);
    int rc = run({"--wait", std::to_string(pid), "--from", stage, "--to", game}, 300);
    kill(pid, SIGKILL);
    int status;
    testChildWait(pid, &status, "sleep");
    EXPECT_EQ(rc, 1);
    EXPECT_TRUE(logHas("the game (pid " + std::to_string(pid) + ") is still running after a minute: nothing changed"));
    EXPECT_EQ(gBoxes, std::vector<std::string>{"!KeldarothMP update|KeldarothMP did not close, so the update was not "
                                               "installed.\nNothing was changed. Try again from SETTINGS > UPDATES."});
    EXPECT_TRUE(gLaunches.empty());
    expectFiles(kOld);
    EXPECT_EQ(read(stage + "/QVMP"), "new game");

    // A game that has exited but was not reaped yet has ended: with the full
    // minute to wait, a run that waited for it would exit 1.
    char *trueArgv[] = {(char *)"true", nullptr};
    ASSERT_EQ(posix_spawn(&pid, "/bin/true", nullptr, nullptr, trueArgv, environ), 0);
    siginfo_t info;
    ASSERT_EQ(waitid(P_PID, (id_t)pid, &info, WEXITED | WNOWAIT), 0);
    EXPECT_EQ(run({"--wait", std::to_string(pid), "--from", stage, "--to", game}), 0);
    testChildWait(pid, &status, "true");
    EXPECT_TRUE(logHas("the game has closed"));
    expectFiles(kNew);
}

TEST_F(Updater, AGameThatIsGoneIsNotWaitedFor) {
    makeRelease();
    // Above any pid the system hands out (at most 2^22).
    EXPECT_EQ(run({"--wait", "1073741823", "--from", stage, "--to", game}), 0);
    EXPECT_TRUE(logHas("the game has closed"));
    expectFiles(kNew);
}

TEST_F(Updater, StagedTreeOnAnotherFileSystem) {
    std::string tmpl = "/dev/shm/qvupd-XXXXXX";
    if (!mkdtemp(tmpl.data())) GTEST_SKIP() << "no /dev/shm";
    std::string shm = tmpl;
    struct stat a, b;
    mkdir(game.c_str(), 0755);
    stat(shm.c_str(), &a);
    stat(game.c_str(), &b);
    if (a.st_dev == b.st_dev) {
        e2eRemoveDir(shm);
        GTEST_SKIP() << "/dev/shm and " << game << " are one file system";
    }
    mkdir((game + "/Data").c_str(), 0755);
    ASSERT_EQ(symlink(shm.c_str(), (game + "/Data/Updates").c_str()), 0);
    makeRelease();
    ASSERT_EQ(runStandard(), 0) << log();
    expectFiles(kNew);
    expectNoOldFiles();
    struct stat st;
    ASSERT_EQ(stat((game + "/QVMP").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    EXPECT_NE(st.st_dev, a.st_dev);
    EXPECT_FALSE(e2eFileExists(stage));
    EXPECT_FALSE(e2eFileExists(game + "/QVMP.qvmp-tmp"));
    e2eRemoveDir(shm);
}

// The real program, started as the update client starts its copy, restarts
// the small test game in the game folder with only the standard descriptors,
// and removes the old files once it has started. A release whose program
// exits at once (127) is undone: the old program is back and the failure is
// reported in the log, the box and the marker left for the old game.
TEST_F(Updater, TheProgramInstallsAndRestartsTheGame) {
    const std::string report = game + "/qv_update_stub.txt";
    for (bool broken : {false, true}) {
        SCOPED_TRACE(broken ? "exits 127" : "starts");
        e2eRemoveDir(game);
        put(game + "/QVMP", "old game", 0755);
        put(stage + "/QVMP", broken ? std::string("#!/bin/sh\nexit 127\n") : e2eReadFile(QV_UPDATE_STUB_PATH), 0755);
        put(stage + "/extra/readme.txt", "readme");
        put(game + "/Data/Updates/QVMP-Updater-run", e2eReadFile(QV_UPDATER_PATH), 0755);
        put(game + "/" UPDATER_MARKER, "v1.1.0\nv1.2.0\n");
        E2eRun r = e2eRunTool(game + "/Data/Updates", "QVMP-Updater-run",
                              {"--wait", "1073741823", "--from", stage, "--to", game, "--run", "QVMP"});
        if (broken) {
            EXPECT_EQ(r.exitCode, 1) << r.output;
            EXPECT_TRUE(logHas("the new game ended (exit 127) before its first frame")) << log();
            EXPECT_TRUE(logHas("rolled back: the game is as it was")) << log();
            EXPECT_NE(r.output.find("The update could not be installed, so KeldarothMP was left as it was."),
                      std::string::npos)
                << r.output;
            EXPECT_EQ(read(game + "/QVMP"), "old game");
            EXPECT_FALSE(e2eFileExists(game + "/extra/readme.txt"));
            EXPECT_EQ(read(stage + "/QVMP"), "#!/bin/sh\nexit 127\n");
            EXPECT_EQ(read(game + "/" UPDATER_MARKER), "v1.1.0\nv1.2.0\n");
            EXPECT_FALSE(logHas("installed 2 file(s)"));
            expectNoOldFiles();
            continue;
        }
        EXPECT_EQ(r.exitCode, 0) << r.output;
        ASSERT_TRUE(e2eFileExists(report)) << log();
        std::string text = e2eReadFile(report);
        EXPECT_NE(text.find("cwd " + game + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find("arg " + game + "/QVMP\n"), std::string::npos) << text;
        std::string fds;
        for (size_t at = 0; (at = text.find("\nfd ", at)) != std::string::npos; at++)
            fds += text.substr(at + 1, text.find('\n', at + 1) - at - 1) + ";";
        EXPECT_EQ(fds, "fd 0;fd 1;fd 2;");
        EXPECT_TRUE(logHas("installed 2 file(s)"));
        EXPECT_EQ(read(game + "/extra/readme.txt"), "readme");
        EXPECT_FALSE(e2eFileExists(stage));
        EXPECT_EQ(read(game + "/" UPDATER_MARKER), "v1.1.0\nv1.2.0\nstarted\n");
        expectNoOldFiles();
    }
}

} // namespace
