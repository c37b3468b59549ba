// Desync detection over fixture player records: the fingerprint's parts,
// the 'K' message, the comparison and its rate-limited detail line.
#include "net/net_test_util.h"

#include "game/player/player.h"
#include "game/prop/prop.h"
#include "net/net_desync.h"
#include "net/net_session.h"
#include "random.h"

#include <stdlib.h>
#include <string.h>

#include <memory>

namespace net_desync_test {

namespace {

// Checks that two machines' game states are compared through fingerprints of the player records,
// and that a difference is reported. The fixture puts four records of its own into the game's
// global player table; parts() and netGameFingerprint read them, and kMsg builds what the other
// machine would send. A check needs netDesyncOnTick to record a tick and netDesyncOnFinal to
// settle it, and it is compared once the peer's 'K' is there too, whichever comes first.
const u32 kMatch = 77;

// Byte 0 is the type, the match id starts at 1, the tick at 5, the hash at 9, the count of parts
// is at 13 and the parts follow from 14.
std::vector<u8> kMsg(s32 tick, u32 hash, const std::vector<u32> &parts, u32 id = kMatch) {
    std::vector<u8> m = {'K'};
    le32(m, id);
    le32(m, (u32)tick);
    le32(m, hash);
    m.push_back((u8)parts.size());
    for (u32 p : parts) le32(m, p);
    return m;
}

class NetDesync : public NetFixture {
  protected:
    void SetUp() override {
        NetFixture::SetUp();
        memcpy(keep, g_playerPointers, sizeof keep);
        keepSeed = g_randomSeed;
        for (int i = 0; i < 4; i++) {
            // Zeroed memory plus a few values that differ per player gives every run the same
            // fingerprint input.
            recs[i] = (player *)calloc(1, sizeof(player));
            props[i] = (PropRecord *)calloc(1, sizeof(PropRecord));
            recs[i]->prop = props[i];
            props[i]->pos.x = 100.0f * (float)i;
            recs[i]->jarnhealth = 1.0f;
            recs[i]->hands[0].weaponnum = i + 1;
            g_playerPointers[i] = recs[i];
        }
        g_randomSeed = 0x1234;
        // Host with Bob in slot 1.
        hostRoom();
        event(NET_EV_PEER_JOINED, 2, "Bob");
        tick();
    }
    void TearDown() override {
        netDesyncEnd();
        // The global table gets its old pointers back before the records are freed, so it never
        // points at freed memory.
        memcpy(g_playerPointers, keep, sizeof keep);
        g_randomSeed = keepSeed;
        for (int i = 0; i < 4; i++) {
            free(recs[i]);
            free(props[i]);
        }
        NetFixture::TearDown();
    }
    std::vector<u32> parts(s32 players) {
        // Sized for the largest result first, then cut to the number of parts the call reports.
        std::vector<u32> p(NET_FINGERPRINT_PARTS);
        p.resize((size_t)netGameFingerprintParts(players, p.data()));
        return p;
    }
    player *keep[4];
    u64 keepSeed;
    player *recs[4];
    PropRecord *props[4];
};

TEST_F(NetDesync, PartsAndTheKMessage) {
    // One part stands for itself and each player adds five: 1 + 5 * 4 = 21, and 1 + 5 * 2 = 11.
    EXPECT_EQ(parts(4).size(), 21u);
    EXPECT_EQ(parts(2).size(), 11u);
    EXPECT_EQ(parts(0).size(), 1u);
    recs[1]->prop = nullptr;
    g_playerPointers[3] = nullptr;
    const std::vector<u32> p = parts(4);
    // P2's parts start at index 1 + 5 = 6. The value compared with is what a part holds when there
    // was nothing to hash; P4, with no record at all, has it in 16 to 20.
    EXPECT_EQ(p[1 + 5], 0x811C9DC5u); // P2 without a prop
    EXPECT_NE(p[2 + 5], 0x811C9DC5u); // its view still hashed
    EXPECT_NE(p[1], 0x811C9DC5u);
    for (int k = 1; k <= 5; k++) EXPECT_EQ(p[15 + k], 0x811C9DC5u) << k; // P4 without a record

    netDesyncBegin(kMatch, 4, 0);
    netDesyncOnTick(0);
    netDesyncOnTick(29);
    netDesyncOnTick(30);
    netDesyncOnFinal(29);
    EXPECT_TRUE(fakeSentOfType('K').empty()); // tick 30 not final yet
    netDesyncOnFinal(30);
    auto k = fakeSentOfType('K');
    ASSERT_EQ(k.size(), 1u);
    // 14 bytes of header and 21 parts of 4 bytes make 98.
    EXPECT_EQ(k[0].bytes.size(), 98u);
    EXPECT_EQ(k[0].bytes[5], 30);
    EXPECT_EQ(k[0].bytes[13], 21);
    // The top byte is widened to u32 before the shift, as a set high bit would not fit an int.
    const u32 hash = k[0].bytes[9] | k[0].bytes[10] << 8 | k[0].bytes[11] << 16 | (u32)k[0].bytes[12] << 24;
    EXPECT_EQ(hash, netGameFingerprint(4));
    // Tick 60 was never recorded, so its becoming final sends nothing.
    netDesyncOnFinal(60);
    EXPECT_EQ(fakeSentOfType('K').size(), 1u); // sent once
    // Tick 510 shares tick 30's slot.
    netDesyncOnTick(510);
    netDesyncOnFinal(510);
    k = fakeSentOfType('K');
    ASSERT_EQ(k.size(), 2u);
    // 510 does not fit one byte, so both low bytes of the tick are joined here.
    EXPECT_EQ(k[1].bytes[5] | k[1].bytes[6] << 8, 510);
}

TEST_F(NetDesync, AMovedPlayerIsNamed) {
    netDesyncBegin(kMatch, 2, 0);
    // One process plays both machines: P2 is moved, the fingerprint is taken as Bob's, and P2 is
    // moved back before this machine's own is recorded.
    props[1]->pos.y = 5.0f; // Bob's machine sees P2 elsewhere
    const std::vector<u32> theirs = parts(2);
    const u32 theirHash = netGameFingerprint(2);
    props[1]->pos.y = 0.0f;
    message(2, kMsg(30, theirHash, theirs)); // arrives before this machine's own
    tick();
    netDesyncOnTick(30);
    testing::internal::CaptureStderr();
    netDesyncOnFinal(30);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(netDesyncCount(), 1);
    EXPECT_STREQ(netSessionStatus(), "DESYNC with Bob at tick 30");
    EXPECT_NE(log.find("qv: net: desync detail: tick 30 differs in: P2 position\n"), std::string::npos) << log;

    // The same fingerprint agrees; another match's or a slotless peer's is ignored.
    netDesyncOnTick(60);
    netDesyncOnFinal(60);
    message(2, kMsg(60, netGameFingerprint(2), parts(2)));
    // This and the next two carry hash 1, which would count as a desync if compared. They fail on
    // the match id, on a sender without a slot, and on tick 0, which was not recorded here.
    message(2, kMsg(60, 1, {}, kMatch + 1));
    message(9, kMsg(60, 1, {}));
    message(2, kMsg(0, 1, {}));
    tick();
    EXPECT_EQ(netDesyncCount(), 1);
    EXPECT_EQ(netDesyncChecked(), 2); // ticks 30 and 60: what "desyncs 1" was measured over
}

TEST_F(NetDesync, TooManyPartsCountAsNoneAndDetailsAreRateLimited) {
    netDesyncBegin(kMatch, 2, 0);
    // One more than the 21 parts four players give. The list is dropped but the hash still counts,
    // so the detail reads (unknown), as it does for an empty list.
    std::vector<u32> many(22, 5);
    int details = 0;
    std::vector<int> withDetail;
    for (int n = 1; n <= 21; n++) {
        const s32 t = 30 * n;
        // Here this machine's side is final first, so the comparison happens when the peer's
        // message arrives.
        netDesyncOnTick(t);
        netDesyncOnFinal(t);
        testing::internal::CaptureStderr();
        message(2, n == 1 ? kMsg(t, 1, many) : kMsg(t, 1, {}));
        tick();
        const std::string log = testing::internal::GetCapturedStderr();
        if (log.find("qv: net: desync detail: tick " + std::to_string(t) + " differs in: (unknown)\n") !=
            std::string::npos) {
            details++;
            withDetail.push_back(n);
        }
    }
    EXPECT_EQ(netDesyncCount(), 21);
    EXPECT_EQ(netDesyncChecked(), 21);
    // All 21 mismatches are counted, but the detail line is printed for the first five and then
    // the twentieth.
    EXPECT_EQ(withDetail, (std::vector<int>{1, 2, 3, 4, 5, 20}));
    EXPECT_EQ(details, 6);
}

} // namespace

} // namespace net_desync_test
