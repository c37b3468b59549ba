// Seeded mutation runs over the textures: the compressed records the
// cartridge builder writes (decoded straight from a buffer of exactly their
// size into one of exactly the room the pool gives), the records and table
// rows of the loaded image bank (through texLoad, as a stage load meets
// them), and texture-pack pictures on disk (a texture's own picture, the
// group picture and a named picture). A run passes when nothing crashes,
// hangs or (in the sanitizer build) reads or writes outside its buffers, and
// every load ends with the texture's data in its pool or the blank texture.
#include "textures/texpack_fixture.h"
#include "rom/fuzz_driver.h"
#include "textures/bmp_file.h"

#include "port_texpack.h"

#include <unistd.h>

#include <string>
#include <vector>

namespace {

using fuzz::Bytes;

#define FUZZ_RECORD_ROUNDS 600
#define FUZZ_BANK_ROUNDS 200
#define FUZZ_PICTURE_ROUNDS 100

// The group picture's numbers and name (a picture of 2 x 2 tiles).
#define FUZZ_GROUP_NUM 2603
#define FUZZ_GROUP_NAME "jarnph"

// The pictures the damage starts from: a ramp with some alpha, 24-bit or
// 32-bit (with bit fields when fields is set).
Bytes picture(int32_t w, int32_t h, int bpp, bool fields) {
    return bmpfile::bmp(w, h, bpp, [](int x, int y) { return (uint32_t)(x * 29 + y * 7) << 8 | (uint32_t)(x ^ y); },
                        fields ? 3 : 0);
}

} // namespace

class LoaderFuzzTextures : public TexPack {
protected:
    // The data a load gave: in the main pool's placed data, or the blank
    // texture.
    ::testing::AssertionResult placed(const u8 *data) const {
        if (data == texBlankData()) return ::testing::AssertionSuccess();
        const texpool &p = g_PortGlobalTexPool;
        if (data >= p.start && data < p.leftpos) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "data at " << (const void *)data << " outside the pool";
    }
};

TEST_F(LoaderFuzzTextures, DamagedRecordsDecodeOrAreRefused) {
    std::vector<Bytes> records;
    std::vector<uint32_t> sizes;
    for (int num : tcTexCatalogue()) {
        Bytes want;
        records.push_back(tcTexEncode(tcTexKindOf(num), &want));
        sizes.push_back((uint32_t)want.size());
    }
    ASSERT_FALSE(records.empty());
    fuzz::Rng r(fuzz::seed() ^ 0x54455852u);
    const int rounds = fuzz::rounds(FUZZ_RECORD_ROUNDS);
    int decoded = 0;
    for (int round = 0; round < rounds; round++) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        fuzz::trace("texture record", round);
        const size_t k = (size_t)round % records.size();
        Bytes b = records[k];
        fuzz::mutate(b, r);
        // The room the pool gives: the decoded size, a little less, or a lot.
        const uint32_t pick = r.below(4);
        const uint32_t cap = pick == 0 ? sizes[k] / 2 : pick == 1 ? 40000u : sizes[k];
        if (fuzz::skip(round) || b.empty()) continue;
        fuzz::Exact rec(b);
        u8 *out = (u8 *)malloc(cap);
        tex t;
        memset(&t, 0, sizeof t);
        t.texturenum = (u32)(10 + k) & 0xFFF;
        const s32 z = rec.p[0] >> 6 & 1, e = rec.p[0] >> 7, n = rec.p[0] & 0x3F;
        fuzz::quiet();
        const s32 bytes = z ? texInflateZlib(rec.p + 1, rec.p + rec.n, out, cap, e, n, &t)
                            : texInflateNonZlib(rec.p + 1, rec.p + rec.n, out, cap, e, n, &t);
        fuzz::loud();
        free(out);
        EXPECT_LE(bytes, (s32)cap);
        if (bytes > 0) decoded++;
    }
    // The damage must leave some records whole, or the decoding went untried.
    EXPECT_GT(decoded, rounds / 20);
}

