// The overlay's data model on the real option registry and player-data
// stores in a temporary program folder: the model commands and their
// refusals, the resolution question, the throttle and publish, the rows'
// limits and the Classic lock, and typed names that must stay in their
// folders.
#include "overlay/ov_model.h"
#include "overlay/ov_model_internal.h"
#include "settings/profiles_fixture.h"

#include "game/menu/mpweapons.h"
#include "port_net.h"
#include "port_overlay.h"
#include "port_watch.h"

#include <string.h>

#include <string>

namespace {

unsigned sMs = 1000;
unsigned fakeMs(void) { return sMs; }

class OverlayModel : public ProfilesTest {
  protected:
    void SetUp() override {
        ProfilesTest::SetUp();
        ovModelTestReset();
        ovModelTestSetClock(fakeMs);
        sMs = 1000;
        portNetSetInLobby(0);
        portNetSetMatchActive(0);
        quiet([] { portOverlayOpen(PORT_OVERLAY_TAB_SETTINGS, 0); });
    }
    void TearDown() override {
        quiet([] { portOverlayClose(); });
        portNetSetInLobby(0);
        portNetSetMatchActive(0);
        portNetSetLocalSlot(-1);
        ovModelTestReset();
        ProfilesTest::TearDown();
    }
    template <typename F>
    static void quiet(F fn) {
        ::testing::internal::CaptureStderr();
        fn();
        ::testing::internal::GetCapturedStderr();
    }
    // Queues one command and runs a tick; returns what it logged.
    static std::string run(int type, const char *text = "", int arg = 0, int inStage = 0) {
        OvCmd c{};
        c.type = type;
        c.arg = arg;
        snprintf(c.text, sizeof c.text, "%s", text);
        ovModelQueue(&c);
        ::testing::internal::CaptureStderr();
        portOverlayMenuTick(inStage, 0);
        return ::testing::internal::GetCapturedStderr();
    }
    static OvModel &model() {
        static OvModel m;
        static int v;
        v = -1;
        ovModelGet(&m, &v);
        return m;
    }
    static const PortMpOvRow *setRow(const OvModel &m, const char *key) {
        for (int i = 0; i < m.setCount; i++)
            if (strcmp(m.set[i].key, key) == 0) return &m.set[i];
        return nullptr;
    }
};

TEST_F(OverlayModel, CommandRulesAndRefusals) {
    struct Case {
        const char *what;
        int inLobby, inStage, type;
        const char *text;
        int arg;
        const char *log;  // a line the tick must write, or "" for none with "refused"
    } cases[] = {
        {"a guest's match change", 1, 0, OV_CMD_GAMESET, "scenario", 1,
         "qv: overlay: scenario refused (not this machine's to change now)\n"},
        {"a match change in a mission", 0, 1, OV_CMD_GAMESET, "scenario", 1,
         "qv: overlay: scenario refused (not this machine's to change now)\n"},
        {"a cheat in a room", 1, 0, OV_CMD_OPTSET, "cheat1", 1,
         "qv: overlay: cheat1 refused (in a mission or an online room)\n"},
        {"a cheat in a mission", 0, 1, OV_CMD_OPTSET, "cheat0", 1,
         "qv: overlay: cheat0 refused (in a mission or an online room)\n"},
        {"a profile in a mission", 0, 1, OV_CMD_PROF_LOAD, "Boris", 0,
         "qv: overlay: profile Boris refused in a mission\n"},
        {"a guest's match load", 1, 0, OV_CMD_MATCH_LOAD, "Duel", 0,
         "qv: overlay: loading Duel refused (not this machine's to change now)\n"},
        {"a missing match file", 0, 0, OV_CMD_MATCH_LOAD, "Nowhere", 0,
         "qv: overlay: cannot load match settings Nowhere\n"},
        {"a row past the bindings", 0, 0, OV_CMD_BIND_ARM, "", 9999,
         "qv: overlay: row 9999 has nothing to bind on device 0\n"},
        {"a negative row", 0, 0, OV_CMD_BIND_ARM, "", -1, "qv: overlay: row -1 has nothing to bind on device 0\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        portNetSetInLobby(c.inLobby);
        std::string log = run(c.type, c.text, c.arg, c.inStage);
        EXPECT_NE(log.find(c.log), std::string::npos) << log;
        for (int k = 0; k < portMpOvCheatCount(); k++) EXPECT_EQ(portMpOvCheatOn(k), 0) << "refused: no cheat on";
    }
}

TEST_F(OverlayModel, CheatsByNumberAndWeaponSlots) {
    run(OV_CMD_OPTSET, "cheat1", 1);
    EXPECT_EQ(portMpOvCheatOn(1), 1);
    EXPECT_EQ(setRow(model(), "cheat1")->cur, 1);
    // Numbers past the list (or past an int) and a bare "cheat" change nothing.
    for (const char *k : {"cheat9999", "cheat99999999999999999999", "cheat", "cheat1x"}) run(OV_CMD_OPTSET, k, 0);
    EXPECT_EQ(portMpOvCheatOn(1), 1);
    run(OV_CMD_OPTSET, "cheat1", 0);
    EXPECT_EQ(portMpOvCheatOn(1), 0);

    run(OV_CMD_WSET_EDIT, "", 0);
    int before[8];
    memcpy(before, model().wsetItems, sizeof before);
    run(OV_CMD_WSET_SLOT, "", 3017);
    OvModel &m = model();
    EXPECT_EQ(m.wsetItems[3], 17);
    EXPECT_EQ(m.wsetCustom, 1) << "the editor applied as the custom set";
    for (int i : {0, 1, 2, 4, 5, 6, 7}) EXPECT_EQ(m.wsetItems[i], before[i]) << i;
    run(OV_CMD_WSET_SLOT, "", 9001);
    EXPECT_EQ(model().wsetItems[3], 17) << "slot 9 takes nothing";
    EXPECT_EQ(model().wsetItems[0], before[0]);

    run(OV_CMD_PROF_SEAT, "", 2);
    EXPECT_EQ(model().profSeat, 2);
    run(OV_CMD_PROF_SEAT, "", 4);
    EXPECT_EQ(model().profSeat, 2) << "seat 4 is ignored";
    portNetSetInLobby(1);
    portNetSetLocalSlot(1);
    run(OV_CMD_BIND_CANCEL);
    EXPECT_EQ(model().profSeat, 1) << "in a lobby the own slot";
    EXPECT_EQ(model().profSeatFixed, 1);
}

TEST_F(OverlayModel, OptionsStepAndSetThroughTheRegistry) {
    int opt = portOptFind("music_volume");
    ASSERT_GE(opt, 0);
    const int n = portOptValueCount(opt), start = portOptValueIndex(opt);
    ASSERT_GT(n, 2);
    run(OV_CMD_OPTSTEP, "music_volume", 1);
    run(OV_CMD_OPTSTEP, "music_volume", 1);
    EXPECT_EQ(portOptValueIndex(opt), (start + 2) % n);
    run(OV_CMD_OPTSTEP, "music_volume", -5);
    EXPECT_EQ(portOptValueIndex(opt), (start + 1) % n) << "any negative steps one down";
    const PortMpOvRow *r = setRow(model(), "music_volume");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->section, 2);
    if (r->count > 0) {
        EXPECT_EQ(r->cur, (start + 1) % n);
        EXPECT_EQ(r->values[r->cur], r->cur);
    }
    run(OV_CMD_OPTSET, "music_volume", 0);
    EXPECT_EQ(portOptValueIndex(opt), 0);
    run(OV_CMD_OPTSET, "no_such_option", 3);  // unknown keys do nothing
}

TEST_F(OverlayModel, ResolutionQuestionInExclusiveModeOnly) {
    fakeWindowBind();
    gFakeWindow.modes = {{800, 600}, {1024, 768}, {1280, 720}};
    gFakeWindow.windowW = 800;
    gFakeWindow.windowH = 600;
    s_CfgFullscreen = 0;
    run(OV_CMD_OPTSET, "resolution", 1);
    EXPECT_EQ(model().resAsk, 0) << "a window changes at once, no question";

    s_CfgFullscreen = 2;
    int first = portVideoResCurrent();
    run(OV_CMD_OPTSET, "resolution", 2);
    EXPECT_EQ(model().resAsk, 1);
    sMs += 5000;
    run(OV_CMD_OPTSET, "resolution", 0);
    EXPECT_EQ(gOvModel.resPrev, first) << "a second change keeps the first mode to return to";
    sMs += 11999;
    std::string log = run(OV_CMD_BIND_CANCEL);
    EXPECT_EQ(log.find("not kept"), std::string::npos) << "the second change restarted the 12 s";
    sMs += 1;
    ::testing::internal::CaptureStderr();
    portOverlayMenuTick(0, 0);
    log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("qv: overlay: resolution not kept - back to mode " + std::to_string(first) + "\n"),
              std::string::npos);
    EXPECT_EQ(model().resAsk, 0);

