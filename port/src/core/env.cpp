/*
 * Reads environment variables; a set one, even empty, counts as on unless it starts with '0'.
 */
#include "port_env.h"

#include <stdlib.h>

const char *portEnvGet(const char *name) { return getenv(name); }

int portEnvOn(const char *name) {
    const char *v = getenv(name);
    return v != nullptr && v[0] != '0';
}
