// Test seam of the netplay facade (net.cpp); the facade itself is
// port_net.h.
#pragma once

// QV_NETWAIT is read again at the tick gate's next wait.
void portNetTestRereadWait(void);
