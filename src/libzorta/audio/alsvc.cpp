// The audio library's small services: links, the bump heap, the event queue,
// cents to frequency ratio and byte copy.
#include "console/libaudio.h"

#include <stdio.h>

// Intrusive doubly linked lists carry the event queue: post, next and flush move each item between
// a free list and a pending list. Pending items stand in due order, and each stores only the time
// after the one before it, so a change in the middle must adjust the successor. The heap only
// moves a cursor forward and takes no block back.
void alUnlink(ALLink *ln) {
    if (ln->next) ln->next->prev = ln->prev;
    if (ln->prev) ln->prev->next = ln->next;
}

void alLink(ALLink *ln, ALLink *to) {
    ln->next = to->next;
    ln->prev = to;
    if (to->next) to->next->prev = ln;
    to->next = ln;
}

void alHeapInit(ALHeap *hp, u8 *base, s32 len) {
    hp->base = (u8 *)(((uintptr_t)base + 15) & ~(uintptr_t)15);
    hp->cur = hp->base;
    hp->len = len;
    hp->count = 0;
}

static s32 s_HeapRefusals;

s32 alHeapRefusalCount(void) { return s_HeapRefusals; }

void *alHeapDBAlloc(u8 *file, s32 line, ALHeap *hp, s32 num, s32 size) {
    (void)file;
    (void)line;
    // Rounding up to 16 keeps the cursor aligned as the base is: 3 items of 10 bytes take 32.
    s32 bytes = (num * size + 15) & ~15;
    if (num < 0 || size < 0 || bytes < 0 || bytes > (hp->base + hp->len) - hp->cur) {
        s_HeapRefusals++;
        return nullptr;
    }
    u8 *p = hp->cur;
    hp->cur += bytes;
    hp->count++;
    return p;
}

// --- Event queue ------------------------------------------------------------------------

static s32 s_EvtqDrops;

s32 alEvtqDropCount(void) { return s_EvtqDrops; }

void alEvtqNew(ALEventQueue *q, ALEventListItem *items, s32 n) {
    q->eventCount = 0;
    q->allocList.next = q->allocList.prev = nullptr;
    q->freeList.next = q->freeList.prev = nullptr;
    for (s32 i = 0; i < n; i++) alLink(&items[i].node, &q->freeList);
}

void alEvtqPostEvent(ALEventQueue *q, ALEvent *evt, s32 delta) {
    ALEventListItem *item = (ALEventListItem *)q->freeList.next;
    if (!item) {
        // A full queue drops the event; the first eight drops and then every
        // 256th are reported, so a stuck client cannot flood the log.
        s32 before = s_EvtqDrops++;
        if (s_EvtqDrops <= 8 || before % 256 == 0)
            fprintf(stderr, "qv: snd: event queue FULL - dropped event type %d (drop #%d)\n", evt->type, s_EvtqDrops);
        return;
    }
    alUnlink(&item->node);
    item->evt = *evt;
    // Noted before the walk reduces delta: such an event that reaches the tail is stored with 0,
    // due together with the last one.
    s32 endOfQueue = delta == 0x7FFFFFFF;
    // An event cannot be due before the queue's present.
    if (delta < 0) delta = 0;
    ALLink *prev = &q->allocList;
    for (ALLink *ln = q->allocList.next; ln; ln = ln->next) {
        ALEventListItem *it = (ALEventListItem *)ln;
        // With 10 and 20 pending, posting 15 leaves 5 after the first, and the list becomes 10, 5,
        // 15. An equal delta walks on, so events due together keep their posting order.
        if (it->delta > delta) {
            item->delta = delta;
            it->delta -= delta;
            alLink(&item->node, prev);
            q->eventCount++;
            return;
        }
        delta -= it->delta;
        prev = ln;
    }
    item->delta = endOfQueue ? 0 : delta;
    alLink(&item->node, prev);
    q->eventCount++;
}

s32 alEvtqNextEvent(ALEventQueue *q, ALEvent *evt) {
    ALEventListItem *item = (ALEventListItem *)q->allocList.next;
    if (!item) {
        // Type -1 tells an empty queue from an event due at once, which also returns 0.
        evt->type = -1;
        return 0;
    }
    alUnlink(&item->node);
    *evt = item->evt;
    // The successor's delta stays as it is, being counted from this event.
    s32 delta = item->delta;
    alLink(&item->node, &q->freeList);
    q->eventCount--;
    return delta;
}

void alEvtqFlushType(ALEventQueue *q, s16 type) {
    ALLink *ln = q->allocList.next;
    while (ln) {
        // Saved first, because linking into the free list overwrites ln->next.
        ALLink *next = ln->next;
        ALEventListItem *it = (ALEventListItem *)ln;
        if (it->evt.type == type) {
            if (next) {
                // Saturating: the two deltas may add up past what one holds.
                ALEventListItem *n = (ALEventListItem *)next;
                // The successor inherits the removed wait, so later events keep their due times:
                // 10, 5, 15 without the middle is 10, 20.
                n->delta = n->delta > 0x7FFFFFFE - it->delta ? 0x7FFFFFFE : n->delta + it->delta;
            }
            alUnlink(ln);
            alLink(ln, &q->freeList);
            q->eventCount--;
        }
        ln = next;
    }
}

// Raises the one-cent ratio to the power of cents by repeated squaring: 5 cents multiplies x and
// x^4, and 1200 gives about 2.
f32 alCents2Ratio(s32 cents) {
    f32 x;
    f32 ratio = 1.0f;
    if (cents >= 0) {
        x = 1.0005778f;
    } else {
        x = 0.99942255f;
        cents = -cents;
    }
    while (cents) {
        if (cents & 1) ratio *= x;
        x *= x;
        cents >>= 1;
    }
    return ratio;
}

void alCopy(void *src, void *dest, s32 len) {
    const u8 *s = (const u8 *)src;
    u8 *d = (u8 *)dest;
    for (s32 i = 0; i < len; i++) d[i] = s[i];
}
