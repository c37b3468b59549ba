// The scheduler client: the scheduler record and its clients, the game's two
// alternating task records, and graphics-task submission with its
// graphics-done replies, drawn at once or handed to a (fake) render thread.
#include <gtest/gtest.h>

#include "game/core/rsp.h"
#include "mainproc.h"
#include "pcsched.h"
#include "port_video.h"
#include "scheduler.h"

#include <string>
#include <vector>

namespace sched_test {

namespace {

// These tests run the scheduler client against fake video services, so no renderer or second
// thread is needed. A submitted graphics task reaches the fake as a drawn or a posted frame, and
// its done message comes back through gfxFrameMsgQ. In synchronous mode the reply is queued before
// rspGfxTaskStart returns. In asynchronous mode it waits in a ring until portPumpEvents learns
// that frames have finished. The fixture saves and rebuilds the shared queue, scheduler record and
// task record pointer around each test.
#define FRAME_SLOTS 32

OSMesg s_FrameBuf[FRAME_SLOTS];

// A render thread that takes frames: what was drawn or posted to it.
struct FakeVideo {
    bool async;
    std::vector<Gfx *> drawn;  // synchronous frames
    std::vector<Gfx *> posted; // frames handed to the render thread
    int finished;              // frames the render thread reports finished
};
// This has to be a global because the service lambdas capture nothing, which is what lets them be
// stored as plain function pointers.
FakeVideo s_Video;

PortPumpServices fakeServices(void) {
    // Starting from the defaults keeps the services that are not replaced below working as usual.
    PortPumpServices s = g_PortPumpDefaultServices;
    s.renderAsyncActive = [] { return s_Video.async; };
    s.videoSubmitCommands = [](Gfx *cmds) { s_Video.drawn.push_back(cmds); };
    s.videoSubmitAsync = [](Gfx *cmds) { s_Video.posted.push_back(cmds); };
    // The count is handed over once and then cleared, so a later pump sees no finished frames
    // unless the test sets the number again.
    s.renderDrainCompletions = [] {
        int n = s_Video.finished;
        s_Video.finished = 0;
        return n;
    };
    return s;
}

// The pump is given the address of this object, so it must outlive SetUp.
PortPumpServices s_Services;

class SchedClient : public ::testing::Test {
  protected:
    OSSched saved;
    OSMesgQueue savedFrameQ;

    // The globals are saved before anything is changed. The frame queue then starts empty with 32
    // slots, and the record pointer goes back to the first record so that the alternation test
    // knows where it begins.
    void SetUp() override {
        saved = os_scheduler;
        savedFrameQ = gfxFrameMsgQ;
        s_Video = FakeVideo();
        portPumpResetForTest();
        s_Services = fakeServices();
        portPumpSetServices(&s_Services);
        setenv("QV_NOSLEEP", "1", 1);
        osCreateMesgQueue(&gfxFrameMsgQ, s_FrameBuf, FRAME_SLOTS);
        g_gfxTaskSettingsList = &g_gfxTaskSettings[0];
    }
    void TearDown() override {
        unsetenv("QV_NOSLEEP");
        portPumpResetForTest();
        // Some tests clear the client list in this record, so the whole structure is put back.
        os_scheduler = saved;
        gfxFrameMsgQ = savedFrameQ;
        g_gfxTaskSettingsList = &g_gfxTaskSettings[0];
    }

