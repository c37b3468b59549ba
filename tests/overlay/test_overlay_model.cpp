// The overlay's data model on the real option registry and player-data
// stores in a temporary program folder: the model commands and their
// refusals, the resolution question, the throttle and publish, the rows'
// limits and the Classic lock, typed names that must stay in their folders,
// and, with a virtual pad, what each command changes in the model.
#include "input/pad_fixture.h"
#include "overlay/ov_model.h"
#include "overlay/ov_model_internal.h"
#include "settings/profiles_fixture.h"

#include "boss.h"
#include "game/menu/menu_frontend.h"
#include "game/menu/menu_handlers.h"

#include "game/menu/mpweapons.h"
#include "port_input.h"
#include "port_net.h"
#include "port_overlay.h"
#include "port_watch.h"

#include <stdio.h>
#include <string.h>

#include <fstream>
#include <string>

namespace {

// Milliseconds of the fake clock that fakeMs hands to the model. Time stands still until a test
// adds to this value, so a deadline can be approached to the exact millisecond without waiting.
unsigned sMs = 1000;
unsigned fakeMs(void) { return sMs; }

// Fixture for driving the model as the overlay does: run() queues a command and lets one menu tick
// carry it out, then a test reads the result from model() or straight from the option, cheat or
// file store behind it. A command shows in the model after its own tick, while a change made
// outside the queue may have to wait for a later build.
class OverlayModel : public ProfilesTest {
  protected:
    void SetUp() override {
        ProfilesTest::SetUp();
        // The model lives in globals such as gOvModel, so whatever an earlier test left there has
        // to go before the clock is installed and the overlay opened. Opening comes last, when
        // both net flags are already clear, so that each test starts outside a room and a match.
        ovModelTestReset();
        ovModelTestSetClock(fakeMs);
        sMs = 1000;
        portNetSetInLobby(0);
        portNetSetMatchActive(0);
        // An open overlay is a precondition for the tests that read the model, since ticks build
        // nothing while it is closed.
        quiet([] { portOverlayOpen(PORT_OVERLAY_TAB_SETTINGS, 0); });
    }
    // Undoes SetUp in reverse: the overlay closes first, then the net state and the model are
    // cleared, and the base fixture goes last. The local slot is reset here too because some tests
    // claim one, and it would otherwise carry over into the next test.
    void TearDown() override {
        quiet([] { portOverlayClose(); });
        portNetSetInLobby(0);
        portNetSetMatchActive(0);
        portNetSetLocalSlot(-1);
        ovModelTestReset();
        ProfilesTest::TearDown();
    }
    // Runs fn with stderr captured and throws the text away. GoogleTest allows a single stderr
    // capture at a time, so fn must not capture by itself: calling run() inside quiet() would
    // abort the test program.
    template <typename F>
    static void quiet(F fn) {
        ::testing::internal::CaptureStderr();
        fn();
        ::testing::internal::GetCapturedStderr();
    }
    // Queues one command and runs a tick; returns what it logged.
    static std::string run(int type, const char *text = "", int arg = 0, int inStage = 0) {
        // The braces zero the whole command, so fields that are not set below do not hold stack
        // garbage. The snprintf further down cuts an overlong text to fit and still terminates it.
        OvCmd c{};
        c.type = type;
        c.arg = arg;
        snprintf(c.text, sizeof c.text, "%s", text);
        ovModelQueue(&c);
        ::testing::internal::CaptureStderr();
        // The tick has to run inside the capture, since refusals are reported on stderr and the
        // returned log is what the refusal tests compare.
        portOverlayMenuTick(inStage, 0);
        return ::testing::internal::GetCapturedStderr();
    }
    // Returns the latest published model. Asking with version -1, which no publish carries, makes
    // ovModelGet copy even when nothing is new. The result is one static object that each call
    // refills, so a reference kept from an earlier call changes with the next one; values needed
    // for a comparison must be copied out first.
    static OvModel &model() {
        static OvModel m;
        static int v;
        v = -1;
        ovModelGet(&m, &v);
        return m;
    }
    // Finds a settings row by its key, or nullptr when the model lists none. The pointer leads
    // into m, so with the shared object from model() it shows whatever the next call puts in that
    // position, which may be another row.
    static const PortMpOvRow *setRow(const OvModel &m, const char *key) {
        for (int i = 0; i < m.setCount; i++)
            if (strcmp(m.set[i].key, key) == 0) return &m.set[i];
        return nullptr;
    }
};

// Each case sets the room and stage, runs one forbidden or impossible command and looks for its
// log line. The two row cases, 9999 and -1, try both ends of the range check. No overlay model is
// read here: the log and the cheat flags are the evidence.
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
        // A substring search rather than equality, because the same tick may log other lines as
        // well.
        EXPECT_NE(log.find(c.log), std::string::npos) << log;
        // Run after every case, not just the cheat ones, so that a command which logs its refusal
        // but switches a cheat on anyway is still caught.
        for (int k = 0; k < portMpOvCheatCount(); k++) EXPECT_EQ(portMpOvCheatOn(k), 0) << "refused: no cheat on";
    }
}

