// The update client's ZIP reader: what is staged, what is skipped, which
// damage is refused, and that nothing ever lands outside the stage.
#include "update/update.h"
#include "update/zip_writer.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

// Builds archives in memory with zipBuild, unpacks them through updUnpack into a temporary folder,
// and checks the return value, the error text and the files left on disk. ZipDir supplies the
// folder: its constructor makes the stage and resets the update client's test seams, and its file
// listing starts at root, so a write that strays above the stage is seen too. Because constructing
// a ZipDir resets the seams, a test that wants its own must set them afterwards.
struct ZipDir {
    std::string root, stage;
    ZipDir() {
        char tmpl[] = "/tmp/qv_updzip_XXXXXX";
        root = mkdtemp(tmpl);
        // Four levels below root, so a name that climbs a level or two, like ../evil.txt, would
        // still land where files() finds it and the destructor removes it.
        stage = root + "/game/Data/Updates/v1.2.0";
        fs::create_directories(stage);
        updTestReset(nullptr);
    }
    ~ZipDir() { fs::remove_all(root); }
    int unpack(const std::string &zip, std::string *err, int64_t *files = nullptr) {
        char e[UPD_ERR] = "";
        int64_t n = 0;
        int ok = updUnpack((const unsigned char *)zip.data(), zip.size(), stage.c_str(), &n, e);
        *err = e;
        if (files) *files = n;
        return ok;
    }
    // Every file under root, relative to it.
    std::set<std::string> files() const {
        std::set<std::string> out;
        for (auto &e : fs::recursive_directory_iterator(root))
            if (!e.is_directory()) out.insert(fs::relative(e.path(), root).string());
        return out;
    }
};

ZipEntry entry(const std::string &name, const std::string &data = "x", bool deflate = false) {
    ZipEntry e;
    e.name = name;
    e.data = data;
    e.deflate = deflate;
    return e;
}

} // namespace

TEST(UpdateZip, SkipsWhatIsNotTheGamesAndStagesTheRest) {
    ZipDir d;
    std::string big(200000, 'q');
    // 7919 leaves 15 modulo 26, so the text runs a, p, e and so on, repeating every 26 bytes.
    // Unlike a run of one letter, it shows a shifted block unless the shift is a multiple of 26.
    for (size_t i = 0; i < big.size(); i++) big[i] = (char)('a' + (i * 7919) % 26);
    // Besides the three files wanted, this holds a bare folder, settings and saves in several
    // spellings, and names that are absolute, climb, carry a drive or a tab, or have empty or dot
    // parts. The call must still return 1: such an entry is passed over and does not refuse the
    // archive.
    std::vector<ZipEntry> es = {
        entry("QVMP", "game", true),     entry("extra/", ""),
        entry("extra/readme.txt", big, true), entry("Data/shaders_base.txt", "shaders"),
        entry("Data/Saves/x.bin"),        entry("qvmp.ini"),       entry("QVMP.INI"),
        entry("./qvmp.ini"),              entry("../evil.txt"),    entry("/abs"),
        entry("a//b"),                    entry("D:\\x"),          entry("sub/../../up"),
        entry("tab\tname"),               entry("..\\evil2.txt"),  entry("data\\saves\\y.bin"),
        entry("sub/./z"),                 entry("qvmp.ini/x"),     entry("QVMP.INI/x"),
        entry("Qvmp.Ini/deep/y"),
    };
    std::string err;
    int64_t files = 0;
    ASSERT_EQ(d.unpack(zipBuild(es), &err, &files), 1) << err;
    EXPECT_EQ(files, 3);
    std::set<std::string> want = {"game/Data/Updates/v1.2.0/QVMP", "game/Data/Updates/v1.2.0/extra/readme.txt",
                                  "game/Data/Updates/v1.2.0/Data/shaders_base.txt"};
    EXPECT_EQ(d.files(), want);
    std::ifstream f(d.stage + "/extra/readme.txt", std::ios::binary);
    std::string got((std::istreambuf_iterator<char>(f)), {});
    EXPECT_EQ(got, big);
}

