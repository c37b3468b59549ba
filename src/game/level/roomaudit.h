// The room-memory audit (QV_ROOM_AUDIT): shadow copies of loaded room blocks,
// checked for stray writes on every pump and when a room is freed.
#pragma once

#include "console/os.h"

#define ROOMAUDIT_ROOMS 512

// QV_ROOM_AUDIT is set (read once).
bool portRoomAuditEnabled(void);
// QV_ROOM_AUDIT is read again at its next use.
void portRoomAuditResetForTest(void);
// The audit's frame counter (one per pump).
u32 portRoomAuditGetFrame(void);
// Whether a report limited to one per period audit frames may print now; the
// caller keeps *last (zero before its first report), which this advances.
bool portRoomAuditDue(u32 *last, u32 period);
// The stage heap was reset: every shadow copy is dropped.
void portRoomAuditOnHeapReset(void);
// A room loaded into block (alloc bytes taken; cachedWas = the size the room
// remembered before): the load report, then a fresh shadow copy.
void portRoomAuditOnLoad(s32 room, void *block, u32 alloc, s32 cachedWas);
// A room is about to be freed: verified ("at-free"), reported, dropped.
void portRoomAuditOnFree(s32 room);
