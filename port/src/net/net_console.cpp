// The netplay console (minimal: this build has no netplay).
#include "net/net_console.h"

#include "port_console.h"

void portNetConsole(const char *, const char *) {
    portConPrintf(0, "net: netplay is not available in this build\n");
}