// Covers commands that pack a number into their key or argument: cheat numbers in the text, weapon
// slots in the argument, and seats. Each part first makes a valid change and then shows that an
// out-of-range one leaves that change standing.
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
    // The items are copied out because model() refills the same object, so a kept reference would
    // compare the new values with themselves.
    int before[8];
    memcpy(before, model().wsetItems, sizeof before);
    // The argument carries the slot in the thousands and the item in the rest: 3017 is slot 3,
    // item 17. The other seven slots must keep their values.
    run(OV_CMD_WSET_SLOT, "", 3017);
    OvModel &m = model();
    EXPECT_EQ(m.wsetItems[3], 17);
    EXPECT_EQ(m.wsetCustom, 1) << "the editor applied as the custom set";
    for (int i : {0, 1, 2, 4, 5, 6, 7}) EXPECT_EQ(m.wsetItems[i], before[i]) << i;
    // 9001 means slot 9, item 1, which lies past the eight slots numbered 0 to 7.
    run(OV_CMD_WSET_SLOT, "", 9001);
    EXPECT_EQ(model().wsetItems[3], 17) << "slot 9 takes nothing";
    EXPECT_EQ(model().wsetItems[0], before[0]);

    // Seats run from 0 to 3, so 4 is the first value out of range and must leave seat 2 selected.
    run(OV_CMD_PROF_SEAT, "", 2);
    EXPECT_EQ(model().profSeat, 2);
    run(OV_CMD_PROF_SEAT, "", 4);
    EXPECT_EQ(model().profSeat, 2) << "seat 4 is ignored";
    portNetSetInLobby(1);
    portNetSetLocalSlot(1);
    // With no capture waiting, cancelling one changes nothing; it is a harmless command that gets
    // a tick run in the new lobby state. The seat then moves from the chosen 2 to the local slot 1
    // and is marked as fixed.
    run(OV_CMD_BIND_CANCEL);
    EXPECT_EQ(model().profSeat, 1) << "in a lobby the own slot";
    EXPECT_EQ(model().profSeatFixed, 1);
}

// Steps and sets an option through the command queue and checks the registry's own index, then the
// model's row for it.
TEST_F(OverlayModel, OptionsStepAndSetThroughTheRegistry) {
    int opt = portOptFind("music_volume");
    ASSERT_GE(opt, 0);
    const int n = portOptValueCount(opt), start = portOptValueIndex(opt);
    // With two values, two steps up would land back on the start and the check could pass without
    // any step being made. Three or more values tell the cases apart.
    ASSERT_GT(n, 2);
    run(OV_CMD_OPTSTEP, "music_volume", 1);
    run(OV_CMD_OPTSTEP, "music_volume", 1);
    // Steps wrap at the end of the list. With 11 values and a start of 10, two steps give 12 % 11
    // = 1, and the step down afterwards gives 0.
    EXPECT_EQ(portOptValueIndex(opt), (start + 2) % n);
    run(OV_CMD_OPTSTEP, "music_volume", -5);
    EXPECT_EQ(portOptValueIndex(opt), (start + 1) % n) << "any negative steps one down";
    const PortMpOvRow *r = setRow(model(), "music_volume");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->section, 2);
    // A row with too many values to list has a count of -1 and a cur of -1, so indexing values
    // with it would read out of bounds. The choice list is checked only when there is one.
    if (r->count > 0) {
        EXPECT_EQ(r->cur, (start + 1) % n);
        EXPECT_EQ(r->values[r->cur], r->cur);
    }
    run(OV_CMD_OPTSET, "music_volume", 0);
    EXPECT_EQ(portOptValueIndex(opt), 0);
    run(OV_CMD_OPTSET, "no_such_option", 3);  // unknown keys do nothing
}

