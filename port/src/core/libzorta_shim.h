// Port-side pieces of the console OS services that other port code and the
// tests reach; the console calls themselves are declared in console/os.h.
#pragma once

#include "console/os.h"

// Console counts (46,875 per millisecond) from host microseconds, exact and
// free of intermediate overflow for any 64-bit input; wraps like the clock.
u64 portOsCountsFromUs(u64 us);
