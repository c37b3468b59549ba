#include "net/net_test_util.h"

#include "net/net_lan_internal.h"
#include "net/net_session.h"
#include "port_net.h"
#include "test_watchdog.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

double gNetTestNowMs;
double netTestClock(void) { return gNetTestNowMs; }

static FakeNet sFake;
FakeNet &fakeNet(void) { return sFake; }

static void fakePush(const NetEvent &ev) { sFake.events.push_back(ev); }

static void fakeOpen(const char *, const char *) {
    sFake.calls.push_back("open");
    fakePush(netEventMake(NET_EV_READY, 0, nullptr));
}

static void fakeHost(const char *name, s32 max) {
    sFake.calls.push_back(std::string("host ") + name + " " + std::to_string(max));
    NetEvent ev = netEventMake(NET_EV_JOINED, 0, name);
    ev.self = 1;
    ev.host = 1;
    strcpy(ev.lobbyId, "port 27077");
    fakePush(ev);
}

static void fakeJoin(const char *id) {
    sFake.calls.push_back(std::string("join ") + id);
    NetEvent ev = netEventMake(NET_EV_JOINED, 0, "Den");
    ev.self = sFake.joinSelf;
    ev.host = 1;
    snprintf(ev.lobbyId, sizeof ev.lobbyId, "%s", id);
    fakePush(ev);
}

static void fakeList(void) { sFake.calls.push_back("list"); }
static void fakeLeave(void) { sFake.calls.push_back("leave"); }
static void fakeAdvertise(s32 players, s32) { sFake.calls.push_back("advertise " + std::to_string(players)); }
static void fakeUpdate(void) { sFake.updates++; }

static s32 fakePoll(NetEvent *out) {
    sFake.polls++;
    if (sFake.events.empty()) return 0;
    *out = sFake.events.front();
    sFake.events.pop_front();
    return 1;
}

static void fakeSend(s32 peer, NetChannel ch, const u8 *data, s32 len) {
    sFake.sent.push_back(FakeMessage{peer, ch, std::vector<u8>(data, data + len)});
}

static s32 fakeRecv(s32 *from, NetChannel *ch, u8 *buf, s32 cap) {
    sFake.recvs++;
    if (sFake.inbox.empty()) return -1;
    FakeMessage m = sFake.inbox.front();
    sFake.inbox.pop_front();
    const s32 n = (s32)m.bytes.size() < cap ? (s32)m.bytes.size() : cap;
    if (n > 0) memcpy(buf, m.bytes.data(), (size_t)n);
    *from = m.peer;
    *ch = m.ch;
    return n;
}

static const NetTransport sFakeTransport = {
    "fake", fakeOpen, fakeHost, fakeJoin, fakeList, fakeLeave, fakeAdvertise, fakeUpdate, fakePoll, fakeSend, fakeRecv,
};

const NetTransport *fakeTransport(void) { return &sFakeTransport; }

// Whose process is pid: its command name and id ("QVMP (pid 4242)").
static std::string processName(long pid) {
    std::string comm;
    std::ifstream(("/proc/" + std::to_string(pid) + "/comm").c_str()) >> comm;
    return (comm.empty() ? std::string("a process") : comm) + " (pid " + std::to_string(pid) + ")";
}

// A process other than this one with a descriptor whose link reads `link`
// ("socket:[1234]", a file's path) and, when locked, whose open file holds a
// file lock; or -1 (none of this user's processes: the kernel shows another
// user's descriptors to no one else).
static long processHolding(const std::string &link, bool locked = false) {
    long found = -1;
    const long self = (long)getpid();
    DIR *proc = opendir("/proc");
    if (!proc) return -1;
    while (found < 0) {
        const dirent *d = readdir(proc);
        if (!d) break;
        char *end = nullptr;
        const long pid = strtol(d->d_name, &end, 10);
        if (pid <= 0 || *end || pid == self) continue;
        const std::string fds = "/proc/" + std::string(d->d_name) + "/fd";
        DIR *fd = opendir(fds.c_str());
        if (!fd) continue;
        while (const dirent *f = readdir(fd)) {
            char target[PATH_MAX];
            const ssize_t n = readlink((fds + "/" + f->d_name).c_str(), target, sizeof target - 1);
            if (n <= 0 || std::string(target, (size_t)n) != link) continue;
            std::ifstream info("/proc/" + std::string(d->d_name) + "/fdinfo/" + f->d_name);
            const std::string fdinfo((std::istreambuf_iterator<char>(info)), std::istreambuf_iterator<char>());
            if (!locked || fdinfo.find("FLOCK") != std::string::npos) {
                found = pid;
                break;
            }
        }
        closedir(fd);
    }
    closedir(proc);
    return found;
}