// Walks the keep-this-mode question on the fake clock: no question in a window, one in exclusive
// mode, its restart by a second change, the automatic return and the explicit keep. The fake
// window supplies three modes, so indexes 0 to 2 are valid choices.
TEST_F(OverlayModel, ResolutionQuestionInExclusiveModeOnly) {
    fakeWindowBind();
    gFakeWindow.modes = {{800, 600}, {1024, 768}, {1280, 720}};
    gFakeWindow.windowW = 800;
    gFakeWindow.windowH = 600;
    s_CfgFullscreen = 0;
    run(OV_CMD_OPTSET, "resolution", 1);
    EXPECT_EQ(model().resAsk, 0) << "a window changes at once, no question";

    s_CfgFullscreen = 2;
    // Read before the first exclusive change, as this is the mode the model must go back to when
    // nobody answers.
    int first = portVideoResCurrent();
    run(OV_CMD_OPTSET, "resolution", 2);
    EXPECT_EQ(model().resAsk, 1);
    sMs += 5000;
    run(OV_CMD_OPTSET, "resolution", 0);
    EXPECT_EQ(gOvModel.resPrev, first) << "a second change keeps the first mode to return to";
    // The first question was asked at 1000 ms and would have run out at 13000. The second change
    // came at 6000, which moves the end to 18000. The clock now reads 17999: past the first end
    // but 1 ms short of the second, so silence here proves the restart.
    sMs += 11999;
    std::string log = run(OV_CMD_BIND_CANCEL);
    EXPECT_EQ(log.find("not kept"), std::string::npos) << "the second change restarted the 12 s";
    sMs += 1;
    ::testing::internal::CaptureStderr();
    // At exactly 18000 ms the answer is overdue, so the limit itself counts as expired. A bare
    // tick with no command queued must be enough to bring the old mode back.
    portOverlayMenuTick(0, 0);
    log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("qv: overlay: resolution not kept - back to mode " + std::to_string(first) + "\n"),
              std::string::npos);
    EXPECT_EQ(model().resAsk, 0);

    run(OV_CMD_OPTSET, "resolution", 2);
    run(OV_CMD_RES_KEEP, "", 1);
    EXPECT_EQ(model().resAsk, 0);
    // -1 stands for no mode to return to. If keeping the mode left the old one here, the next
    // question would go back to a mode from before the last answer.
    EXPECT_EQ(gOvModel.resPrev, -1);
}

// Follows one reader's version number through the model's building and publishing. ovModelGet
// returns 1 and copies only when the publish number differs from v, so its return value tells
// whether a tick published anything.
TEST_F(OverlayModel, ThrottleAndPublishAndCopy) {
    OvModel m;
    int v = 0;
    // SetUp opened the overlay without a tick, so this is the first one after the opening and it
    // builds regardless of the throttle.
    quiet([] { portOverlayMenuTick(0, 0); });
    ASSERT_EQ(ovModelGet(&m, &v), 1) << "built at the opening";
    EXPECT_EQ(v, 1);
    EXPECT_EQ(ovModelGet(&m, &v), 0) << "no new publish: nothing copied";
    // Change an option behind the model's back: only the 10th tick sees it.
    int opt = portOptFind("sfx_volume");
    quiet([&] { portOptStep(opt, 1); });
    // The tick that built above starts the count. Ticks 1 to 9 must stay silent although the
    // option has already changed, and the 10th picks the change up as publish 2.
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
    // The option is changed so that a build would have something new to publish. The 30 ticks that
    // follow are three full throttle periods, so a build that still ran would show.
    quiet([&] { portOptStep(opt, 1); });
    for (int t = 0; t < 30; t++) quiet([] { portOverlayMenuTick(0, 0); });
    EXPECT_EQ(ovModelGet(&m, &v), 0);
}

