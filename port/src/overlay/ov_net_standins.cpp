// Stand-ins (weak) for what the bridge and the data model ask of netplay's
// pieces that are not built yet: the online-room client publishes nothing,
// and the online entry pages always allow local play.
#define WEAK __attribute__((weak))

WEAK int netOcxPublish(void) { return 0; }
WEAK void netOcxSetPublish(int) {}
WEAK int portMpEntryLocalAvailable(void) { return 1; }
