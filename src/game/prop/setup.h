// The level setup loader (minimal: the post-load diagnostic hook only).
#pragma once

// Checks the waypoint data after a stage load, tagged with the text.
void portDbgCheckWp(const char *tag);