// Checks the rows as a whole: the resolution row first, option rows in section order, rows without
// a choice list, and the locks with Classic Mode off and then on.
TEST_F(OverlayModel, RowsLimitsAndClassicLock) {
    // m refers to the static object inside model(), so the later assignments m = model() store it
    // onto itself. It is the call that refills it, and it has to be repeated after each tick whose
    // result is wanted.
    OvModel &m = model();
    quiet([] { portOverlayMenuTick(0, 0); });
    m = model();
    ASSERT_GT(m.setCount, 1);
    EXPECT_STREQ(m.set[0].key, "resolution");
    EXPECT_STREQ(m.set[0].value, "Custom") << "no display modes";
    EXPECT_EQ(m.set[0].locked, 1);
    int last = -1, unlisted = 0;
    // Row 0 is the resolution, checked on its own above, so the loop starts at 1. Cheat rows are
    // left out of the order check and do not move last, which lets them stand anywhere without
    // breaking the sequence.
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

    // Switches Classic Mode on. Its own row has to stay open, or the mode could not be switched
    // off again from the list, while every other row must be locked exactly when portClassicOwns
    // claims its key, in both directions.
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
    // Without this the loop would also pass if portClassicOwns claimed nothing and no row was
    // locked.
    EXPECT_GT(owned, 0);
    run(OV_CMD_OPTSET, "p64_aa", 0);

    // m was last filled before Classic Mode was switched off again, so these checks read that
    // earlier build. The device count has an upper limit of 9 and the character list is cut at 70
    // when there are more.
    EXPECT_EQ(m.devCount >= 1 && m.devCount <= 9, true);
    EXPECT_EQ(m.layoutInUse, -1) << "keyboard and mouse have no layouts";
    EXPECT_EQ(m.charCount, portMpOvCharCount() < 70 ? portMpOvCharCount() : 70);
    EXPECT_EQ(m.localAvailable, portMpEntryLocalAvailable()) << "the entry page's LOCAL row answers";
}

// Fills the stores with files named s10 to s69 and checks how many the model lists. Two-digit
// numbers make alphabetical order the same as numerical order, so the last name kept can be
// predicted.
TEST_F(OverlayModel, StoreListsCutAtTheirLimits) {
    for (int i = 0; i < 60; i++) {
        std::string name = "s" + std::to_string(10 + i);
        // Empty files are enough, since the lists go by file name. The first 30 names go to both
        // stores, the other 30 only to the match settings.
        if (i < 30) put("Data/WeaponSets/" + name + ".qvwset", "");
        put("Data/MatchSettings/" + name + ".qvmp", "");
    }
    // The files were written behind the stores' backs, so both are scanned again before the tick
    // that builds the model from them.
    quiet([] {
        portWsetRescan();
        portMpSetRescan();
        portOverlayMenuTick(0, 0);
    });
    OvModel &m = model();
    EXPECT_EQ(m.savedCount, 30);
    EXPECT_EQ(m.matchCount, 50);
    // Of the 60 names the first 50 are kept, s10 to s59, so index 49 holds s59 and the cut falls
    // on the end of the list.
    EXPECT_STREQ(m.matches[49], "s59");
}

TEST_F(OverlayModel, TypedNamesStayInTheirFolders) {
    // Saving a weapon set stores what the editor holds, so the editor is opened before the saves
    // are tried.
    run(OV_CMD_WSET_EDIT);
    // Sixteen saves: four kinds, each with a climb by slashes, a climb by backslashes, an absolute
    // path, and a path that goes down before it climbs out.
    for (int type : {OV_CMD_WSET_SAVE, OV_CMD_MATCH_SAVE, OV_CMD_PROF_SAVE, OV_CMD_LAYOUT_SAVE})
        for (const char *name : {"../evil", "..\\evil", "/tmp/qvevil", "a/../../evil"}) run(type, name);
    const char *const stores[] = {"Data/WeaponSets/", "Data/MatchSettings/", "Data/Profiles/"};
    // A save may be refused or may land under a cleaned-up name; both pass. A file that does exist
    // must lie directly in a store: "Data/Profiles/evil.qvprofile" passes, while
    // "Data/evil.qvwset" and anything in a subfolder of a store fail.
    for (const std::string &f : allFiles()) {
        if (f.find("evil") == std::string::npos) continue;
        bool inStore = false;
        for (const char *s : stores) inStore |= f.rfind(s, 0) == 0 && f.find('/', strlen(s)) == std::string::npos;
        EXPECT_TRUE(inStore) << "a typed name lands in its own store: " << f;
    }
    // The listing above covers the program folder, so places outside it are looked at by name: its
    // parent directory here, and the absolute target of the third name below.
    std::string parent = dir_.substr(0, dir_.rfind('/'));
    for (const char *leak : {"/evil.qvwset", "/evil.qvmp", "/evil.qvprofile", "/evil"})
        EXPECT_FALSE(exists(parent + leak)) << parent + leak;
    for (const char *leak : {"/tmp/qvevil.qvwset", "/tmp/qvevil.qvmp", "/tmp/qvevil.qvprofile"}) EXPECT_FALSE(exists(leak));
}