    run(OV_CMD_OPTSET, "resolution", 2);
    run(OV_CMD_RES_KEEP, "", 1);
    EXPECT_EQ(model().resAsk, 0);
    EXPECT_EQ(gOvModel.resPrev, -1);
}

TEST_F(OverlayModel, ThrottleAndPublishAndCopy) {
    OvModel m;
    int v = 0;
    quiet([] { portOverlayMenuTick(0, 0); });
    ASSERT_EQ(ovModelGet(&m, &v), 1) << "built at the opening";
    EXPECT_EQ(v, 1);
    EXPECT_EQ(ovModelGet(&m, &v), 0) << "no new publish: nothing copied";
    // Change an option behind the model's back: only the 10th tick sees it.
    int opt = portOptFind("sfx_volume");
    quiet([&] { portOptStep(opt, 1); });
    for (int t = 1; t < 10; t++) {
        quiet([] { portOverlayMenuTick(0, 0); });
        EXPECT_EQ(ovModelGet(&m, &v), 0) << t;
    }
    quiet([] { portOverlayMenuTick(0, 0); });
    EXPECT_EQ(ovModelGet(&m, &v), 1) << "the 10th tick builds";
    EXPECT_EQ(v, 2);
    // Unchanged builds publish nothing.
    for (int t = 0; t < 25; t++) quiet([] { portOverlayMenuTick(0, 0); });
    EXPECT_EQ(ovModelGet(&m, &v), 0);
    // A context change builds at once.
    quiet([] { portOverlayMenuTick(1, 0); });
    EXPECT_EQ(ovModelGet(&m, &v), 1);
    EXPECT_EQ(m.canAbort, 1);
    EXPECT_STREQ(m.gameWhy, "A MISSION IS UNDER WAY");
    // Closed: no builds.
    quiet([] { portOverlayClose(); });
    quiet([&] { portOptStep(opt, 1); });
    for (int t = 0; t < 30; t++) quiet([] { portOverlayMenuTick(0, 0); });
    EXPECT_EQ(ovModelGet(&m, &v), 0);
}

