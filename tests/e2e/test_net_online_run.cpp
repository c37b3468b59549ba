// Two real programs over UDP on 127.0.0.1 with the online-room library: the
// host has the tests' own oculmere.so in its program folder and lists its
// room on the (fake) board; the guest has only a decoy on LD_LIBRARY_PATH,
// which must never be loaded. The host's testing switch ends the first match
// after a few stage ticks; both machines go back to the room and to
// MULTIPLAYER > ONLINE, where the host's overlay opens on the room. Both
// draw on the render thread (the tests' 120 Hz tick turns it on): the
// overlay's first frames after the match run there, beside the title
// stage's texture uploads.
#include <gtest/gtest.h>

#include "e2e/e2e_background.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

class NetOnlineRun : public E2eLanPairTest {};

TEST_F(NetOnlineRun, ListedRoomMatchEndsAndBothReturnToTheRoom) {
#ifndef QV_TESTCART_PATH
    GTEST_SKIP() << "no test cartridge in this build";
#else
    const std::string ocx = std::string(QV_BUILD_DIR) + "/tests/ocx/";
    std::error_code ec;
    std::filesystem::copy_file(ocx + "full/oculmere.so", dir + "/oculmere.so", ec);
    ASSERT_FALSE(ec) << ec.message();
    // The match ends past the input delay (4 ticks), once both sides' input
    // has gone round.
    E2eBackgroundRun host = startArenaHost({{"QV_ROLLBACK", "0"}, {"QV_NETENDAFTER", "30"}});
    ASSERT_GE(host.pid, 0);
    std::string hostOutput;
    const unsigned port = waitHostPort(host, "Den", &hostOutput);
    if (port == 0) FAIL() << "the host did not open its room:\n" << hostOutput;

    E2eBackgroundRun guestRun = startArenaGuest(port, {{"QV_ROLLBACK", "0"}, {"LD_LIBRARY_PATH", ocx + "decoy"}});
    ASSERT_GE(guestRun.pid, 0);
    const char *back = "qv: net: back to MULTIPLAYER > ONLINE (the room)";
    const E2eRun guest = e2eFinishProgram(guestRun, back, 400);
    // The host leaves the stage only after the guest has (it waits on its input).
    const E2eRun h = e2eFinishProgram(host, back, 300);

    EXPECT_NE(h.output.find("qv: net: oculmere: online rooms on (client fake-1.0)\n"), std::string::npos) << h.output;
    EXPECT_NE(h.output.find("qv: net: oculmere: announcing \"Den\" (qvmp-"), std::string::npos) << h.output;
    EXPECT_NE(guest.output.find("qv: net: oculmere: no oculmere.so next to the game"), std::string::npos)
        << guest.output;
    EXPECT_EQ(guest.output.find("DECOY"), std::string::npos) << guest.output;
    EXPECT_EQ(guest.output.find("decoy"), std::string::npos) << guest.output;

    const std::string id = e2eNumberAfter(h.output, "qv: net: leaving match ");
    ASSERT_FALSE(id.empty()) << h.output << "\n--- guest:\n" << guest.output;
    EXPECT_NE(h.output.find("qv: net: leaving match " + id + ": it ends for everyone\n"), std::string::npos);
    EXPECT_NE(guest.output.find("qv: net: peer 1 left match " + id + ": it ends\n"), std::string::npos)
        << guest.output;
    for (const std::string *out : {&h.output, &guest.output}) {
        EXPECT_NE(out->find("qv: net: match " + id + " over after "), std::string::npos) << *out;
        EXPECT_NE(out->find(" 0 desyncs)\n"), std::string::npos) << *out;
        EXPECT_NE(out->find("qv: net: The match is over - back to the room\n"), std::string::npos) << *out;
        EXPECT_NE(out->find(std::string(back) + "\n"), std::string::npos) << *out;
    }
    // The overlay opened on the room, drawn by the render thread.
    EXPECT_NE(h.output.find("qv: video: render thread ON ("), std::string::npos) << h.output;
    const size_t backAt = h.output.find(std::string(back) + "\n");
    EXPECT_NE(h.output.find("qv: overlay: open\n", backAt == std::string::npos ? 0 : backAt), std::string::npos)
        << h.output;
    EXPECT_EQ(guest.exitCode, 0) << guest.output;
    EXPECT_EQ(h.exitCode, 0) << h.output;
    EXPECT_FALSE(h.timedOut);
    EXPECT_FALSE(guest.timedOut);
#endif
}

} // namespace