// Queues 40 equal steps before a single tick and counts how many took effect. As the steps are all
// alike, this shows how many were dropped but not which.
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
    // Set to 0 after the queueing and before the tick, so the final index comes from the tick
    // alone. With 11 values, 32 steps end at 32 % 11 = 10.
    portOptSetIndex(opt, 0);
    quiet([] { portOverlayMenuTick(0, 0); });
    EXPECT_EQ(portOptValueIndex(opt), 32 % n) << "32 of 40 ran";
}

// The model with one pad as device 1 (a pad in the first free player slot)
// and one shipped layout beside the user's: what each command changes, read
// back from the model the next tick publishes.
class OverlayModelPad : public OverlayModel {
  protected:
    void SetUp() override {
        OverlayModel::SetUp();
        // A shipped layout for other pads than this one: fire and pause only.
        std::ofstream(dir_ + "/gamecontrollerdefault.txt") << "Shipped | type=ps | z=righttrigger; start=start\n";
        // The pad is attached before portInputInit so that the start-up finds it as device 1. The
        // layout file is complete by then: its unnamed stream is destroyed, and so closed, at the
        // end of the statement that writes it.
        padTestUp();
        virtualPadAttach(kXboxPad);
        quiet([] { portInputInit(); });
        portInputDeviceModeSet(1, 0);  // the pad starts in the modern style
        // The abort command writes these game globals, which outlive the test, so their values are
        // kept for TearDown.
        savedStage = g_MainStageNum;
        savedFolder = selected_folder_num;
        savedAborted = mission_failed_or_aborted;
        selected_folder_num = -1;  // an abort clears no save folder
        mission_failed_or_aborted = 0;
    }
    // Puts the game globals back, drops a capture a failed test may have left waiting, and takes
    // the pad away before the base fixture closes the overlay.
    void TearDown() override {
        g_MainStageNum = savedStage;
        selected_folder_num = savedFolder;
        mission_failed_or_aborted = savedAborted;
        quiet([] { portBindCaptureCancel(); });
        padTestDown();
        portKbmTestReset();  // the cancelled captures' input cooldown
        OverlayModel::TearDown();
    }
    s32 savedStage = 0, savedFolder = 0, savedAborted = 0;

