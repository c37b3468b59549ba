// Damaged archives offered to the update client's unpacker by the loader fuzz
// suites' driver (QV_FUZZ_SEED, QV_FUZZ_ROUNDS): besides the sanitizers'
// checks, every run ends, and nothing is ever written outside the stage.
#include "rom/fuzz_driver.h"
#include "update/update.h"
#include "update/zip_writer.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

namespace fs = std::filesystem;

// Damages one sound archive in a new way each round, unpacks it, and checks that everything under
// root is the stage or inside it. The archive mixes stored and deflated entries, nested folders
// and a comment, giving the damage varied structures to hit.
TEST(UpdateZipFuzz, DamagedArchivesStayInTheStage) {
    char tmpl[] = "/tmp/qv_updfuzz_XXXXXX";
    std::string root = mkdtemp(tmpl);
    std::string stage = root + "/stage";
    updTestReset(nullptr);
    std::vector<ZipEntry> es(4);
    es[0].name = "QVMP";
    es[0].data = std::string(3000, 'g');
    es[0].deflate = true;
    es[1].name = "extra/readme.txt";
    es[1].data = "read me";
    es[2].name = "Data/shaders_base.txt";
    es[2].data = std::string(500, 's');
    es[2].deflate = true;
    es[3].name = "sub/dir/file.bin";
    es[3].data = std::string(100, '\x01');
    ZipOptions o;
    o.comment = "a comment";
    std::string base = zipBuild(es, o);
    fuzz::Rng r(fuzz::seed());
    int rounds = fuzz::rounds(300);
    for (int round = 0; round < rounds; round++) {
        fuzz::Bytes b(base.begin(), base.end());
        // Runs before the skip test, so skipped rounds still draw from the generator and a round
        // gets the same bytes when run alone.
        fuzz::mutate(b, r);
        if (fuzz::skip(round)) continue;
        fuzz::trace("update zip", round);
        fs::create_directories(stage);
        fuzz::Exact ex(b);
        char err[UPD_ERR];
        int64_t files = 0;
        fuzz::quiet();
        // The result is not checked, since some damage may leave an archive that still unpacks.
        updUnpack(ex.p, ex.n, stage.c_str(), &files, err);
        fuzz::loud();
        for (auto &e : fs::recursive_directory_iterator(root))
            ASSERT_TRUE(e.path().string() == stage || e.path().string().rfind(stage + "/", 0) == 0)
                << "round " << round << ": " << e.path();
        // Empties the stage so that one round's files cannot affect the next.
        removeTree(stage.c_str());
    }
    fs::remove_all(root);
}