    // Receives without blocking until the queue reports that it is empty, returning messages
    // oldest first. Since this also empties the queue, a later call shows only what arrived in
    // between.
    static std::vector<OSMesg> drainFrameQueue(void) {
        std::vector<OSMesg> out;
        OSMesg m;
        while (osRecvMesg(&gfxFrameMsgQ, &m, OS_MESG_NOBLOCK) == 0)
            out.push_back(m);
        return out;
    }
};

// The lists differ in length so that each task has its own expected data size, namely 4, 8 and 2
// commands.
Gfx s_ListA[4], s_ListB[8], s_ListC[2];
OSScMsg s_DoneMsg = {OS_SC_DONE_MSG, {}};

TEST_F(SchedClient, CreatingTheSchedulerSetsUpItsRecordQueuesAndThread) {
    OSSched sc;
    // The record is filled with junk so that a field the setup forgets to write cannot pass by
    // happening to be zero.
    memset(&sc, 0xAB, sizeof sc);
    OSThread thread = {};
    osCreateScheduler(&sc, &thread, 2, 1);

    EXPECT_EQ(sc.retraceMsg.type, OS_SC_RETRACE_MSG);
    EXPECT_EQ(sc.prenmiMsg.type, OS_SC_PRE_NMI_MSG);
    EXPECT_EQ(sc.thread, &thread);
    EXPECT_EQ(sc.clientList, nullptr);
    EXPECT_EQ(sc.gfxListHead, nullptr);
    EXPECT_EQ(sc.curRSPTask, nullptr);
    EXPECT_EQ(sc.curRDPTask, nullptr);
    EXPECT_EQ(sc.frameCount, 0u);
    EXPECT_EQ(sc.interruptQ.msgCount, 8);
    EXPECT_EQ(sc.interruptQ.validCount, 0);
    EXPECT_EQ(sc.cmdQ.msgCount, 8);
    EXPECT_EQ(osScGetCmdQ(&sc), &sc.cmdQ);

    EXPECT_EQ(viMode, &osViModeTable[2]);
    EXPECT_EQ(g_viOriginalHstart, osViModeTable[2].comRegs.hStart);
    // Without this check, a table entry full of zeros would let the comparison above pass without
    // proving anything.
    EXPECT_NE(g_viOriginalHstart, 0u);
    EXPECT_EQ(g_viOriginalVstart0, osViModeTable[2].fldRegs[0].vStart);
    EXPECT_EQ(g_viOriginalVstart1, osViModeTable[2].fldRegs[1].vStart);

    struct {
        u32 event;
        uintptr_t msg;
    } events[] = {{4, 667}, {9, 668}, {14, 669}};
    for (auto &e : events) {
        OSMesgQueue *mq = nullptr;
        OSMesg msg = nullptr;
        portOsGetEventMesg(e.event, &mq, &msg);
        EXPECT_EQ(mq, &sc.interruptQ) << e.event;
        EXPECT_EQ((uintptr_t)msg, e.msg) << e.event;
    }
    OSMesgQueue *viQ = nullptr;
    OSMesg viMsg = nullptr;
    u32 fields = 0;
    portOsViGetEvent(&viQ, &viMsg, &fields);
    EXPECT_EQ(viQ, &sc.interruptQ);
    EXPECT_EQ((uintptr_t)viMsg, 666u);
    EXPECT_EQ(fields, 1u);

    EXPECT_EQ(thread.id, 2);
    EXPECT_EQ(thread.priority, 30);
    EXPECT_EQ(thread.state, OS_STATE_RUNNING) << "marked started; nothing runs it";
}

TEST_F(SchedClient, ClientsArePrependedAndCanBeRemoved) {
    OSSched sc;
    OSThread thread = {};
    osCreateScheduler(&sc, &thread, 2, 1);
    OSMesgQueue qa, qb, qc;
    // Each client is an array because osScAddClient also writes its last argument just past the
    // client record. A single OSScClient would have the memory behind it overwritten.
    OSScClient a[3] = {}, b[3] = {}, c[3] = {};
    osScAddClient(&sc, &a, &qa, (OSMesg)0x11);
    osScAddClient(&sc, &b[0], &qb, nullptr);
    osScAddClient(&sc, &c, &qc, (OSMesg)0x33);

    ASSERT_EQ(sc.clientList, &c[0]);
    EXPECT_EQ(c[0].next, &b[0]);
    EXPECT_EQ(b[0].next, &a[0]);
    EXPECT_EQ(a[0].next, nullptr);
    EXPECT_EQ(b[0].msgQ, &qb);
    OSMesg extra;
    // That extra word belongs to no field of the client, so it is read as raw bytes from where the
    // second element starts.
    memcpy(&extra, &a[1], sizeof extra);
    EXPECT_EQ(extra, (OSMesg)0x11) << "kept in the word after the client record";

    // The list is c, b, a at this point. Removing b covers an entry in the middle, and removing c
    // covers the head, which must move clientList on to a.
    osScRemoveClient(&sc, &b[0]);
    EXPECT_EQ(c[0].next, &a[0]);
    osScRemoveClient(&sc, &b[0]); // not listed: nothing changes
    osScRemoveClient(&sc, &c[0]);
    EXPECT_EQ(sc.clientList, &a[0]);
}

TEST_F(SchedClient, TaskRecordsAlternateAndTheReplyIsThereAtOnce) {
    // The submission counter is not reset between tests, so only its increase is compared.
    u32 tasks = g_PortGfxTasksSubmitted;
    Gfx *lists[3][2] = {{s_ListA, s_ListA + 4}, {s_ListB, s_ListB + 8}, {s_ListC, s_ListC + 2}};
    GfxInfo_s *used[3];
    for (int i = 0; i < 3; i++) {
        // The pointer must be read before the call, because starting a task moves it on to the
        // other record.
        used[i] = g_gfxTaskSettingsList;
        rspGfxTaskStart(lists[i][0], lists[i][1], 0, &s_DoneMsg);

        const OSScTask &t = used[i]->task;
        EXPECT_EQ(t.list.data_ptr, (u64 *)lists[i][0]);
        // The end pointer is one past the last command, so the first list counts 4 commands times
        // the size of a Gfx.
        EXPECT_EQ(t.list.data_size, (u32)((lists[i][1] - lists[i][0]) * sizeof(Gfx)));
        EXPECT_EQ(t.flags, 0x63u);
        EXPECT_EQ(t.msgQ, &gfxFrameMsgQ);
        EXPECT_EQ(t.msg, (OSMesg)&s_DoneMsg);
        EXPECT_EQ(t.list.type, (u32)M_GFXTASK);
        EXPECT_EQ(t.list.ucode_size, 4096u);
        EXPECT_EQ(t.list.ucode_data_size, 2048u);
        EXPECT_EQ(t.list.dram_stack_size, 1024u);
        EXPECT_NE(t.list.dram_stack, nullptr);
        EXPECT_EQ(t.list.yield_data_size, 2976u);
        EXPECT_EQ(t.next, nullptr);

        // Draining in each round shows that every task brings exactly one reply of its own.
        std::vector<OSMesg> replies = drainFrameQueue();
        ASSERT_EQ(replies.size(), 1u) << "synchronous: the reply is already queued";
        EXPECT_EQ(replies[0], (OSMesg)&s_DoneMsg);
    }
    EXPECT_EQ(used[0], &g_gfxTaskSettings[0]);
    EXPECT_EQ(used[1], &g_gfxTaskSettings[1]);
    EXPECT_EQ(used[2], &g_gfxTaskSettings[0]) << "the third reuses the first";
    EXPECT_EQ(g_PortGfxTasksSubmitted - tasks, 3u);
    ASSERT_EQ(s_Video.drawn.size(), 3u);
    EXPECT_EQ(s_Video.drawn[1], s_ListB);
    EXPECT_TRUE(s_Video.posted.empty());
}

TEST_F(SchedClient, AFullFrameQueueGivesUpItsOldestRetraceForTheReply) {
    // Only the addresses of these messages matter here, so their contents are left unset.
    OSScMsg retraces[FRAME_SLOTS];
    for (int i = 0; i < FRAME_SLOTS; i++)
        osSendMesg(&gfxFrameMsgQ, &retraces[i], OS_MESG_NOBLOCK);
    ASSERT_EQ(gfxFrameMsgQ.validCount, FRAME_SLOTS);

    testing::internal::CaptureStderr();
    rspGfxTaskStart(s_ListA, s_ListA + 4, 0, &s_DoneMsg);
    std::string log = testing::internal::GetCapturedStderr();

    EXPECT_NE(log.find("qv: sched: reply queue full at task "), std::string::npos) << log;
    EXPECT_NE(log.find(" - evicting one retrace for the DONE msg\n"), std::string::npos) << log;
    std::vector<OSMesg> q = drainFrameQueue();
    // One message left and one came in, so the count stays at 32. The front is now the second
    // retrace, and the done message stands at the back.
    ASSERT_EQ(q.size(), (size_t)FRAME_SLOTS);
    EXPECT_EQ(q.front(), (OSMesg)&retraces[1]) << "the oldest was evicted";
    EXPECT_EQ(q.back(), (OSMesg)&s_DoneMsg);
}

TEST_F(SchedClient, RepliesWithoutAQueueAreDropped) {
    // A task without a reply queue is no error and returns 0. A queue with no slots returns -1,
    // since evicting a message cannot free a place in it.
    EXPECT_EQ(schedPostDone(nullptr, &s_DoneMsg), 0);
    OSMesgQueue none;
    osCreateMesgQueue(&none, nullptr, 0);
    EXPECT_EQ(schedPostDone(&none, &s_DoneMsg), -1) << "no room can be made";
}

TEST_F(SchedClient, WithTheRenderThreadTheReplyWaitsForTheFinishedFrame) {
    s_Video.async = true;
    rspGfxTaskStart(s_ListA, s_ListA + 4, 0, &s_DoneMsg);
    OSScMsg secondDone = {OS_SC_DONE_MSG, {}};
    rspGfxTaskStart(s_ListB, s_ListB + 8, 0, &secondDone);

    ASSERT_EQ(s_Video.posted.size(), 2u);
    EXPECT_EQ(s_Video.posted[0], s_ListA);
    EXPECT_TRUE(s_Video.drawn.empty());
    // Both tasks were handed over, but their replies stay pending and the frame queue stays empty
    // until a frame is reported finished.
    EXPECT_EQ(schedDonePending(), 2u);
    EXPECT_TRUE(drainFrameQueue().empty());

    // A pump with nothing finished posts only retraces (no client here).
    os_scheduler.clientList = nullptr;
    portPumpEvents();
    EXPECT_TRUE(drainFrameQueue().empty());

    s_Video.finished = 1;
    portPumpEvents();
    std::vector<OSMesg> q = drainFrameQueue();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0], (OSMesg)&s_DoneMsg) << "in submission order";

