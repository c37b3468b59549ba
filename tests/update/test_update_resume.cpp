// An update stopped anywhere is settled at the game's next start: the real
// installer killed at each step of a small staged release (QV_UPDATER_KILLAT),
// then the game's start and first ticks through the update client, which runs
// the installer again when a swap list is left; then the game's start after
// that. Every point ends all old or all new, with nothing left behind and the
// toast that says which. Also the handshake the game gives an installer at
// work.
#include "update/update.h"
#include "updater/updater.h"
#include "test_child.h"
#include "test_env.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
extern char **environ;

namespace {

struct Seen {
    std::vector<std::string> toasts;
    int quits = 0, installerRuns = 0;
};
Seen *sSeen;

void seenToast(const char *title, const char *text, float seconds) {
    sSeen->toasts.push_back(std::string(title) + "|" + text + "|" + std::to_string((int)seconds));
}
void seenQuit() { sSeen->quits++; }

std::string slurp(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return "<missing>";
    return std::string((std::istreambuf_iterator<char>(f)), {});
}
void put(const std::string &path, const std::string &bytes, fs::perms mode = fs::perms(0644)) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    fs::permissions(path, mode);
}

// Runs a program to its end with extra environment entries; its status.
int runToEnd(const std::vector<std::string> &args, const std::string &dir, const std::vector<std::string> &extraEnv) {
    std::vector<char *> argv, envp;
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    for (char **e = environ; *e; e++)
        if (strncmp(*e, "QV_UPDATER_KILLAT=", 18) != 0) envp.push_back(*e);
    for (const std::string &e : extraEnv) envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return -1;
    int status = 0;
    testChildWait(pid, &status, "QVMP-Updater");
    return status;
}

// The client's start of the installer, run to its end: the game it waits
// for is this test, so it waits for a pid no process has instead.
int syncSpawn(const char *path, char *const argv[], char *const envp[], const char *dir) {
    sSeen->installerRuns++;
    std::vector<std::string> args;
    for (int i = 0; argv[i]; i++) args.push_back(argv[i]);
    for (size_t i = 0; i + 1 < args.size(); i++)
        if (args[i] == "--wait") args[i + 1] = "1073741823";
    (void)envp;
    args[0] = path;
    return runToEnd(args, dir, {"QV_NOMSGBOX=1"}) == -1 ? ENOENT : 0;
}

const std::map<std::string, std::string> kOldFiles = {
    {"QVMP", "#!/bin/sh\nexit 0\n"}, {"Data/shaders_base.txt", "old shaders"}, {"sub/c.txt", "old c"}};
std::map<std::string, std::string> newFiles() {
    return {{"QVMP", slurp(QV_UPDATE_STUB_PATH)},
            {"Data/shaders_base.txt", "new shaders"},
            {"extra/readme.txt", "new readme"},
            {"sub/c.txt", "new c"}};
}

struct Room {
    std::string root, game, stage;
    Seen seen;
    ScopedEnv on{"QV_NOUPDATE", "0"};
    ScopedEnv autoOff{"QV_UPDATE_AUTO", nullptr};
    ScopedEnv api{"QV_UPDATE_API", "https://127.0.0.1:1/releases"}; // no release service: the check fails at once

    Room() {
        char tmpl[] = "/tmp/qv_updres_XXXXXX";
        root = mkdtemp(tmpl);
        game = root + "/game/";
        stage = game + "Data/Updates/v1.2.0";
        sSeen = &seen;
        for (auto &[rel, bytes] : kOldFiles) put(game + rel, bytes, fs::perms(rel == "QVMP" ? 0755 : 0644));
        put(game + "qvmp.ini", "player settings");
        for (auto &[rel, bytes] : newFiles()) put(stage + "/" + rel, bytes, fs::perms(rel == "QVMP" ? 0755 : 0644));
        put(game + "Data/Updates/QVMP-Updater-run", slurp(QV_UPDATER_PATH), fs::perms(0755));
        put(game + UPDATER_MARKER, "v1.1.0\nv1.2.0\n");
    }
    ~Room() {
        updTestReset(nullptr);
        fs::remove_all(root);
    }
    // The game starts as the release its QVMP is, and ticks until the update
    // is settled: a toast, or a quit for the installer.
    void startGame() {
        bool isNew = slurp(game + "QVMP") == slurp(QV_UPDATE_STUB_PATH);
        UpdSeams s = {};
        s.gameDir = game.c_str();
        s.gameExe = "QVMP";
        s.version = s.label = isNew ? "v1.2.0" : "v1.1.0";
        s.connectMs = 2000;
        s.spawn = syncSpawn;
        s.quit = seenQuit;
        s.toast = seenToast;
        s.alphaSetting = 1;
        updTestReset(&s);
        portUpdateStart();
        size_t toasts = seen.toasts.size();
        int quits = seen.quits;
        for (int t = 0; t < 50 && seen.toasts.size() == toasts && seen.quits == quits; t++) portUpdateTick();
        portUpdateShutdown();
    }
    std::vector<std::string> leftovers() {
        std::vector<std::string> out;
        for (auto &e : fs::recursive_directory_iterator(game)) {
            std::string p = e.path().string();
            if (p.find(".qvmp-old") != std::string::npos || p.find(".qvmp-tmp") != std::string::npos ||
                p.find("/Data/Updates") != std::string::npos)
                out.push_back(p);
        }
        return out;
    }
};

} // namespace