TEST_F(OverlayModel, RowsLimitsAndClassicLock) {
    OvModel &m = model();
    quiet([] { portOverlayMenuTick(0, 0); });
    m = model();
    ASSERT_GT(m.setCount, 1);
    EXPECT_STREQ(m.set[0].key, "resolution");
    EXPECT_STREQ(m.set[0].value, "Custom") << "no display modes";
    EXPECT_EQ(m.set[0].locked, 1);
    int last = -1, unlisted = 0;
    for (int i = 1; i < m.setCount; i++) {
        if (strncmp(m.set[i].key, "cheat", 5) != 0) {
            EXPECT_GE(m.set[i].section, last) << "option rows in section order: " << m.set[i].key;
            last = m.set[i].section;
        }
        unlisted += m.set[i].count == -1;
        EXPECT_EQ(strchr(m.set[i].label, '\n'), nullptr) << "labels cut at the line break";
        if (m.set[i].count == -1) {
            EXPECT_EQ(m.set[i].cur, -1) << m.set[i].key;
        }
    }
    const PortMpOvRow *res = setRow(m, "classic_res");
    if (res) {
        EXPECT_EQ(strncmp(res->label, "Classic: ", 9), 0);
        EXPECT_EQ(res->locked, 0) << "Classic Mode off";
    }
    EXPECT_GT(unlisted, 0) << "options of more than 24 values come without a choice list";
    const PortMpOvRow *cheat = setRow(m, "cheat0");
    ASSERT_NE(cheat, nullptr);
    EXPECT_EQ(strncmp(cheat->label, "Cheat: ", 7), 0);
    EXPECT_EQ(cheat->section, 4);

    run(OV_CMD_OPTSET, "p64_aa", 1);
    m = model();
    int owned = 0;
    for (int i = 1; i < m.setCount; i++) {
        if (strcmp(m.set[i].key, "p64_aa") == 0) {
            EXPECT_EQ(m.set[i].locked, 0) << "Classic Mode's own row is never locked";
            continue;
        }
        EXPECT_EQ(m.set[i].locked, portClassicOwns(m.set[i].key) ? 1 : 0) << m.set[i].key;
        owned += m.set[i].locked;
    }
    EXPECT_GT(owned, 0);
    run(OV_CMD_OPTSET, "p64_aa", 0);

    EXPECT_EQ(m.devCount >= 1 && m.devCount <= 9, true);
    EXPECT_EQ(m.layoutInUse, -1) << "keyboard and mouse have no layouts";
    EXPECT_EQ(m.charCount, portMpOvCharCount() < 70 ? portMpOvCharCount() : 70);
    EXPECT_EQ(m.localAvailable, portMpEntryLocalAvailable()) << "the entry page's LOCAL row answers";
}