    // Read-backs, as text.
    static std::string device() {
        const OvModel &m = model();
        return "device " + std::to_string(m.bindDev) + " of " + std::to_string(m.devCount);
    }
    static std::string style() {
        const OvModel &m = model();
        return std::string(m.bindP64 ? "console" : "modern") + ", " + std::to_string(m.bindCount) + " rows" +
               (m.bindCanMode ? "" : ", fixed");
    }
    // The Fire and Reload rows, and the row a capture waits on (a keyboard
    // row reads "(unbound)", a pad's "unbound").
    static int rowOf(const char *label) {
        // Returns the first row with this label, or -1, which rows() turns into "no Fire" instead
        // of indexing the table with it.
        const OvModel &m = model();
        for (int i = 0; i < m.bindCount; i++)
            if (strcmp(m.binds[i].label, label) == 0) return i;
        return -1;
    }
    static std::string rows() {
        const OvModel &m = model();
        // rowOf() calls model() again and so refills the object behind m. That is harmless here,
        // since nothing is published in between and the contents stay the same.
        auto state = [&](const char *label) {
            int i = rowOf(label);
            return std::string(i < 0 ? "no " : strstr(m.binds[i].value, "unbound") ? "unbound " : "bound ") + label;
        };
        return state("Fire") + ", " + state("Reload") + ", capture " + std::to_string(m.bindCapRow);
    }
    // Layout names, "*" after a user's; with the one in use.
    static std::string layoutNames() {
        const OvModel &m = model();
        std::string out;
        for (int i = 0; i < m.layoutCount; i++)
            out += std::string(i ? " " : "") + m.layouts[i].name + (m.layouts[i].user ? "*" : "");
        return out;
    }
    static std::string layouts() {
        // layoutInUse is -1 when no layout is in use, as on the keyboard, and must be tested
        // before it serves as an index.
        const OvModel &m = model();
        return layoutNames() + " | " + (m.layoutInUse >= 0 ? m.layouts[m.layoutInUse].name : "none");
    }
    static std::string padState() { return layouts() + "; " + rows(); }
    static std::string character() {
        const OvModel &m = model();
        return "slot " + std::to_string(m.slot) + " plays " + std::to_string(m.playerChar);
    }
    static std::string editorSlot3() { return "slot 3 holds " + std::to_string(model().wsetItems[3]); }
    static std::string weaponSets() {
        const OvModel &m = model();
        std::string out = editorSlot3() + ", current '" + m.savedCurrent + "', sets:";
        for (int i = 0; i < m.savedCount; i++) out += std::string(" ") + m.saved[i];
        return out;
    }
    // The set names without the editor and the current set, for the step after a deletion, which
    // checks just that the name has left the list.
    static std::string setNames() {
        const OvModel &m = model();
        std::string out = "sets:";
        for (int i = 0; i < m.savedCount; i++) out += std::string(" ") + m.saved[i];
        return out;
    }
    static std::string matches() {
        const OvModel &m = model();
        std::string out = "matches:";
        for (int i = 0; i < m.matchCount; i++) out += std::string(" ") + m.matches[i];
        return out;
    }
    // Profiles with the seat each is active on, and the seat's active one.
    static std::string profiles() {
        const OvModel &m = model();
        std::string out = "active '" + std::string(m.profActive) + "', profiles:";
        for (int i = 0; i < m.profCount; i++)
            out += std::string(" ") + m.profiles[i].name + "@" + std::to_string(m.profiles[i].seat);
        return out;
    }
    // Reads the game's globals instead of the model, because an abort closes the overlay and a
    // closed overlay builds no model to read.
    static std::string aborted() {
        return std::string(mission_failed_or_aborted ? "aborted" : "not aborted") +
               (g_MainStageNum == BOSS_TITLE_STAGE ? ", title stage" : "") +
               (portOverlayIsOpen() ? ", open" : ", closed");
    }
};

