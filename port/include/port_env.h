// Diagnostic switches: environment variables named QV_...
#pragma once

// The variable's text, or null when unset.
const char *portEnvGet(const char *name);
// Set, and its first character is not "0" (an empty value counts as on).
int portEnvOn(const char *name);