TEST_F(OverlayModel, StoreListsCutAtTheirLimits) {
    for (int i = 0; i < 60; i++) {
        std::string name = "s" + std::to_string(10 + i);
        if (i < 30) put("Data/WeaponSets/" + name + ".qvwset", "");
        put("Data/MatchSettings/" + name + ".qvmp", "");
    }
    quiet([] {
        portWsetRescan();
        portMpSetRescan();
        portOverlayMenuTick(0, 0);
    });
    OvModel &m = model();
    EXPECT_EQ(m.savedCount, 30);
    EXPECT_EQ(m.matchCount, 50);
    EXPECT_STREQ(m.matches[49], "s59");
}

TEST_F(OverlayModel, TypedNamesStayInTheirFolders) {
    run(OV_CMD_WSET_EDIT);
    for (int type : {OV_CMD_WSET_SAVE, OV_CMD_MATCH_SAVE, OV_CMD_PROF_SAVE, OV_CMD_LAYOUT_SAVE})
        for (const char *name : {"../evil", "..\\evil", "/tmp/qvevil", "a/../../evil"}) run(type, name);
    const char *const stores[] = {"Data/WeaponSets/", "Data/MatchSettings/", "Data/Profiles/"};
    for (const std::string &f : allFiles()) {
        if (f.find("evil") == std::string::npos) continue;
        bool inStore = false;
        for (const char *s : stores) inStore |= f.rfind(s, 0) == 0 && f.find('/', strlen(s)) == std::string::npos;
        EXPECT_TRUE(inStore) << "a typed name lands in its own store: " << f;
    }
    std::string parent = dir_.substr(0, dir_.rfind('/'));
    for (const char *leak : {"/evil.qvwset", "/evil.qvmp", "/evil.qvprofile", "/evil"})
        EXPECT_FALSE(exists(parent + leak)) << parent + leak;
    for (const char *leak : {"/tmp/qvevil.qvwset", "/tmp/qvevil.qvmp", "/tmp/qvevil.qvprofile"}) EXPECT_FALSE(exists(leak));
}

TEST_F(OverlayModel, FullQueueDropsSilently) {
    for (int i = 0; i < 40; i++) {
        OvCmd c{};
        c.type = OV_CMD_OPTSTEP;
        c.arg = 1;
        snprintf(c.text, sizeof c.text, "sfx_volume");
        ovModelQueue(&c);
    }
    int opt = portOptFind("sfx_volume");
    int n = portOptValueCount(opt);
    portOptSetIndex(opt, 0);
    quiet([] { portOverlayMenuTick(0, 0); });
    EXPECT_EQ(portOptValueIndex(opt), 32 % n) << "32 of 40 ran";
}

}  // namespace