TEST(UpdateZip, RefusalsTable) {
    // A missing QVMP is an error of its own, so cases about other damage get a good one first.
    auto withExe = [](std::vector<ZipEntry> v) {
        v.insert(v.begin(), entry("QVMP", "game"));
        return v;
    };
    // Spoils one field of a deflated entry that follows a sound QVMP. The size deltas wrap in 32
    // bits: -5016 exceeds the few bytes that 5000 equal letters pack into, so the stated
    // compressed size lands just below 2^32.
    auto knob = [&](auto set) {
        ZipEntry e = entry("extra/f.txt", std::string(5000, 'k'), true);
        set(e);
        return withExe({e});
    };
    ZipOptions comment;
    // The length field has 16 bits and states 70000 - 65536 = 4464, while all 70000 bytes follow.
    // The end record thus lies further from the end of the file than the longest legal comment,
    // 65535 bytes, allows.
    comment.comment = std::string(70000, 'c');
    ZipOptions countUp;
    countUp.countDelta = 1;
    ZipOptions farDir;
    // Sixteen bytes short of 2^32: adding the directory's size in 32 bits would wrap to a small
    // offset that looks valid.
    farDir.dirOffset = 0xFFFFFFF0u;
    ZipOptions countDown;
    countDown.countDelta = -1;
    ZipOptions count64;
    // Used with two entries, so the stated count becomes 0xFFFF, the value that sends a reader to
    // the ZIP64 records.
    count64.countDelta = 0xFFFF - 2;
    // Four entries over one stream of 300000 bytes: 1.2 MB unpacked from a
    // few hundred bytes, past the 1 MiB cap this table sets.
    auto shared = [&] {
        std::vector<ZipEntry> v;
        for (int i = 0; i < 4; i++) {
            ZipEntry e = entry("big" + std::to_string(i), std::string(300000, 'a'), true);
            // Points the later directory entries at the first local header. Three of them claim
            // 900000 bytes, under the cap of 1048576; the fourth brings the sum to 1200000.
            if (i) e.localOffset = 0;
            v.push_back(e);
        }
        v.push_back(entry("QVMP", "game")); // after them: the first stream is at offset 0
        return v;
    };
    struct {
        const char *what;
        std::string zip;
        const char *err;
    } cases[] = {
        {"too short", "PK", "the download is not a zip"},
        {"no end record", std::string(100, 'z'), "the download is not a zip"},
        {"a 70000-byte comment", zipBuild(withExe({}), comment), "the download is not a zip"},
        {"no entries", zipBuild({}), "the zip has no QVMP"},
        {"sub/QVMP alone", zipBuild({entry("sub/QVMP")}), "the zip has no QVMP"},
        {"bad CRC", zipBuild(knob([](ZipEntry &e) { e.crcDelta = 1; })), "extra/f.txt is damaged (CRC)"},
        {"size too large", zipBuild(knob([](ZipEntry &e) { e.sizeDelta = 1; })), "extra/f.txt would not unpack"},
        {"size too small", zipBuild(knob([](ZipEntry &e) { e.sizeDelta = -1; })), "extra/f.txt would not unpack"},
        {"stored sizes differ", zipBuild(withExe({[] { auto e = entry("s.txt", "abc"); e.sizeDelta = 1; return e; }()})),
         "the zip is damaged"},
        {"compressed size past the end", zipBuild(knob([](ZipEntry &e) { e.csizeDelta = 100000; })), "the zip is damaged"},
        {"local offset near 2^32", zipBuild(knob([](ZipEntry &e) { e.localOffset = 0xFFFFFFF0u; })), "the zip is damaged"},
        {"directory offset near 2^32", zipBuild(withExe({}), farDir), "the zip is damaged"},
        {"compressed size near 2^32", zipBuild(knob([](ZipEntry &e) { e.csizeDelta = -5000 - 16; })), "the zip is damaged"},
        {"encrypted", zipBuild(knob([](ZipEntry &e) { e.flags = 1; })), "the zip is encrypted"},
        {"unknown method", zipBuild(knob([](ZipEntry &e) { e.method = 12; })), "the zip uses an unknown packing (12)"},
        {"count past the directory", zipBuild(withExe({}), countUp), "the zip is damaged"},
        {"count short of the directory", zipBuild(withExe({entry("extra.txt")}), countDown),
         "the zip's entry count (1) disagrees with its directory"},
        {"a 64-bit count", zipBuild(withExe({entry("extra.txt")}), count64), "the zip needs 64-bit counts (ZIP64)"},
        {"two entries of one name", zipBuild(withExe({entry("QVMP", "#!/bin/sh\n")})), "the zip holds QVMP twice"},
        {"the game's name in another case", zipBuild({entry("qvmp", "game")}), "the zip has no QVMP"},
        {"a shared stream over the cap", zipBuild(shared()), "the zip would unpack to more than 1 MiB"},
    };
    UpdSeams capped = {};
    capped.unpackCap = 1 << 20;
    for (const auto &c : cases) {
        ZipDir d;
        // Must follow the ZipDir above, whose constructor has just cleared the seams and with them
        // the cap.
        updTestReset(&capped);
        std::string err;
        EXPECT_EQ(d.unpack(c.zip, &err), 0) << c.what;
        EXPECT_EQ(err, c.err) << c.what;
        // A refused archive may leave files behind, but only under the stage; rfind with position
        // 0 is a starts-with test.
        for (const std::string &f : d.files()) EXPECT_EQ(f.rfind("game/Data/Updates/v1.2.0/", 0), 0u) << c.what << ": " << f;
    }
    updTestReset(nullptr);
}

