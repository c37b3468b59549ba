// The test program never reaches the release service: suites that pump the
// game's events start the update client, which stays off unless a test turns
// it on for its own scope.
#include <stdlib.h>

static const int sNoUpdate = setenv("QV_NOUPDATE", "1", 0);