TEST_F(LoaderFuzzTextures, DamagedBankRecordsAndRowsLoadOrDrawBlank) {
    const std::vector<int> nums = tcTexCatalogue();
    fuzz::Rng r(fuzz::seed() ^ 0x42414E4Bu);
    const int rounds = fuzz::rounds(FUZZ_BANK_ROUNDS);
    for (int round = 0; round < rounds; round++) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        fuzz::trace("texture bank", round);
        const int num = nums[(size_t)round % nums.size()];
        const u32 from = g_Textures[num].dataoffset, to = g_Textures[num + 1].dataoffset;
        ASSERT_GT(to, from);
        u8 *at = port_imagesSegmentRomStart + from;
        const Bytes saved(at, at + (to - from));
        Bytes b = saved;
        fuzz::mutate(b, r);
        // The record's place in the bank keeps its length; a cut record
        // leaves its tail as it was.
        const image_entry rows[2] = {g_Textures[num], g_Textures[num + 1]};
        const uint32_t row = r.below(8);
        static const u32 kOffsets[] = {0u, 1u, 0xFFFFFFu, 0x800000u};
        if (row < 2) g_Textures[num + row].dataoffset = kOffsets[r.below(4)];
        if (row == 2) g_Textures[num + 1].dataoffset = from + r.below(2 * TEX_RECORD_BYTES);
        if (fuzz::skip(round)) {
            g_Textures[num] = rows[0];
            g_Textures[num + 1] = rows[1];
            continue;
        }
        memcpy(at, b.data(), b.size() < saved.size() ? b.size() : saved.size());
        freshPool(r.below(3) == 0 ? 4096 : kPoolBytes);
        fuzz::quiet();
        const u8 *data = load(num);
        // A second texture after the damaged one still finds room and its record.
        const u8 *next = load(nums[((size_t)round + 1) % nums.size()]);
        fuzz::loud();
        memcpy(at, saved.data(), saved.size());
        g_Textures[num] = rows[0];
        g_Textures[num + 1] = rows[1];
        EXPECT_TRUE(placed(data));
        EXPECT_TRUE(placed(next));
    }
}

TEST_F(LoaderFuzzTextures, DamagedPicturesReplaceOrAreRefused) {
    const Bytes sources[] = {picture(16, 16, 24, false), picture(9, -7, 32, true), picture(65, 65, 24, false),
                             picture(8, 8, 32, false)};
    const std::vector<int> nums = tcTexCatalogue();
    fuzz::Rng r(fuzz::seed() ^ 0x50494354u);
    const int rounds = fuzz::rounds(FUZZ_PICTURE_ROUNDS);
    for (int round = 0; round < rounds; round++) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        fuzz::trace("texture picture", round);
        Bytes b = sources[(size_t)round % 4];
        fuzz::mutate(b, r);
        // Every fourth round the group picture, every eighth a named picture.
        const int kind = round % 8 == 7 ? 2 : round % 4 == 3 ? 1 : 0;
        const int num = kind == 1 ? FUZZ_GROUP_NUM : nums[r.below((uint32_t)nums.size())];
        if (fuzz::skip(round)) continue;
        portTexPackResetForTest();
        freshPool(kPoolBytes);
        char name[32];
        if (kind == 0) snprintf(name, sizeof name, "t%05d", num);
        else if (kind == 1) snprintf(name, sizeof name, "%s", FUZZ_GROUP_NAME);
        else snprintf(name, sizeof name, "fuzz%d", round);
        write((std::string("Data/Textures/Base/") + name + ".bmp").c_str(), b);
        fuzz::quiet();
        const u8 *data = kind == 2 ? nullptr : load(num);
        const sImageTableEntry *named = kind == 2 ? portTexExternal(name) : nullptr;
        fuzz::loud();
        if (kind != 2) {
            EXPECT_TRUE(placed(data));
        }
        if (named) {
            EXPECT_GE(named->width, 1);
            EXPECT_LE(named->width, 64);
            EXPECT_GE(named->height, 1);
            EXPECT_LE(named->height, 64);
        }
        unlink((std::string("Data/Textures/Base/") + name + ".bmp").c_str());
    }
}

#undef FUZZ_RECORD_ROUNDS
#undef FUZZ_BANK_ROUNDS
#undef FUZZ_PICTURE_ROUNDS
#undef FUZZ_GROUP_NUM
#undef FUZZ_GROUP_NAME
