// The net policy's seams: what it does to the overlay, the stage loop and
// the front end goes through one table of calls, so that tests record them.
#pragma once

struct NetPolicyCalls {
    int (*toast)(const char *title, const char *text, int corner, float seconds);
    void (*banner)(const char *text); // null removes it
    void (*overlayOpen)(int tab, int page);
    void (*overlayInternet)(int on);
    void (*representLast)(void);
    void (*runTitleStage)(void);
    void (*toModeSelect)(void);
    void (*entryOpen)(void);
    // Whether lockstep waits: the slot and the whole ms waited.
    int (*waitingFor)(int *slot, int *ms);
};

enum NetPolicyAfter {
    NET_AFTER_NOTHING = 0,
    NET_AFTER_ROOM = 1,
    NET_AFTER_NO_ROOM = 2,
};

// Test seams: the calls (null: the real ones), and a fresh policy (the
// stage-tick count and QV_NETENDAFTER read again).
void netPolicyTestSetCalls(const NetPolicyCalls *calls);
// The real calls, for a test that keeps some of them.
const NetPolicyCalls *netPolicyRealCalls(void);
void netPolicyTestReset(void);
int netPolicyTestAfter(void);
