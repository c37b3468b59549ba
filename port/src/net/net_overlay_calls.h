// What netplay asks of the overlay beyond port_overlay.h: the bridge's
// online switch (the ONLINE page shows internet rooms while it is on).
#pragma once

void portOverlaySetInternet(int on);