// Runs one long table of commands in which each step starts from the state the step before left. A
// step that is moved, added or removed can therefore change what later steps must expect.
TEST_F(OverlayModelPad, CommandsReadBackFromTheModel) {
    quiet([] { portOverlayMenuTick(0, 0); });
    ASSERT_EQ(model().devCount, 2) << "keyboard and mouse, and the pad";
    ASSERT_GE(model().charCount, 4);

    // Taken as plain numbers now, since later steps refill the model. Three different characters
    // are needed so that a refused change shows: in a net match's stage c3 is asked for and the
    // slot must still play c2.
    const int c1 = model().chars[1].c, c2 = model().chars[2].c, c3 = model().chars[3].c;
    const std::string k1 = std::to_string(c1), k2 = std::to_string(c2), k3 = std::to_string(c3);
    // Bind rows by label: the same on the keyboard and the pad's modern style.
    const int fire = rowOf("Fire"), reload = rowOf("Reload");
    ASSERT_GE(fire, 0);
    ASSERT_GE(reload, 0);
    // The steps use the row numbers of Fire and Reload on both devices, so the numbers found on
    // the keyboard must hold for the pad too. The device is then set back, as the table expects to
    // start on the keyboard.
    run(OV_CMD_BIND_DEV, "", 1);
    ASSERT_EQ(rowOf("Fire"), fire);
    ASSERT_EQ(rowOf("Reload"), reload);
    run(OV_CMD_BIND_DEV, "", 0);
    const std::string F = std::to_string(fire), R = std::to_string(reload);
    struct Step {
        const char *what;
        int type;
        const char *text;
        int arg;
        // inStage holds for the command's own tick, while the room and match flags also stay set
        // during the read-back.
        int inStage, lobby, match;  // lobby: a guest in slot 2
        std::string (*read)();
        std::string want;
    } steps[] = {
        // Devices and control styles.
        {"keyboard first", OV_CMD_BIND_CANCEL, "", 0, 0, 0, 0, device, "device 0 of 2"},
        {"keyboard's style is fixed", OV_CMD_BIND_MODE, "", 0, 0, 0, 0, style, "modern, 32 rows, fixed"},
        {"device past the list", OV_CMD_BIND_DEV, "", 2, 0, 0, 0, device, "device 0 of 2"},
        {"negative device", OV_CMD_BIND_DEV, "", -1, 0, 0, 0, device, "device 0 of 2"},
        {"the pad", OV_CMD_BIND_DEV, "", 1, 0, 0, 0, style, "modern, 31 rows"},
        {"pad to console style", OV_CMD_BIND_MODE, "", 0, 0, 0, 0, style, "console, 19 rows"},
        {"and back", OV_CMD_BIND_MODE, "", 0, 0, 0, 0, style, "modern, 31 rows"},
        // Rows: clearing cancels a capture; reset binds again.
        {"pad row armed", OV_CMD_BIND_ARM, "", reload, 0, 0, 0, rows, "bound Fire, bound Reload, capture " + R},
        {"pad row cleared", OV_CMD_BIND_CLEAR, "", fire, 0, 0, 0, rows, "unbound Fire, bound Reload, capture -1"},
        {"row past the table", OV_CMD_BIND_CLEAR, "", 31, 0, 0, 0, rows, "unbound Fire, bound Reload, capture -1"},
        {"pad reset", OV_CMD_BIND_RESET, "", 0, 0, 0, 0, rows, "bound Fire, bound Reload, capture -1"},
        {"device change cancels", OV_CMD_BIND_ARM, "", fire, 0, 0, 0, rows, "bound Fire, bound Reload, capture " + F},
        {"keyboard again", OV_CMD_BIND_DEV, "", 0, 0, 0, 0, rows, "bound Fire, bound Reload, capture -1"},
        {"keyboard row cleared", OV_CMD_BIND_CLEAR, "", reload, 0, 0, 0, rows,
         "bound Fire, unbound Reload, capture -1"},
        {"keyboard reset", OV_CMD_BIND_RESET, "", 0, 0, 0, 0, rows, "bound Fire, bound Reload, capture -1"},
        // Layouts of the pad: the user's listed before the shipped ones;
        // applying one cancels a capture and binds what it binds.
        {"pad's layouts", OV_CMD_BIND_DEV, "", 1, 0, 0, 0, layoutNames, "Shipped"},
        {"saved", OV_CMD_LAYOUT_SAVE, "Mine", 0, 0, 0, 0, layoutNames, "Mine* Shipped"},
        {"the shipped one applied", OV_CMD_LAYOUT_APPLY, "", 1, 0, 0, 0, padState,
         "Mine* Shipped | Shipped; bound Fire, unbound Reload, capture -1"},
        {"past the list", OV_CMD_LAYOUT_APPLY, "", 2, 0, 0, 0, padState,
         "Mine* Shipped | Shipped; bound Fire, unbound Reload, capture -1"},
        {"a capture waits", OV_CMD_BIND_ARM, "", fire, 0, 0, 0, rows, "bound Fire, unbound Reload, capture " + F},
        {"mine applied", OV_CMD_LAYOUT_APPLY, "", 0, 0, 0, 0, padState,
         "Mine* Shipped | Mine; bound Fire, bound Reload, capture -1"},
        {"a shipped one stays", OV_CMD_LAYOUT_DELETE, "", 1, 0, 0, 0, layouts, "Mine* Shipped | Mine"},
        {"past the list", OV_CMD_LAYOUT_DELETE, "", 2, 0, 0, 0, layouts, "Mine* Shipped | Mine"},
        {"shipped in use", OV_CMD_LAYOUT_APPLY, "", 1, 0, 0, 0, layouts, "Mine* Shipped | Shipped"},
        {"the user's goes", OV_CMD_LAYOUT_DELETE, "", 0, 0, 0, 0, layouts, "Shipped | Shipped"},
        // This player's character.
        {"character", OV_CMD_CHAR, "", c1, 0, 0, 0, character, "slot 0 plays " + k1},
        {"in a mission", OV_CMD_CHAR, "", c2, 1, 0, 0, character, "slot 0 plays " + k2},
        {"in a net match's stage", OV_CMD_CHAR, "", c3, 1, 0, 1, character, "slot 0 plays " + k2},
        {"a net match in the menus", OV_CMD_CHAR, "", c3, 0, 0, 1, character, "slot 0 plays " + k3},
        {"in a room: the own slot", OV_CMD_CHAR, "", c1, 0, 1, 0, character, "slot 2 plays " + k1},
        // Weapon sets: a load is refused while locked.
        {"slot 3 set", OV_CMD_WSET_SLOT, "", 3017, 0, 0, 0, editorSlot3, "slot 3 holds 17"},
        {"saved", OV_CMD_WSET_SAVE, "Duel", 0, 0, 0, 0, weaponSets, "slot 3 holds 17, current 'Duel', sets: Duel"},
        {"changed again", OV_CMD_WSET_SLOT, "", 3018, 0, 0, 0, editorSlot3, "slot 3 holds 18"},
        {"a guest cannot load", OV_CMD_WSET_LOAD, "Duel", 0, 0, 1, 0, editorSlot3, "slot 3 holds 18"},
        {"nor in a mission", OV_CMD_WSET_LOAD, "Duel", 0, 1, 0, 0, editorSlot3, "slot 3 holds 18"},
        {"nor during a net match", OV_CMD_WSET_LOAD, "Duel", 0, 0, 0, 1, editorSlot3, "slot 3 holds 18"},
        {"a missing set", OV_CMD_WSET_LOAD, "Nowhere", 0, 0, 0, 0, editorSlot3, "slot 3 holds 18"},
        {"loaded", OV_CMD_WSET_LOAD, "Duel", 0, 0, 0, 0, weaponSets, "slot 3 holds 17, current 'Duel', sets: Duel"},
        {"deleted", OV_CMD_WSET_DELETE, "Duel", 0, 0, 0, 0, setNames, "sets:"},
        // Saved match settings.
        {"match saved", OV_CMD_MATCH_SAVE, "Cup", 0, 0, 0, 0, matches, "matches: Cup"},
        {"a missing one", OV_CMD_MATCH_DELETE, "Bowl", 0, 0, 0, 0, matches, "matches: Cup"},
        {"match deleted", OV_CMD_MATCH_DELETE, "Cup", 0, 0, 0, 0, matches, "matches:"},
        // Profiles of seat 0.
        {"profile saved", OV_CMD_PROF_SAVE, "Boris", 0, 0, 0, 0, profiles, "active 'Boris', profiles: Boris@0"},
        {"seat cleared", OV_CMD_PROF_CLEAR, "", 0, 0, 0, 0, profiles, "active '', profiles: Boris@-1"},
        {"profile deleted", OV_CMD_PROF_DELETE, "Boris", 0, 0, 0, 0, profiles, "active '', profiles:"},
        // Abort: only in a stage; a net match ends instead; the overlay closes.
        {"abort in the menus", OV_CMD_ABORT, "", 0, 0, 0, 0, aborted, "not aborted, open"},
        {"abort in a net match", OV_CMD_ABORT, "", 0, 1, 0, 1, aborted, "not aborted, closed"},
        {"abort a mission", OV_CMD_ABORT, "", 0, 1, 0, 0, aborted, "aborted, title stage, closed"},
    };
    // Row and layout numbers are chosen at the edges. The pad's modern style has 31 rows, so 31 is
    // the first one past its table, though it would be valid on the keyboard with 32. Layout 1 is
    // the shipped one only while "Mine" stands before it at 0; deleting "Mine" moves it to 0 and
    // it stays in use.
    for (const Step &st : steps) {
        SCOPED_TRACE(st.what);
        // An abort in a stage closes the overlay, and the next step needs it open for its command
        // to run.
        if (!portOverlayIsOpen()) quiet([] { portOverlayOpen(PORT_OVERLAY_TAB_SETTINGS, 0); });
        portNetSetInLobby(st.lobby);
        portNetSetLocalSlot(st.lobby ? 2 : -1);
        portNetSetMatchActive(st.match);
        run(st.type, st.text, st.arg, st.inStage);
        // The model read back in the same room and match, outside a stage.
        if (portOverlayIsOpen()) quiet([] { portOverlayMenuTick(0, 0); });
        // Read before the flags are cleared below, since the slot in the character text depends on
        // being in the room.
        EXPECT_EQ(st.read(), st.want);
        portNetSetInLobby(0);
        portNetSetLocalSlot(-1);
        portNetSetMatchActive(0);
    }
}

}  // namespace