    // Five completions meet a single waiting task. Only that one is answered, and the pending
    // count must stop at zero rather than go below it.
    s_Video.finished = 5; // more than are waiting
    portPumpEvents();
    q = drainFrameQueue();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0], (OSMesg)&secondDone);
    EXPECT_EQ(schedDonePending(), 0u);
}

TEST_F(SchedClient, AFullRingAnswersItsOldestTaskRatherThanLoseIt) {
    s_Video.async = true;
    // One message more than the ring holds, so just the last submission finds it full.
    OSScMsg done[SCHED_DONE_RING + 1];
    testing::internal::CaptureStderr();
    for (int i = 0; i <= SCHED_DONE_RING; i++)
        rspGfxTaskStart(s_ListA, s_ListA + 4, 0, &done[i]);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("qv: sched: 8 graphics tasks in flight - answering the oldest early\n"),
              std::string::npos)
        << log;
    std::vector<OSMesg> q = drainFrameQueue();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0], (OSMesg)&done[0]);
    // Answering done[0] early freed one place and the newest task took it, so the ring is full
    // again with done[1] onwards.
    EXPECT_EQ(schedDonePending(), (u32)SCHED_DONE_RING);

    os_scheduler.clientList = nullptr;
    s_Video.finished = SCHED_DONE_RING;
    portPumpEvents();
    q = drainFrameQueue();
    ASSERT_EQ(q.size(), (size_t)SCHED_DONE_RING);
    for (int i = 0; i < SCHED_DONE_RING; i++)
        EXPECT_EQ(q[i], (OSMesg)&done[i + 1]) << i;
}

TEST_F(SchedClient, RollbackLeavesTheTaskRecordsAndTheirAlternationAlone) {
    // The callback captures nothing and can reach the list only because it is static. A static
    // list also survives a repeated run in the same process, hence the clear.
    static std::vector<std::pair<void *, u32>> holes;
    holes.clear();
    portRspHoles([](void *p, u32 n) { holes.push_back({p, n}); });
    // Two regions are expected in this order: the task records themselves, then the pointer that
    // selects the next one. Four bytes match a pointer only in a 32-bit build.
    ASSERT_EQ(holes.size(), 2u);
    EXPECT_EQ(holes[0].first, (void *)g_gfxTaskSettings);
    EXPECT_EQ(holes[0].second, 192u);
    EXPECT_EQ(holes[1].first, (void *)&g_gfxTaskSettingsList);
    EXPECT_EQ(holes[1].second, 4u);
}

} // namespace

#undef FRAME_SLOTS

} // namespace sched_test
