// One end-to-end self-update without a display: the program finds v1.2.0 on a
// loopback HTTPS server (a draft v9.0.0 and v1.3.0-rc1 beside it), downloads
// it through a redirect, checks its upper-case digest, stages it, hands over
// to the real installer after its ticks in the ready state and quits by
// itself; the installer swaps in the stub game, which records how it was
// started and gives the installer the handshake of a started game, after
// which the old files go.
#include "e2e/e2e_util.h"
#include "update/https_server.h"
#include "update/zip_writer.h"

#include <dirent.h>
#include <openssl/sha.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::string sha256Hex(const std::string &data) {
    unsigned char md[32];
    SHA256((const unsigned char *)data.data(), data.size(), md);
    std::string out;
    char b[3];
    for (unsigned char c : md) {
        snprintf(b, sizeof b, "%02X", c);
        out += b;
    }
    return out;
}

std::string releaseJson(const std::string &tag, bool draft, bool pre, const std::string &url, const std::string &digest) {
    return std::string("{\"tag_name\":\"") + tag + "\",\"draft\":" + (draft ? "true" : "false") +
           ",\"prerelease\":" + (pre ? "true" : "false") +
           ",\"published_at\":\"2026-12-10T08:00:00Z\",\"body\":\"Fixes\",\"assets\":[{\"name\":\"KeldarothMP-linux-i686.zip\","
           "\"size\":1,\"digest\":\"sha256:" + digest + "\",\"browser_download_url\":\"" + url + "\"}]}";
}

ZipEntry entry(const std::string &name, const std::string &data, uint32_t mode = 0100644) {
    ZipEntry e;
    e.name = name;
    e.data = data;
    e.deflate = true;
    e.unixMode = mode;
    return e;
}

} // namespace

class UpdateRun : public E2eCartTest {};

TEST_F(UpdateRun, FindsDownloadsStagesAndHandsOver) {
    HttpsServer server(dir);
    std::string stub = e2eReadFile(QV_UPDATE_STUB_PATH), installer = e2eReadFile(QV_UPDATER_PATH);
    ASSERT_FALSE(stub.empty());
    ASSERT_FALSE(installer.empty());
    std::string zip = zipBuild({entry("QVMP", stub, 0100755), entry("QVMP-Updater", installer, 0100755),
                                entry("extra/readme.txt", "read me\n"), entry("Data/shaders_base.txt", "shaders\n"),
                                entry("qvmp.ini", "[evil]\n"), entry("Data/Saves/x.bin", "evil"),
                                entry("./qvmp.ini", "[evil]\n"), entry("../evil.txt", "evil")});
    HttpsRoute list;
    std::string digest = sha256Hex(zip);
    list.body = "[" + releaseJson("v9.0.0", true, false, server.url("/moved.zip"), digest) + "," +
                releaseJson("v1.3.0-rc1", false, true, server.url("/moved.zip"), digest) + "," +
                releaseJson("v1.2.0", false, false, server.url("/moved.zip"), digest) + "]";
    server.route("/releases", list);
    HttpsRoute moved;
    moved.status = 302;
    moved.location = "/archive.zip";
    server.route("/moved.zip", moved);
    HttpsRoute archive;
    archive.body = zip;
    server.route("/archive.zip", archive);

    fs::create_directories(dir + "/Data/Saves");
    e2eWriteFile(dir + "/Data/Saves/x.bin", "the player's save");
    std::string ini = "[display]\nfullscreen=windowed\n";
    e2eWriteFile(dir + "/qvmp.ini", ini);

    E2eRun run = e2eRunProgramWithoutDisplay(dir, {QV_TESTCART_PATH},
                                             {{"QV_UPDATE_API", server.url("/releases")},
                                              {"QV_UPDATE_CA", server.caFile()},
                                              {"QV_UPDATE_AUTO", "2"},
                                              {"QV_NOUPDATE", "0"},
                                              {"QV_FRAMES", "20000"}});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(e2eLinesWith(run.output, "the newest stable release is v1.2.0 - available").size(), 1u) << run.output;
    EXPECT_EQ(e2eLinesWith(run.output, "qv: update: skipped").size(), 4u) << run.output;
    EXPECT_EQ(e2eLinesWith(run.output, "qv: update: 4 file(s) unpacked").size(), 1u) << run.output;
    EXPECT_EQ(e2eLinesWith(run.output, "the game closes for the swap to v1.2.0").size(), 1u) << run.output;

    // The installer waits for the game to end, swaps, starts the stub and,
    // once the stub has said it runs, removes the old files.
    std::string record = dir + "/qv_update_stub.txt", log = dir + "/Data/Logs/updater.log";
    auto installed = [&] { return e2eFileExists(log) && e2eReadFile(log).find("installed 4 file(s)") != std::string::npos; };
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!(e2eFileExists(record) && installed()) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(e2eFileExists(record)) << e2eReadFile(log);
    ASSERT_TRUE(installed()) << e2eReadFile(log);
    EXPECT_EQ(e2eReadFile(dir + "/QVMP"), stub);
    struct stat st;
    ASSERT_EQ(stat((dir + "/QVMP").c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);
    // The game itself saves its window into qvmp.ini at exit; the release's
    // copy must never have replaced it.
    std::string iniAfter = e2eReadFile(dir + "/qvmp.ini");
    EXPECT_EQ(iniAfter.rfind(ini, 0), 0u) << iniAfter;
    EXPECT_EQ(iniAfter.find("[evil]"), std::string::npos) << iniAfter;
    EXPECT_EQ(e2eReadFile(dir + "/Data/Saves/x.bin"), "the player's save");
    EXPECT_FALSE(e2eFileExists(fs::path(dir).parent_path().string() + "/evil.txt"));
    EXPECT_EQ(e2eReadFile(dir + "/extra/readme.txt"), "read me\n");
    EXPECT_FALSE(e2eFileExists(dir + "/Data/Updates/v1.2.0"));
    for (auto &e : fs::recursive_directory_iterator(dir)) {
        EXPECT_EQ(e.path().string().find(".qvmp-old"), std::string::npos) << e.path();
        EXPECT_EQ(e.path().string().find(".qvmp-tmp"), std::string::npos) << e.path();
    }
    EXPECT_FALSE(e2eFileExists(dir + "/Data/Updates/swap-list.txt"));
    EXPECT_EQ(e2eReadFile(dir + "/Data/Updates/updated-from.txt"), "v1.1.0\nv1.2.0\nstarted\n");

    std::string rec = e2eReadFile(record);
    EXPECT_NE(rec.find("cwd " + fs::canonical(dir).string() + "\n"), std::string::npos) << rec;
    EXPECT_EQ(rec.find("env QV_UPDATE_AUTO="), std::string::npos) << rec;
    std::vector<std::string> fds = e2eLinesWith(rec, "fd ");
    EXPECT_EQ(fds, (std::vector<std::string>{"fd 0", "fd 1", "fd 2"})) << rec;
}