std::string netTestUdpPortHolder(u16 port) {
    // Rows of /proc/net/udp: "sl local rem st tx:rx tr:when retrnsmt uid timeout inode ...",
    // the local address as hex "ADDR:PORT".
    for (const char *table : {"/proc/net/udp", "/proc/net/udp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream row(line);
            std::string sl, local, remote, st, queues, timer, retr, uid, timeout, inode;
            if (!(row >> sl >> local >> remote >> st >> queues >> timer >> retr >> uid >> timeout >> inode))
                continue;
            const size_t colon = local.rfind(':');
            if (colon == std::string::npos || strtoul(local.c_str() + colon + 1, nullptr, 16) != port)
                continue;
            const long pid = processHolding("socket:[" + inode + "]");
            if (pid > 0) return processName(pid);
            return "a process of user " + uid;
        }
    }
    return "a process this test cannot see";
}

std::vector<u16> netTestFreeLanPorts(std::string *held) {
    std::vector<u16> free;
    if (held) held->clear();
    for (u16 port = LAN_PORT_FIRST; port <= LAN_PORT_LAST; port++) {
        // Opened as the host opens its port: on every address.
        NetSocket s;
        if (netSocketOpen(&s, port)) {
            netSocketClose(&s);
            free.push_back(port);
        } else if (held) {
            *held += (held->empty() ? "" : ", ") + std::to_string(port) + " held by " +
                     netTestUdpPortHolder(port);
        }
    }
    return free;
}

// Who holds the lock file (flock) at path: the process that took it, when
// it still runs, else one that inherited the descriptor (a server a script
// started while it held the lock, say) and keeps it taken.
static std::string lockHolder(const char *path) {
    struct stat st;
    if (stat(path, &st) != 0) return "a process this test cannot see";
    // Rows of /proc/locks: "1: FLOCK  ADVISORY  WRITE 4242 08:01:1234 0 EOF".
    std::ifstream in("/proc/locks");
    std::string line;
    const std::string inode = ":" + std::to_string((unsigned long)st.st_ino);
    while (std::getline(in, line)) {
        std::istringstream row(line);
        std::string n, kind, mode, rw, pid, file;
        if (!(row >> n >> kind >> mode >> rw >> pid >> file) || kind != "FLOCK") continue;
        if (file.size() <= inode.size() || file.compare(file.size() - inode.size(), inode.size(), inode) != 0)
            continue;
        if (kill((pid_t)atol(pid.c_str()), 0) == 0 || errno == EPERM) return processName(atol(pid.c_str()));
        break;
    }
    const long pid = processHolding(path, true);
    return pid > 0 ? processName(pid) : "a process this test cannot see";
}

int netTestLockLanPorts(std::string *busy) {
    static const char kLock[] = "/tmp/qvmp-test-lan-ports.lock";
    if (busy) busy->clear();
    const int fd = open(kLock, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        ADD_FAILURE() << "the LAN ports' lock " << kLock << " cannot be opened: " << strerror(errno);
        return -1;
    }
    // Another test process's LAN test may hold it for minutes on a loaded
    // machine. The wait is bounded like every wait of a test (within what the
    // test has left of testWaitLimitSec()), and a signal
    // caught by a handler without SA_RESTART (the window library's for
    // SIGTERM, say) interrupts a blocking flock: the lock is tried, not
    // waited for inside the call.
    const int limit = testWaitLeftSec();
    struct timespec start, now;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
        if (errno != EWOULDBLOCK && errno != EINTR) {
            ADD_FAILURE() << "the LAN ports' lock " << kLock << " cannot be taken: " << strerror(errno);
            break;
        }
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec - start.tv_sec >= limit) {
            // Another test command's LAN test, not this program's fault.
            const std::string why = "the LAN ports' lock " + std::string(kLock) + " was not free within " +
                                    std::to_string(limit) + " s: " + lockHolder(kLock) + " holds it";
            if (busy) *busy = why;
            else ADD_FAILURE() << why;
            break;
        }
        usleep(50000);
    }
    close(fd);
    return -1;
}

