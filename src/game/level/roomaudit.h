// The room-memory audit (QV_ROOM_AUDIT): shadow copies of loaded room blocks,
// checked for stray writes.
#pragma once

// QV_ROOM_AUDIT is set (read once).
bool portRoomAuditEnabled(void);
// The stage heap was reset: every shadow copy is dropped.
void portRoomAuditOnHeapReset(void);