TEST(UpdateZip, ModesAndLinks) {
    ZipDir d;
    ZipEntry tool = entry("bin/tool", "#!/bin/sh\n");
    tool.unixMode = 0100755;
    ZipEntry plain = entry("bin/notes.txt", "n");
    plain.unixMode = 0100644;
    // A link already in the stage is replaced, never written through.
    fs::create_directories(d.stage + "/bin");
    std::string outside = d.root + "/outside.txt";
    std::ofstream(outside) << "keep";
    fs::create_symlink(outside, d.stage + "/bin/notes.txt");
    std::string err;
    // QVMP and QVMP-Updater carry no mode (unixMode 0) yet must come out executable, while the
    // other two take theirs from the archive.
    ASSERT_EQ(d.unpack(zipBuild({entry("QVMP", "g"), entry("QVMP-Updater", "u"), tool, plain}), &err), 1) << err;
    // lstat, because stat would follow a surviving link and report the target as a regular file,
    // hiding the failure.
    auto mode = [&](const std::string &rel) {
        struct stat st;
        EXPECT_EQ(lstat((d.stage + "/" + rel).c_str(), &st), 0) << rel;
        return st.st_mode;
    };
    EXPECT_EQ(mode("QVMP") & 0777, 0755u);
    EXPECT_EQ(mode("QVMP-Updater") & 0777, 0755u);
    EXPECT_EQ(mode("bin/tool") & 0777, 0755u);
    EXPECT_EQ(mode("bin/notes.txt") & 0777, 0644u);
    EXPECT_TRUE(S_ISREG(mode("bin/notes.txt")));
    std::ifstream f(outside);
    std::string kept;
    f >> kept;
    EXPECT_EQ(kept, "keep");
}

TEST(UpdateZip, RemoveTreeNeverFollowsLinks) {
    ZipDir d;
    std::string keep = d.root + "/keep";
    fs::create_directories(keep);
    std::ofstream(keep + "/file") << "k";
    fs::create_directories(d.stage + "/sub");
    // A walk that asked stat what this is would take it for a folder and empty keep, which lies
    // outside the tree being removed.
    fs::create_directory_symlink(keep, d.stage + "/sub/link");
    EXPECT_EQ(removeTree((d.root + "/game/Data/Updates").c_str()), 1);
    EXPECT_FALSE(fs::exists(d.root + "/game/Data/Updates"));
    EXPECT_TRUE(fs::exists(keep + "/file"));
}