std::vector<u8> netBytes(const std::string &s) { return std::vector<u8>(s.begin(), s.end()); }

std::vector<u8> netTestFramesMessage(char type, u32 matchId, s32 first, const std::vector<NetFrame> &frames) {
    std::vector<u8> m = {(u8)type};
    le32(m, matchId);
    le32(m, (u32)first);
    m.push_back((u8)frames.size());
    for (const NetFrame &f : frames) {
        u8 buf[NET_FRAME_BYTES];
        NetWriter w;
        netWriterInit(&w, buf, sizeof buf);
        netFrameWrite(&w, &f);
        m.insert(m.end(), buf, buf + w.len);
    }
    return m;
}

std::vector<u8> netTestLobbyStateTwoMembers(void) {
    std::vector<u8> l = {'L', 2};
    le32(l, 1);
    l.push_back(0);
    l.push_back(1);
    le32(l, 2);
    l.push_back(1);
    l.push_back(0);
    return l;
}

std::vector<FakeMessage> fakeSentOfType(char type) {
    std::vector<FakeMessage> out;
    for (const FakeMessage &m : sFake.sent)
        if (!m.bytes.empty() && m.bytes[0] == (u8)type) out.push_back(m);
    return out;
}

void NetFixture::SetUp() {
    unsetenv("QV_NETNAME");
    unsetenv("QV_NETLAG");
    sFake = FakeNet{};
    gNetTestNowMs = 0.0;
    netCoreTestSetClock(netTestClock);
    netCoreTestReset();
    netSessionTestReset();
    ASSERT_EQ(netCoreUseTransport(fakeTransport()), 1);
}

void NetFixture::TearDown() {
    netSessionTestReset();
    netCoreTestReset();
    netCoreTestSetClock(nullptr);
    netCoreTestSetDispatchHook(nullptr);
    unsetenv("QV_NETNAME");
    unsetenv("QV_NETLAG");
}

void NetFixture::tick(void) { netCoreTick(); }

void NetFixture::event(NetEventType type, s32 peer, const char *text, s32 value) {
    NetEvent ev = netEventMake(type, peer, text);
    ev.value = value;
    sFake.events.push_back(ev);
}

void NetFixture::message(s32 from, const std::vector<u8> &bytes, NetChannel ch) {
    sFake.inbox.push_back(FakeMessage{from, ch, bytes});
}

void NetFixture::hostRoom(const char *name) {
    netSessionHost(name);
    tick();
}

void NetFixture::joinRoom(s32 self) {
    sFake.joinSelf = self;
    netSessionJoin("10.0.0.2:27077");
    tick();
}

// The facade's test seams outlive the test that set them (a slot forced by
// one test would be this machine's slot in the next): every test starts with
// them forgotten.
namespace {
class ForgetNetSeams : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override { portNetTestForget(); }
};
[[maybe_unused]] const bool sForgetNetSeams = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ForgetNetSeams);
    return true;
}();
} // namespace

bool NetTestLan::up(void) {
    lockFd = netTestLockLanPorts(&busy);
    if (lockFd < 0) return false;
    gNetTestNowMs = 0;
    netCoreTestSetClock(netTestClock);
    netCoreTestReset();
    netSessionTestReset();
    netLanTestSkipBroadcast(1);
    lan = netTransportLan();
    lan->leave();
    lan->open("B1", "Ann");
    events();
    return true;
}

void NetTestLan::down(void) {
    if (lan) {
        lan->leave();
        events();
    }
    netLanTestSkipBroadcast(0);
    netCoreTestReset();
    netCoreTestSetClock(nullptr);
    if (lockFd >= 0) close(lockFd);
    lockFd = -1;
}

std::vector<NetEvent> NetTestLan::events(void) {
    std::vector<NetEvent> out;
    NetEvent ev;
    while (lan->pollEvent(&ev))
        out.push_back(ev);
    return out;
}

void NetTestLan::update(void) {
    usleep(1000);
    lan->update();
    usleep(1000);
}