TEST(UpdateResume, TheInstallerKilledAtEachStepEndsAllOldOrAllNew) {
    int points = 0, settled = 0;
    for (int k = 1;; k++) {
        SCOPED_TRACE("killed at step " + std::to_string(k));
        ASSERT_LT(k, 100);
        Room room;
        std::string gameDir = room.game.substr(0, room.game.size() - 1);
        int status = runToEnd({room.game + "Data/Updates/QVMP-Updater-run", "--wait", "1073741823", "--from",
                               room.stage, "--to", gameDir, "--run", "QVMP"},
                              room.game, {"QV_UPDATER_KILLAT=" + std::to_string(k), "QV_NOMSGBOX=1"});
        bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        if (!killed) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            EXPECT_GE(points, 20); // the table covers every step of the swap
            break;
        }
        points++;
        room.startGame();
        if (room.seen.quits) room.startGame(); // the installer ran again; the game it left starts
        bool allNew = true, allOld = true;
        for (auto &[rel, bytes] : newFiles()) allNew &= slurp(room.game + rel) == bytes;
        for (auto &[rel, bytes] : kOldFiles) allOld &= slurp(room.game + rel) == bytes;
        allOld &= !fs::exists(room.game + "extra/readme.txt");
        std::vector<std::string> left = room.leftovers();
        ASSERT_FALSE(room.seen.toasts.empty());
        const std::string toast = room.seen.toasts.back();
        bool rightToast = allNew ? toast == "MISSION ACCOMPLISHED|KeldarothMP is now v1.2.0 (was v1.1.0).|7"
                                 : toast == "UPDATE FAILED|The game is unchanged. Data/Logs/updater.log says why.|9";
        EXPECT_TRUE(allNew || allOld) << slurp(room.game + "Data/Logs/updater.log");
        EXPECT_TRUE(left.empty()) << left.front();
        EXPECT_TRUE(rightToast) << toast;
        EXPECT_EQ(slurp(room.game + "qvmp.ini"), "player settings");
        EXPECT_LE(room.seen.installerRuns, 1);
        if ((allNew || allOld) && left.empty() && rightToast) settled++;
    }
    EXPECT_EQ(settled, points);
    printf("[ KILLS    ] %d of %d kill points ended all old or all new\n", settled, points);
}

// While an installer is at work (it holds the marker's lock) the new release
// adds the handshake line once and reports nothing yet, also with the client
// turned off; the old release adds none. Once the installer is done, the
// result is reported and Data/Updates goes.
TEST(UpdateResume, AnInstallerAtWorkGetsTheHandshakeFromTheNewReleaseOnly) {
    struct {
        const char *what;
        bool isNew, off;
    } cases[] = {{"new release", true, false}, {"old release", false, false}, {"new release, client off", true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const bool isNew = c.isNew;
        Room room;
        ScopedEnv off("QV_NOUPDATE", c.off ? "1" : "0");
        if (isNew) put(room.game + "QVMP", slurp(QV_UPDATE_STUB_PATH), fs::perms(0755));
        int lock = open((room.game + UPDATER_MARKER).c_str(), O_RDONLY);
        ASSERT_EQ(flock(lock, LOCK_EX), 0);
        UpdSeams s = {};
        s.gameDir = room.game.c_str();
        s.version = s.label = isNew ? "v1.2.0" : "v1.1.0";
        s.connectMs = 2000;
        s.quit = seenQuit;
        s.toast = seenToast;
        s.alphaSetting = 1;
        updTestReset(&s);
        portUpdateStart();
        for (int t = 0; t < 5; t++) portUpdateTick();
        EXPECT_EQ(slurp(room.game + UPDATER_MARKER), isNew ? "v1.1.0\nv1.2.0\nstarted\n" : "v1.1.0\nv1.2.0\n");
        EXPECT_TRUE(room.seen.toasts.empty());
        EXPECT_TRUE(fs::exists(room.stage));
        close(lock);
        portUpdateTick();
        ASSERT_EQ(room.seen.toasts.size(), 1u);
        EXPECT_EQ(room.seen.toasts[0].rfind(isNew ? "MISSION ACCOMPLISHED|" : "UPDATE FAILED|", 0), 0u);
        EXPECT_FALSE(fs::exists(room.game + "Data/Updates"));
        EXPECT_EQ(room.seen.quits, 0);
        portUpdateShutdown();
    }
}
